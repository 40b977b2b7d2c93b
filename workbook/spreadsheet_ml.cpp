#include "workbook/spreadsheet_ml.h"

#include "base/messages.h"
#include "workbook/limits.h"
#include "workbook/mapped_file.h"
#include "workbook/number_format.h"
#include "workbook/page_encoding.h"
#include "workbook/range_summary.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"
#include "workbook/xml_stream.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <functional>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

namespace tallimer::workbook {
namespace {

constexpr std::string_view kSpreadsheet = "urn:schemas-microsoft-com:office:spreadsheet|";
constexpr std::string_view kExcel = "urn:schemas-microsoft-com:office:excel|";

// Columns a cell without ss:Index steps over, all cells together, where
// cells merged down from rows above cover its place: a bound on the work
// of a hostile sheet; a real one steps over a few a row.
constexpr std::uint64_t kMaxSteps = std::uint64_t{1} << 24;

// An attribute of the spreadsheet's namespace ("ss:Index"), or one
// written without a prefix, as some exporters write them.
const char* SsAttribute(const char** attributes, std::string_view local)
{
    if (const char* value = Attribute(attributes, kSpreadsheet, local))
        return value;
    for (const char** a = attributes; *a; a += 2)
        if (local == a[0])
            return a[1];
    return nullptr;
}

// A whole number attribute; fallback when absent, and for text that is
// none. Numbers past the grid stand as one past it, for the builder to
// refuse.
std::uint64_t NumberAttribute(const char** attributes, std::string_view local, std::uint64_t fallback)
{
    const char* text = SsAttribute(attributes, local);
    if (!text)
        return fallback;
    const std::string_view view(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error == std::errc::result_out_of_range)
        return std::uint64_t{kMaxRows} + 1;
    if (error != std::errc() || end != view.data() + view.size())
        return fallback;
    return std::min<std::uint64_t>(value, std::uint64_t{kMaxRows} + 1);
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class SpreadsheetMlHandler final : public XmlHandler {
public:
    explicit SpreadsheetMlHandler(const SheetRequest& request) : request_(request) {}

    std::optional<SheetText> TakeSheet() { return std::move(chosen_); }
    const std::vector<std::string>& names() const { return names_; }

    void StartElement(std::string_view name, const char** attributes) override
    {
        ++depth_;
        if (!rootSeen_) {
            rootSeen_ = true;
            if (!IsName(name, kSpreadsheet, "Workbook"))
                throw Damaged("the workbook", TrNoop("it is no Excel 2003 XML workbook"));
            return;
        }
        if (dataDepth_ > 0) {
            rich_ = true;
            return;
        }
        if (IsName(name, kSpreadsheet, "Worksheet")) {
            StartWorksheet(attributes);
        } else if (!inSheet_ && IsName(name, kSpreadsheet, "Style")) {
            const char* id = SsAttribute(attributes, "ID");
            style_ = id ? id : "";
        } else if (!inSheet_ && IsName(name, kSpreadsheet, "NumberFormat")) {
            const char* format = SsAttribute(attributes, "Format");
            // "Percent", Excel's named format, is 0.00%.
            if (format && !style_.empty() && percentStyles_.size() < kMaxEntries &&
                (std::strcmp(format, "Percent") == 0 || IsPercentFormatCode(format)))
                percentStyles_.push_back({style_, std::strcmp(format, "Percent") == 0 ? 2 : PercentDecimals(format)});
        } else if (inSheet_ && IsName(name, kExcel, "Visible")) {
            visible_.clear();
            inVisible_ = true;
        } else if (builder_ && IsName(name, kSpreadsheet, "Row")) {
            StartRow(attributes);
        } else if (builder_ && inRow_ && cellDepth_ == 0 && IsName(name, kSpreadsheet, "Cell")) {
            StartCell(attributes);
        } else if (builder_ && cellDepth_ > 0 && depth_ == cellDepth_ + 1 && IsName(name, kSpreadsheet, "Data")) {
            const char* type = SsAttribute(attributes, "Type");
            type_ = type ? type : "";
            dataDepth_ = depth_;
            hasData_ = true;
        }
    }

    void EndElement(std::string_view name) override
    {
        if (dataDepth_ == depth_)
            dataDepth_ = 0;
        else if (cellDepth_ == depth_)
            EndCell();
        else if (inRow_ && IsName(name, kSpreadsheet, "Row"))
            EndRow();
        else if (inVisible_)
            EndVisible();
        else if (inSheet_ && IsName(name, kSpreadsheet, "Worksheet"))
            EndWorksheet();
        --depth_;
    }

    void Text(std::string_view text) override
    {
        if (dataDepth_ > 0) {
            if (!AppendWithin(data_, text, kTextLimit))
                throw TooLarge("a cell of the sheet");
        } else if (inVisible_ && visible_.size() < 64) {
            visible_.append(text.substr(0, 64));
        }
    }

private:
    void StartWorksheet(const char** attributes)
    {
        const char* name = SsAttribute(attributes, "Name");
        const char* visible = SsAttribute(attributes, "Visible");
        const std::size_t index = names_.size();
        if (index >= kMaxEntries)
            throw TooManyEntries();
        CheckNamesText(namesText_, name ? std::strlen(name) : 0);
        names_.emplace_back(name ? name : "");
        inSheet_ = true;
        hidden_ = visible && std::string_view(visible) != "SheetVisible" && std::string_view(visible) != "Visible";
        // Whether the sheet is hidden may be said after its cells
        // (x:WorksheetOptions): a sheet that may be the one asked for is
        // read, and kept or not at its end.
        const std::string& sheet = names_.back();
        if (request_.IsNamed(index, sheet, false) || request_.IsNumbered(index)) {
            builder_.emplace();
            row_ = 0;
            downMerges_.clear();
            downEnds_ = {};
        }
    }

    void EndWorksheet()
    {
        inSheet_ = false;
        const std::size_t index = names_.size() - 1;
        if (!builder_)
            return;
        const bool named = request_.IsNamed(index, names_.back(), hidden_);
        if (named || (!chosen_ && request_.IsNumbered(index))) {
            chosen_ = builder_->Finish(names_.back());
            chosen_->index = index;
        }
        builder_.reset();
        // A sheet found by its number may yet give way to a later sheet of
        // that name; one found by its name is final.
        if (named)
            StopParsing();
    }

    // x:WorksheetOptions' x:Visible, where Excel says a sheet is hidden.
    void EndVisible()
    {
        inVisible_ = false;
        if (visible_ == "SheetHidden" || visible_ == "SheetVeryHidden")
            hidden_ = true;
    }

    void StartRow(const char** attributes)
    {
        inRow_ = true;
        row_ = NumberAttribute(attributes, "Index", row_ + 1);
        rowSpan_ = NumberAttribute(attributes, "Span", 0);
        nextColumn_ = 0;
        // Ranges merged down from above that end before this row, each
        // let go of once.
        while (!downEnds_.empty() && downEnds_.top().first < row_) {
            const auto it = downMerges_.find(downEnds_.top().second);
            if (it != downMerges_.end() && it->second.lastRow < row_)
                downMerges_.erase(it);
            downEnds_.pop();
        }
    }

    void EndRow()
    {
        inRow_ = false;
        row_ += std::min<std::uint64_t>(rowSpan_, kMaxRows);
    }

    void StartCell(const char** attributes)
    {
        cellDepth_ = depth_;
        const std::uint64_t index = NumberAttribute(attributes, "Index", 0);
        if (index > 0) {
            column_ = index - 1;
        } else {
            // A cell without its index follows the last, past the places
            // that cells merged down from above cover, as LibreOffice
            // writes them.
            column_ = nextColumn_;
            auto it = downMerges_.upper_bound(column_);
            if (it != downMerges_.begin())
                --it;
            for (; it != downMerges_.end() && it->first <= column_; ++it) {
                if (it->second.lastColumn < column_ || it->second.firstRow >= row_)
                    continue;
                column_ = it->second.lastColumn + 1;
                if (++steps_ > kMaxSteps)
                    throw PastLimit(Tr("the sheet's merged cells cover more than %1 places",
                                       {std::to_string(kMaxSteps)}));
            }
        }
        across_ = NumberAttribute(attributes, "MergeAcross", 0);
        down_ = NumberAttribute(attributes, "MergeDown", 0);
        const char* formula = SsAttribute(attributes, "Formula");
        formula_ = formula ? formula : "";
        const char* style = SsAttribute(attributes, "StyleID");
        percent_.reset();
        if (style)
            for (const auto& [name, decimals] : percentStyles_)
                if (name == style) {
                    percent_ = decimals;
                    break;
                }
        data_.clear();
        type_.clear();
        hasData_ = false;
        rich_ = false;
    }

    void EndCell()
    {
        cellDepth_ = 0;
        nextColumn_ = column_ + 1 + across_;
        std::string_view text = data_;
        std::optional<CellNote> note;
        std::optional<std::string> shown;
        if (!hasData_ && !formula_.empty()) {
            text = formula_;
            note = CellNote::Uncalculated;
        } else if (type_ == "Number") {
            shown = ShownNumber(data_);
            text = *shown;
            if (percent_)
                note = CellNote::Percent;
            // Excel writes R1C1 references; LibreOffice its own A1 ones,
            // "of:=".
            else if (!formula_.empty() && IsRangeSummary(formula_, !formula_.starts_with("of:")))
                note = CellNote::RangeSummary;
        } else if (type_ == "DateTime") {
            shown = SpreadsheetMlDateText(data_);
            if (shown) {
                text = *shown;
                note = CellNote::Date;
            }
        } else if (type_ == "Boolean") {
            text = data_ == "1" || data_ == "TRUE" || data_ == "true" ? "TRUE" : "FALSE";
            note = CellNote::Boolean;
        } else if (type_ == "Error") {
            note = CellNote::Error;
        } else if (rich_) {
            // Rich text's markup is laid out with line ends and indents
            // around its runs of text, no part of the cell's.
            while (!text.empty() && IsXmlBlank(text.front()))
                text.remove_prefix(1);
            while (!text.empty() && IsXmlBlank(text.back()))
                text.remove_suffix(1);
        }
        // An empty cell, which LibreOffice writes after a row's last, is
        // no cell at all, wherever it stands.
        builder_->AddCell(row_, column_, text, note, note == CellNote::Percent ? percent_.value_or(0) : 0);
        if (across_ > 0 || down_ > 0) {
            const CellRange range{{row_, column_}, {row_ + down_, column_ + across_}};
            builder_->AddMerge(range);
            if (down_ > 0) {
                downMerges_[column_] = {row_, column_ + across_, row_ + down_};
                downEnds_.emplace(row_ + down_, column_);
            }
        }
    }

    struct DownMerge {
        std::uint64_t firstRow, lastColumn, lastRow;
    };

    const SheetRequest& request_;
    bool rootSeen_ = false;
    int depth_ = 0;
    std::vector<std::string> names_;
    std::size_t namesText_ = 0;
    std::optional<SheetText> chosen_;
    std::string style_;
    std::vector<std::pair<std::string, int>> percentStyles_; // each style's decimals

    bool inSheet_ = false;
    bool hidden_ = false;
    bool inVisible_ = false;
    std::string visible_;
    std::optional<SheetTextBuilder> builder_;
    std::map<std::uint64_t, DownMerge> downMerges_; // by first column
    using End = std::pair<std::uint64_t, std::uint64_t>; // last row, first column
    std::priority_queue<End, std::vector<End>, std::greater<End>> downEnds_;
    std::uint64_t steps_ = 0;

    bool inRow_ = false;
    std::uint64_t row_ = 0;
    std::uint64_t rowSpan_ = 0;
    std::uint64_t nextColumn_ = 0;

    int cellDepth_ = 0;
    int dataDepth_ = 0;
    std::uint64_t column_ = 0;
    std::uint64_t across_ = 0;
    std::uint64_t down_ = 0;
    std::string formula_;
    std::string type_;
    std::string data_;
    bool hasData_ = false;
    std::optional<int> percent_; // the cell's decimals, if a percentage
    bool rich_ = false;
};

// The encoding an XML declaration names: <?xml version="1.0" encoding="gb2312"?>.
std::optional<std::string> DeclaredEncoding(std::string_view bytes)
{
    if (!bytes.starts_with("<?xml"))
        return std::nullopt;
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t i = at + 8;
    while (i < declaration.size() && (IsXmlBlank(declaration[i]) || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return std::nullopt;
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return EncodingOfLabel(declaration.substr(i + 1, close - i - 1));
}

} // namespace

std::optional<std::string> SpreadsheetMlDateText(std::string_view text)
{
    // yyyy-mm-ddThh:mm:ss, then any fraction of a second.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    std::string_view fraction = text.substr(19);
    if (!fraction.empty() && (fraction[0] != '.' || fraction.size() == 1 ||
                              fraction.substr(1).find_first_not_of("0123456789") != std::string_view::npos))
        return std::nullopt;
    while (!fraction.empty() && (fraction.back() == '0' || fraction.back() == '.'))
        fraction.remove_suffix(1);
    const std::string_view date = text.substr(0, 10);
    std::string time(text.substr(11, 8));
    time += fraction;
    if (date == "1899-12-31")
        return time;
    if (time == "00:00:00")
        return std::string(date);
    std::string both(date);
    both += 'T';
    both += time;
    return both;
}

SheetText ReadSpreadsheetMlBytes(std::string_view bytes, const SheetRequest& request)
{
    const bool marked = bytes.starts_with(kUtf8Mark);
    if (marked)
        bytes.remove_prefix(kUtf8Mark.size());
    if (bytes.size() > kMaxMarkup)
        throw PastLimit(Tr("the workbook has more than %1 MiB of XML to read for the sheet",
                           {std::to_string(kMaxMarkup >> 20)}));
    std::optional<std::string> named = marked ? std::optional<std::string>("UTF-8") : DeclaredEncoding(bytes);
    // UTF-8 goes to expat as it is, which refuses it if it is not valid;
    // text in another encoding is converted first.
    std::string converted;
    if (named != "UTF-8" && !(!named && IsValidUtf8(bytes))) {
        converted = ToUtf8(bytes, ChooseEncoding(bytes, named));
        bytes = converted;
    }
    SpreadsheetMlHandler handler(request);
    XmlBudget budget;
    XmlStream stream(handler, "the workbook", true, budget);
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    for (std::size_t at = 0;;) {
        const std::size_t size = std::min(kPiece, bytes.size() - at);
        char* buffer = stream.Buffer(std::max<std::size_t>(size, 1));
        std::memcpy(buffer, bytes.data() + at, size);
        at += size;
        if (!stream.Parse(size, at == bytes.size()) || at == bytes.size())
            break;
    }
    if (auto text = handler.TakeSheet())
        return std::move(*text);
    throw request.NotFound(handler.names());
}

SheetText ReadSpreadsheetMlSheet(const std::string& path, const SheetRequest& request)
{
    const MappedFile file(path);
    return ReadSpreadsheetMlBytes(file.bytes(), request);
}

} // namespace tallimer::workbook
