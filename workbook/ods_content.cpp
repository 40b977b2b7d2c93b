/*
 * Turns the stream of a content part's XML events into the text of one sheet. Styles come first
 * and are gathered until the first table opens; a table that fits the request then opens a
 * builder, and the tables before it leave only their names. While the builder is open, each cell
 * is collected from its attributes and paragraphs, judged at its end tag and kept with its row,
 * and the row is handed to the builder at its own end tag. The depth counters decide where each
 * event goes, so every start must be matched by its end. Broken limits and prefixes that cannot be
 * relied on leave by exceptions.
 */
#include "workbook/ods_content.h"


#include "workbook/limits.h"
#include "workbook/number_format.h"
#include "workbook/range_summary.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace tallimer::workbook {
namespace {

constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view kNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";

// The qualifier of a namespace no element of the document is in.
constexpr std::string_view kUndeclared = "\x01";

// A stream that resolves namespaces reports a name as URI, separator, local name. With the
// separator at its end, a qualifier is matched in the same way whether it is a URI or a prefix
// such as "table:".
std::string Resolved(std::string_view space)
{
    std::string qualifier(space);
    qualifier += XmlStream::kSeparator;
    return qualifier;
}

// The attributes are name and value pointers in turn, ended by a null, hence the step of two. The
// sixth character is looked at so that "xmlns" and "xmlns:x" count but a name like "xmlnsx" does
// not.
bool DeclaresNamespace(const char** attributes)
{
    for (; *attributes; attributes += 2)
        if (std::strncmp(attributes[0], "xmlns", 5) == 0 && (attributes[0][5] == '\0' || attributes[0][5] == ':'))
            return true;
    return false;
}

// A count such as number-rows-repeated: 1 when absent or not a number;
// counts no sheet can hold stand as one past the grid, which the builder
// refuses if anything is there.
std::uint64_t Count(const char** attributes, std::string_view table, std::string_view local)
{
    const char* text = Attribute(attributes, table, local);
    if (!text)
        return 1;
    std::uint64_t count = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), count);
    // Tested before the other errors: on overflow from_chars leaves count at 0, which the next
    // test would turn into a single cell.
    if (error == std::errc::result_out_of_range)
        return std::uint64_t{kMaxRows} * kMaxColumns;
    // Zero is raised to one too, so that each row or cell moves the position on.
    if (error != std::errc() || count == 0)
        return 1;
    return std::min<std::uint64_t>(count, std::uint64_t{kMaxRows} * kMaxColumns);
}

