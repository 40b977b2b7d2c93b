/*
 * Turns a worksheet's XML events into builder calls, holding one cell in memory at a time.
 * StartElement tracks the depth and sets flags that tell Text where characters belong; StartCell
 * resets the cell's state, and EndCell, once value and formula are both known, picks the form in
 * which the cell is added. Positions missing from the XML are counted on from the previous row or
 * cell. What outlives a cell is the row and column count and the answers kept for shared formulas.
 */
#include "workbook/xlsx_sheet.h"


#include "base/messages.h"
#include "workbook/cell_reference.h"
#include "workbook/date_styles.h"
#include "workbook/excel_date.h"
#include "workbook/limits.h"
#include "workbook/number_format.h"
#include "workbook/range_summary.h"
#include "workbook/shared_strings.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"

#include <charconv>
#include <cstring>

namespace tallimer::workbook {
namespace {

// Succeeds only if the number takes up the entire text: "12" does, while "12x", " 12" and an empty
// text do not. After a failure value may still have changed, as "12x" leaves 12 in it; a text with
// no leading number leaves it alone.
template <class Number>
bool ParseWhole(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A row number, with one past any the grid has standing for a larger one.
std::uint64_t RowNumber(const char* text)
{
    // Text that is no whole number gives the same result as a row past the grid.
    std::uint64_t row = 0;
    if (!ParseWhole(std::string_view(text), row) || row > kMaxRows)
        return std::uint64_t{kMaxRows} + 1;
    return row;
}

WorkbookError BadReference(std::string_view what, const char* reference)
{
    return Damaged("the sheet", what == "cell" ? Tr("its cell \"%1\" is no cell reference", {reference})
                                               : Tr("its merged range \"%1\" is no cell reference", {reference}));
}

} // namespace

// The builder, strings and styles are held by reference and must outlive the handler.
XlsxSheetHandler::XlsxSheetHandler(SheetTextBuilder& builder, const SharedStrings& strings,
                                   const DateStyles& styles, bool date1904, bool stale)
    : builder_(builder), strings_(strings), styles_(styles), date1904_(date1904), stale_(stale), inline_(kTextLimit)
{
}

// Depths: 1 worksheet, 2 sheetData or mergeCells, 3 row or mergeCell,
// 4 c, 5 v, f or is, deeper the runs and texts of is.
void XlsxSheetHandler::StartElement(std::string_view name, const char** attributes)
{
    // Counted up first here and down last in EndElement, so both see the same depth for the same
    // element.
    ++depth_;
    // Only an inline string has content of interest this deep; its runs and texts go to the
    // collector, and anything else is passed over.
    if (depth_ > 5) {
        if (inInline_)
            inline_.Start(LocalName(name));
        return;
    }
    const std::string_view local = LocalName(name);
    switch (depth_) {
    case 2:
        // Both flags are set anew by each element at depth 2, so entering any other section
        // switches them off.
        inSheetData_ = local == "sheetData";
        inMerges_ = local == "mergeCells";
        break;
    case 3:
        if (inSheetData_ && local == "row")
            StartRow(attributes);
        else if (inMerges_ && local == "mergeCell")
            AddMerge(attributes);
        break;
    case 4:
        if (inSheetData_ && local == "c")
            StartCell(attributes);
        break;
    case 5:
        inValue_ = inSheetData_ && local == "v";
        inFormula_ = inSheetData_ && local == "f";
        if (inFormula_)
            StartFormula(attributes);
        inInline_ = inSheetData_ && local == "is";
        // The has flags stay set until the next StartCell, while the in flags end with their
        // element. An empty v element thus counts as a value that is present but empty, a
        // difference EndCell depends on.
        hasInline_ |= inInline_;
        hasValue_ |= inValue_;
        hasFormula_ |= inFormula_;
        break;
    default:
        break;
    }
}

void XlsxSheetHandler::EndElement(std::string_view name)
{
    // The is element itself, at depth 5, never reaches the collector; it only switches the
    // collecting on and off.
    if (depth_ > 5 && inInline_)
        inline_.End(LocalName(name));
    else if (depth_ == 5)
        inValue_ = inFormula_ = inInline_ = false;
    else if (depth_ == 4 && inSheetData_ && LocalName(name) == "c")
        EndCell();
    --depth_;
}

// The text of one element may arrive in several pieces, so each is appended, and the limit applies
// to the sum.
void XlsxSheetHandler::Text(std::string_view text)
{
    if (inValue_) {
        if (!AppendWithin(value_, text, kTextLimit))
            throw TooLarge("a cell of the sheet");
    } else if (inFormula_) {
        if (!AppendWithin(formula_, text, kTextLimit))
            throw TooLarge("a cell of the sheet");
    } else if (inInline_) {
        inline_.Text(text);
    }
}

void XlsxSheetHandler::StartRow(const char** attributes)
{
    const char* r = Attribute(attributes, "r");
    // A row without a number follows the one before it; as row_ starts at 0, a first row without
    // one is row 1.
    row_ = r ? RowNumber(r) : row_ + 1;
    rowHasCell_ = false;
}

void XlsxSheetHandler::StartCell(const char** attributes)
{
    const char* reference = nullptr;
    const char* type = nullptr;
    const char* style = nullptr;
    // One pass picks out the three attributes with one-letter names; longer names fail the test on
    // the second character.
    for (; *attributes; attributes += 2) {
        const char* attribute = attributes[0];
        if (attribute[0] != '\0' && attribute[1] == '\0') {
            if (attribute[0] == 'r')
                reference = attributes[1];
            else if (attribute[0] == 't')
                type = attributes[1];
            else if (attribute[0] == 's')
                style = attributes[1];
        }
    }
    // The row element's number holds unless the cell's reference carries a row of its own, and
    // then only for this cell: row_ stays as it was.
    cellRow_ = row_;
    if (reference) {
        const auto position = ParseCellReference(reference);
        if (!position)
            throw BadReference("cell", reference);
        column_ = position->column;
        if (position->row != 0)
            cellRow_ = position->row;
    } else {
        // Without a reference the cell stands right of the previous one: after column 2 comes 3.
        // The first cell of a row starts at 0, whatever column the row before ended in.
        column_ = rowHasCell_ ? column_ + 1 : 0;
    }
    rowHasCell_ = true;

    // A missing or unknown type is read as a number.
    type_ = Type::Number;
    if (type) {
        const std::string_view t(type);
        if (t == "s")
            type_ = Type::Shared;
        else if (t == "inlineStr")
            type_ = Type::Inline;
        else if (t == "str")
            type_ = Type::Formula;
        else if (t == "b")
            type_ = Type::Boolean;
        else if (t == "e")
            type_ = Type::Error;
        else if (t == "d")
            type_ = Type::Date;
    }
    // Style 0 applies when the attribute is missing or does not begin with a number that fits.
    style_ = 0;
    if (style)
        ParseWhole(std::string_view(style), style_);
    // Everything gathered for the previous cell has to go here, or a cell without a formula or
    // value would take over its neighbour's.
    value_.clear();
    formula_.clear();
    shared_.reset();
    inline_.Clear();
    hasInline_ = hasFormula_ = hasValue_ = false;
}

// The attributes may come in either order, so both are collected before they are judged. A number
// without t="shared" is ignored.
void XlsxSheetHandler::StartFormula(const char** attributes)
{
    bool shared = false;
    const char* index = nullptr;
    for (; attributes && *attributes; attributes += 2) {
        const std::string_view attribute(attributes[0]);
        if (attribute == "t")
            shared = std::string_view(attributes[1]) == "shared";
        else if (attribute == "si")
            index = attributes[1];
    }
    std::uint32_t number = 0;
    if (shared && index && ParseWhole(std::string_view(index), number))
        shared_ = number;
}

// Whether the cell's formula sums a range up, its own or its shared one's.
bool XlsxSheetHandler::RangeSummary()
{
    if (!hasFormula_)
        return false;
    const bool summary = !formula_.empty() && IsRangeSummary(formula_);
    if (!shared_)
        return summary;
    // The cell that carries the shared formula's text stores the answer under its number, and
    // later cells with that number and no text look it up. If the first has number 3, a following
    // cell with only 3 gets the same answer; a number not stored counts as no summary.
    if (!formula_.empty()) {
        // Shared formulas are few; a hostile sheet cannot make many.
        if (sharedSummaries_.size() < kMaxSharedFormulas)
            sharedSummaries_[*shared_] = summary;
        return summary;
    }
    const auto found = sharedSummaries_.find(*shared_);
    return found != sharedSummaries_.end() && found->second;
}

// An element without a ref is skipped, but a ref that cannot be parsed fails the whole sheet.
void XlsxSheetHandler::AddMerge(const char** attributes)
{
    const char* reference = Attribute(attributes, "ref");
    if (!reference)
        return;
    const auto range = ParseRangeReference(reference);
    if (!range)
        throw BadReference("merged range", reference);
    builder_.AddMerge(*range);
}

// With formula A1 and an empty value, a cell of type "str" is added as an empty text, while one
// without a type is added as "=A1", marked uncalculated. In a stale workbook each formula cell
// takes the uncalculated way, whatever its type.
void XlsxSheetHandler::EndCell()
{
    // A text formula's empty value is its result, an empty text; any
    // other formula's is a value never computed.
    if (hasFormula_ && (stale_ || !hasValue_ || (value_.empty() && type_ != Type::Formula)))
        return AddUncalculated();
    switch (type_) {
    case Type::Number:
        AddNumber();
        break;
    case Type::Shared:
        AddShared();
        break;
    case Type::Inline:
        // A cell typed inline but without an is element shows the text of its v element instead.
        builder_.AddCell(cellRow_, column_, hasInline_ ? inline_.Result() : std::string_view(value_));
        break;
    case Type::Formula:
        builder_.AddCell(cellRow_, column_, value_);
        break;
    case Type::Boolean:
        // An empty value adds no cell; otherwise anything but "0" and "false" counts as true.
        if (!value_.empty())
            builder_.AddCell(cellRow_, column_, value_ == "0" || value_ == "false" ? "FALSE" : "TRUE",
                             CellNote::Boolean);
        break;
    case Type::Error:
        builder_.AddCell(cellRow_, column_, value_, CellNote::Error);
        break;
    case Type::Date:
        builder_.AddCell(cellRow_, column_, value_, CellNote::Date);
        break;
    }
}

void XlsxSheetHandler::AddUncalculated()
{
    // A stored value is preferred even when stale, with the note telling that it may not hold; the
    // formula's text is shown only when there is no value.
    if (!value_.empty())
        return builder_.AddCell(cellRow_, column_, value_, CellNote::Uncalculated);
    std::string shown = "=";
    shown += formula_;
    builder_.AddCell(cellRow_, column_, shown, CellNote::Uncalculated);
}

// A number stands as it is stored (to the digits a spreadsheet holds),
// unless its style shows it as a date.
void XlsxSheetHandler::AddNumber()
{
    // A value that does not parse, or for which ExcelDateText gives no date, falls through and is
    // added as a number.
    if (styles_.IsDate(style_) && !value_.empty()) {
        double serial = 0;
        if (ParseWhole(std::string_view(value_), serial))
            if (const auto date = ExcelDateText(serial, date1904_)) {
                builder_.AddCell(cellRow_, column_, *date, CellNote::Date);
                return;
            }
    }
    // Percent comes before the range summary, so a percent cell that sums a range carries only the
    // percent note. The decimals are 0 for any other cell.
    const bool percent = styles_.IsPercent(style_) && !value_.empty();
    builder_.AddCell(cellRow_, column_, ShownNumber(value_),
                     percent          ? std::optional(CellNote::Percent)
                     : RangeSummary() ? std::optional(CellNote::RangeSummary)
                                      : std::nullopt,
                     percent ? styles_.PercentDecimals(style_) : 0);
}

void XlsxSheetHandler::AddShared()
{
    if (value_.empty())
        return;
    std::size_t index = 0;
    // Indexes count from 0, so with 3 strings "2" is the last that passes and "3" throws. The
    // message quotes at most 20 bytes of the value, however long it is.
    if (!ParseWhole(std::string_view(value_), index) || index >= strings_.size()) {
        throw Damaged("the sheet", Tr("its cell %1 names shared string \"%2\", but the workbook has %3",
                                      {CellName({cellRow_, column_}), value_.substr(0, 20),
                                       std::to_string(strings_.size())}));
    }
    builder_.AddCell(cellRow_, column_, strings_[index]);
}

} // namespace tallimer::workbook