// Reads up to the first character that is no digit, so "30.5" gives 30; text without a leading
// digit gives 0.
std::uint64_t WholeOf(std::string_view number)
{
    std::uint64_t value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

// A formula's error value as its text result, as Gnumeric stores it.
bool IsErrorText(std::string_view text)
{
    for (const std::string_view error : {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"})
        if (text == error)
            return true;
    return false;
}

// Pads but never cuts: 5 becomes "05", and 123 hours stay "123".
void AppendTwoDigits(std::string& text, std::uint64_t value)
{
    if (value < 10)
        text += '0';
    text += std::to_string(value);
}

} // namespace

// Takes the duration apart as numbers each followed by a unit letter, with T dividing days from
// the time of day. "P1DT2H3M4.50S" gives 1 * 24 + 2 = 26 hours, 3 minutes and seconds "4.50", so
// "26:03:04.5". An M before the T would be months, which have no fixed length, and is refused like
// any other unknown unit.
std::optional<std::string> OdsTimeText(std::string_view duration)
{
    if (duration.empty() || duration[0] != 'P')
        return std::nullopt;
    std::string_view rest = duration.substr(1);
    std::uint64_t days = 0;
    std::uint64_t hours = 0;
    std::uint64_t minutes = 0;
    std::string_view seconds = "0";
    bool timePart = false;
    while (!rest.empty()) {
        if (rest[0] == 'T' && !timePart) {
            timePart = true;
            rest.remove_prefix(1);
            continue;
        }
        // A length of 0 is a unit without its number, and npos a number without its unit. Twelve
        // characters at most keep days * 24 + hours far below the 64-bit limit.
        const std::size_t length = rest.find_first_not_of("0123456789.");
        if (length == 0 || length == std::string_view::npos || length > 12)
            return std::nullopt;
        const std::string_view number = rest.substr(0, length);
        const char unit = rest[length];
        rest.remove_prefix(length + 1);
        if (!timePart && unit == 'D')
            days = WholeOf(number);
        else if (timePart && unit == 'H')
            hours = WholeOf(number);
        else if (timePart && unit == 'M')
            minutes = WholeOf(number);
        else if (timePart && unit == 'S')
            seconds = number;
        else
            return std::nullopt;
    }
    std::string text;
    AppendTwoDigits(text, days * 24 + hours);
    text += ':';
    AppendTwoDigits(text, minutes);
    text += ':';
    // Without a point, substr(0, npos) takes the whole number.
    const std::size_t point = seconds.find('.');
    AppendTwoDigits(text, WholeOf(seconds.substr(0, point)));
    // A fraction of a second stands as written, without its trailing zeros.
    if (point != std::string_view::npos) {
        // The slice starts at the point, and the loop may remove the point as well: ".50" becomes
        // ".5", while ".00" leaves nothing.
        std::string_view fraction = seconds.substr(point);
        while (!fraction.empty() && (fraction.back() == '0' || fraction.back() == '.'))
            fraction.remove_suffix(1);
        text += fraction;
    }
    return text;
}

// The request is held by reference and must outlive the handler. Without namespaces the qualifiers
// stay empty here, and the root element fills them before any name is compared.
OdsContentHandler::OdsContentHandler(const SheetRequest& request, bool namespaces, OdsPercentStyles styles)
    : request_(request), namespaces_(namespaces), percentStyles_(std::move(styles))
{
    if (namespaces) {
        office_ = Resolved(kOffice);
        table_ = Resolved(kTable);
        text_ = Resolved(kText);
        calcext_ = Resolved(kCalcExt);
        style_ = Resolved(kStyle);
        number_ = Resolved(kNumber);
    }
}

// The prefixes the root element declares for the namespaces read here.
void OdsContentHandler::TakePrefixes(const char** attributes)
{
    // Each set by count: GCC 12 at -O3 takes an assignment from a literal
    // here for an overlapping copy (-Wrestrict, a known false alarm).
    for (std::string* qualifier : {&office_, &table_, &text_, &calcext_, &style_, &number_})
        qualifier->assign(1, kUndeclared[0]);
    // A qualifier still at its mark after this loop matches no element, since that control
    // character cannot stand in an XML name. The same mark shows below whether a namespace has
    // already been given a prefix.
    for (; *attributes; attributes += 2) {
        const std::string_view name = attributes[0];
        if (name.substr(0, 5) != "xmlns")
            continue;
        std::string* qualifier = nullptr;
        for (auto [space, known] : {std::pair{kOffice, &office_}, std::pair{kTable, &table_},
                                    std::pair{kText, &text_}, std::pair{kCalcExt, &calcext_},
                                    std::pair{kStyle, &style_}, std::pair{kNumber, &number_}})
            if (attributes[1] == space)
                qualifier = known;
        // Namespaces that are not read here may be declared in any way, even as the default.
        if (!qualifier)
            continue;
        // The default namespace, or two prefixes for one.
        if (name.size() < 7 || name[5] != ':' || *qualifier != kUndeclared)
            throw PrefixesMoved();
        // Drops the six characters of "xmlns:", so "xmlns:table" leaves "table" and the qualifier
        // becomes "table:".
        std::string prefix(name.substr(6));
        prefix += ':';
        *qualifier = std::move(prefix);
    }
}

// Sends each element to the innermost thing that is open. Prefixes are settled at the root and
// must hold for the whole part, so a declaration further down ends this way of reading.
void OdsContentHandler::StartElement(std::string_view name, const char** attributes)
{
    if (!namespaces_) {
        if (!rootSeen_) {
            rootSeen_ = true;
            TakePrefixes(attributes);
        } else if (DeclaresNamespace(attributes)) {
            throw PrefixesMoved();
        }
    }
    // Asked before anything else, so that a table or row inside a cell's content is never taken
    // for one of the sheet's.
    if (cellDepth_ > 0) {
        ++cellDepth_;
        StartCellContent(name, attributes);
        return;
    }
    if (IsName(name, table_, "table")) {
        // Only an outermost table is a sheet. One nested in it raises the count, and the test for
        // a count of 1 below then passes over its rows.
        if (tables_++ == 0)
            StartTable(attributes);
        return;
    }
    if (tables_ == 0) {
        StyleElement(name, attributes);
        return;
    }
    // No builder is open when the table is not the one asked for, so its rows go by unread.
    if (!builder_ || tables_ != 1)
        return;
    if (IsName(name, table_, "table-row"))
        StartRow(attributes);
    else if (inRow_ && IsName(name, table_, "table-cell"))
        StartCell(attributes, false);
    else if (inRow_ && IsName(name, table_, "covered-table-cell"))
        StartCell(attributes, true);
}

// Undoes the counting of StartElement. Each element inside a cell has raised either skipDepth_ or
// paragraphDepth_ by one, and skipped content can stand within a paragraph but never the other way
// round, so the skipped depth is taken down first. At the cell's own end tag both are 0 and only
// cellDepth_ falls.
void OdsContentHandler::EndElement(std::string_view name)
{
    if (cellDepth_ > 0) {
        if (skipDepth_ > 0)
            --skipDepth_;
        else if (paragraphDepth_ > 0)
            --paragraphDepth_;
        if (--cellDepth_ == 0)
            EndCell();
        return;
    }
    if (IsName(name, table_, "table")) {
        if (--tables_ == 0)
            EndTable();
        return;
    }
    if (builder_ && tables_ == 1 && IsName(name, table_, "table-row"))
        EndRow();
}

// One run of text may arrive in several pieces, so it is appended. Whitespace between elements
// falls outside a paragraph and is dropped.
void OdsContentHandler::Text(std::string_view text)
{
    if (paragraphDepth_ > 0 && skipDepth_ == 0)
        AppendToParagraph(text);
}

// LibreOffice hides a sheet by its table style: <style:style
// style:family="table"> holding <style:table-properties
// table:display="false">, before the body.
void OdsContentHandler::StyleElement(std::string_view name, const char** attributes)
{
    percentStyles_.Element(name, attributes, style_, number_);
    if (IsName(name, style_, "style")) {
        const char* family = Attribute(attributes, style_, "family");
        const char* styleName = Attribute(attributes, style_, "name");
        // A style of another family empties the name, so that table properties met later are not
        // credited to an earlier table style.
        tableStyle_ = family && styleName && std::string_view(family) == "table" ? styleName : "";
    } else if (!tableStyle_.empty() && IsName(name, style_, "table-properties")) {
        const char* display = Attribute(attributes, table_, "display");
        if (display && std::string_view(display) == "false" && hiddenStyles_.size() < kMaxEntries)
            hiddenStyles_.push_back(tableStyle_);
    }
}

void OdsContentHandler::StartTable(const char** attributes)
{
    // Done once, at the first table: a cell style may name a data style that is declared after it,
    // so the two are matched only when all styles before the tables have been read.
    if (!stylesSettled_) {
        stylesSettled_ = true;
        percentStyles_.Settle();
    }
    const char* name = Attribute(attributes, table_, "name");
    const char* style = Attribute(attributes, table_, "style-name");
    const bool hidden = style && std::find(hiddenStyles_.begin(), hiddenStyles_.end(), style) != hiddenStyles_.end();
    const std::size_t index = names_.size();
    if (index >= kMaxEntries)
        throw TooManyEntries();
    CheckNamesText(namesText_, name ? std::strlen(name) : 0);
    names_.emplace_back(name ? name : "");
    // A match by name always opens a builder, a match by number only while no sheet is chosen. If
    // a request fits the third sheet by number and the fifth by name, the third is read and kept,
    // then replaced by the fifth.
    const bool named = request_.IsNamed(index, names_.back(), hidden);
    if (named || (!chosen_ && request_.IsNumbered(index))) {
        builder_.emplace();
        chosenByName_ = named;
        row_ = 1;
    }
}

void OdsContentHandler::EndTable()
{
    if (!builder_)
        return;
    // The last name is still this table's, as nested tables add none. The index counts from 0.
    chosen_ = builder_->Finish(names_.back());
    chosen_->index = names_.size() - 1;
    // Closing the builder also makes the handler pass over the rows of the tables that follow.
    builder_.reset();
    // A sheet found by its number may yet give way to a later sheet of
    // that name; one found by its name is final.
    if (chosenByName_)
        StopParsing();
}

// Clears what the previous row collected. Rows are numbered from 1 and columns from 0; row_ itself
// moves on only in EndRow, so errors raised within the row name the right one.
void OdsContentHandler::StartRow(const char** attributes)
{
    inRow_ = true;
    rowRepeat_ = Count(attributes, table_, "number-rows-repeated");
    column_ = 0;
    rowText_.clear();
    rowCells_.clear();
    rowMerges_.clear();
}

// A row's cells go to the builder once for each time the row repeats;
// a row with nothing in it only moves the row count on.
void OdsContentHandler::EndRow()
{
    inRow_ = false;
    if (!rowCells_.empty() || !rowMerges_.empty()) {
        for (std::uint64_t k = 0; k < rowRepeat_; ++k) {
            const std::uint64_t row = row_ + k;
            for (const PendingCell& cell : rowCells_)
                for (std::uint64_t j = 0; j < cell.repeat; ++j)
                    builder_->AddCell(row, cell.column + j, std::string_view(rowText_).substr(cell.offset, cell.length),
                                      cell.note, cell.decimals);
            // Both corners belong to the range: 2 rows and 3 columns from row 5, column 1 end at
            // row 6, column 3.
            for (const PendingMerge& merge : rowMerges_)
                builder_->AddMerge({{row, merge.column}, {row + merge.rows - 1, merge.column + merge.columns - 1}});
        }
    }
    // Moves on for empty rows as well: three empty rows from row 4 put the next one at row 7.
    row_ += rowRepeat_;
}

// Resets the cell's state and copies the attributes, which do not outlive this call, because
// EndCell can judge them only once the paragraphs are known. Setting cellDepth_ to 1 sends all
// that follows to the cell until its end tag.
void OdsContentHandler::StartCell(const char** attributes, bool covered)
{
    cellDepth_ = 1;
    covered_ = covered;
    cellRepeat_ = Count(attributes, table_, "number-columns-repeated");
    // A covered cell lies under another cell's merged range. It takes up its columns but brings no
    // span, formula or value of its own.
    rowsSpanned_ = covered ? 1 : Count(attributes, table_, "number-rows-spanned");
    columnsSpanned_ = covered ? 1 : Count(attributes, table_, "number-columns-spanned");
    paragraphs_.clear();
    paragraphCount_ = 0;
    value_.clear();
    valueType_ = ValueType::None;
    percent_ = false;
    const char* formula = covered ? nullptr : Attribute(attributes, table_, "formula");
    formula_ = formula ? formula : "";
    const char* calcType = Attribute(attributes, calcext_, "value-type");
    error_ = calcType && std::string_view(calcType) == "error";
    const char* type = Attribute(attributes, office_, "value-type");
    if (!type || covered)
        return;
    const std::string_view t(type);
    const char* value = nullptr;
    if (t == "float" || t == "percentage" || t == "currency") {
        valueType_ = ValueType::Number;
        percent_ = t == "percentage";
        // A plain number or an amount of money can still be shown as a percentage by its cell
        // style.
        if (!percent_ && !percentStyles_.empty()) {
            const char* style = Attribute(attributes, table_, "style-name");
            percent_ = style && percentStyles_.IsPercent(style);
        }
        value = Attribute(attributes, office_, "value");
    } else if (t == "date") {
        valueType_ = ValueType::Date;
        value = Attribute(attributes, office_, "date-value");
    } else if (t == "time") {
        valueType_ = ValueType::Time;
        value = Attribute(attributes, office_, "time-value");
    } else if (t == "boolean") {
        valueType_ = ValueType::Boolean;
        value = Attribute(attributes, office_, "boolean-value");
    } else if (t == "string") {
        valueType_ = ValueType::String;
        value = Attribute(attributes, office_, "string-value");
    }
    // Without the attribute value_ stays empty, by which EndCell knows a formula that has no
    // result.
    if (value)
        value_ = value;
}

// Inside a cell: the paragraphs and what stands in them; anything of
// another namespace than text (a comment, a drawing) is no cell text.
void OdsContentHandler::StartCellContent(std::string_view name, const char** attributes)
{
    // Once something is skipped, all it holds is skipped too, even paragraphs: those of a comment
    // are in the text namespace like the cell's own.
    if (skipDepth_ > 0 || !name.starts_with(text_)) {
        ++skipDepth_;
        return;
    }
    if (paragraphDepth_ > 0) {
        // Spans and links nest here, and their text joins the paragraph's.
        ++paragraphDepth_;
        if (IsName(name, text_, "s")) {
            const char* count = Attribute(attributes, text_, "c");
            // Runs of spaces are stored as an element with a count; without a readable count it
            // stands for one space.
            std::size_t spaces = 1;
            if (count)
                std::from_chars(count, count + std::char_traits<char>::length(count), spaces);
            // The count comes from the document, so it is held against the limit before that many
            // spaces are made.
            if (!MakeRoom(paragraphs_, spaces, kTextLimit))
                throw TooLarge("a cell of the sheet");
            paragraphs_.append(spaces, ' ');
        } else if (IsName(name, text_, "tab")) {
            AppendToParagraph("\t");
        } else if (IsName(name, text_, "line-break")) {
            AppendToParagraph("\n");
        }
        return;
    }
    if (IsName(name, text_, "p") || IsName(name, text_, "h")) {
        // The break goes before each paragraph but the first, so "a", "" and "b" give "a\n\nb".
        // The count also tells EndCell an empty paragraph from none at all.
        if (paragraphCount_++ > 0)
            AppendToParagraph("\n");
        paragraphDepth_ = 1;
    } else {
        ++skipDepth_; // text outside a paragraph is no part of the cell's
    }
}

void OdsContentHandler::AppendToParagraph(std::string_view text)
{
    if (!AppendWithin(paragraphs_, text, kTextLimit))
        throw TooLarge("a cell of the sheet");
}

// Picks the cell's text and note and keeps them with the row. The column moves on first, so that
// the early returns for covered and empty cells still leave the next cell in its place.
void OdsContentHandler::EndCell()
{
    const std::uint64_t column = column_;
    column_ += cellRepeat_;
    skipDepth_ = paragraphDepth_ = 0;
    if (covered_)
        return;
    // Ranges are refused as they arrive, before a row can keep millions.
    if (rowsSpanned_ > 1 || columnsSpanned_ > 1)
        for (std::uint64_t j = 0; j < cellRepeat_; ++j) {
            // A repeated cell that spans has one range for each repeat. The ranges are kept even
            // if the cell turns out to have no text.
            if (column + j >= kMaxColumns)
                throw OutsideTheGrid(row_);
            if (rowMerges_.size() >= kMaxMergedRanges)
                throw SheetTextBuilder::TooManyMergedRanges();
            rowMerges_.push_back({column + j, rowsSpanned_, columnsSpanned_});
        }

    std::string_view text = paragraphs_;
    std::optional<CellNote> note;
    int decimals = 0;
    // Declared outside the switch because text may view it until the append at the end.
    std::optional<std::string> time;
    // A text result may stand in the paragraphs alone; any other type's
    // value is in its attribute, and a formula without one was never
    // computed.
    if (!formula_.empty() && !error_ && valueType_ != ValueType::String && value_.empty()) {
        text = formula_;
        note = CellNote::Uncalculated;
    } else if (error_) {
        // The text stays what the paragraphs show.
        note = CellNote::Error;
    } else {
        switch (valueType_) {
        case ValueType::Number:
            if (!value_.empty()) {
                value_ = ShownNumber(value_); // text must not view a temporary
                text = value_;
                // A cell carries one note, and Percent goes before RangeSummary: a sum shown as a
                // percentage is noted as a percentage.
                if (percent_) {
                    note = CellNote::Percent;
                    // The cell's paragraph is the percentage as its
                    // style shows it.
                    decimals = ShownPercentDecimals(paragraphs_);
                } else if (!formula_.empty() && IsRangeSummary(formula_))
                    note = CellNote::RangeSummary;
            }
            break;
        case ValueType::Date:
            text = value_;
            note = CellNote::Date;
            break;
        case ValueType::Time:
            time = OdsTimeText(value_);
            // A duration of another form stands as it was stored.
            text = time ? std::string_view(*time) : std::string_view(value_);
            note = CellNote::Date;
            break;
        case ValueType::Boolean:
            text = value_ == "true" || value_ == "1" ? "TRUE" : "FALSE";
            note = CellNote::Boolean;
            break;
        case ValueType::String:
            // Paragraphs win over the attribute, even when they are empty.
            if (paragraphCount_ == 0)
                text = value_;
            // Only a formula's result counts as an error; "#N/A" typed as text stays plain text.
            if (!formula_.empty() && IsErrorText(text))
                note = CellNote::Error;
            break;
        case ValueType::None:
            break;
        }
    }
    // Empty cells are dropped here, which keeps a long run of them up to the grid's edge from
    // costing anything.
    if (text.empty())
        return;
    // A cell past the grid is refused as it arrives, so that a row of
    // millions of cells is never kept.
    if (column >= kMaxColumns)
        throw OutsideTheGrid(row_);
    // An offset is kept rather than a view, since rowText_ may move as later cells are added.
    const std::size_t offset = rowText_.size();
    if (!AppendWithin(rowText_, text, kTextLimit))
        throw TooLarge("a row of the sheet");
    // A repeated cell is stored once with its count; EndRow lays out the copies.
    rowCells_.push_back({column, cellRepeat_, offset, text.size(), note, decimals});
}

} // namespace tallimer::workbook
