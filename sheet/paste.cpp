#include "sheet/paste.h"

#include "base/errors.h"
#include "sheet/full_width.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tallimer {

namespace {

constexpr std::string_view kIdeographicFullStop = "\xE3\x80\x82";

// The length of the separator at the start of text, or 0. Blanks other
// than the line ends count as separators; the line ends are split before.
std::size_t SeparatorAt(std::string_view text, char decimalMark)
{
    static constexpr std::array<std::string_view, 5> wide = {
        "\xE3\x80\x80", // ideographic space
        "\xC2\xA0",     // no-break space
        "，", "、", "；",
    };
    const unsigned char c = static_cast<unsigned char>(text.front());
    if (c <= 32 || c == ';' || (c == ',' && decimalMark != ','))
        return 1;
    for (std::string_view separator : wide)
        if (text.starts_with(separator))
            return separator.size();
    return 0;
}

// text without blanks at either end, the ideographic and no-break spaces
// included.
std::string_view Trimmed(std::string_view text)
{
    for (;;) {
        const std::string_view before = text;
        text = TrimBlanks(text);
        for (std::string_view blank : {std::string_view("\xE3\x80\x80"), std::string_view("\xC2\xA0")}) {
            while (text.starts_with(blank))
                text.remove_prefix(blank.size());
            while (text.ends_with(blank))
                text.remove_suffix(blank.size());
        }
        if (text.size() == before.size())
            return text;
    }
}

std::vector<std::string> SplitOnSeparators(std::string_view line, char decimalMark)
{
    std::vector<std::string> cells;
    std::string cell;
    while (!line.empty()) {
        const std::size_t separator = SeparatorAt(line, decimalMark);
        if (separator == 0) {
            cell += line.front();
            line.remove_prefix(1);
            continue;
        }
        line.remove_prefix(separator);
        if (!cell.empty())
            cells.push_back(std::move(cell));
        cell.clear();
    }
    if (!cell.empty())
        cells.push_back(std::move(cell));
    return cells;
}

std::vector<std::string> SplitOnTabs(std::string_view line)
{
    std::vector<std::string> cells;
    for (;;) {
        const std::size_t tab = line.find('\t');
        cells.emplace_back(Trimmed(line.substr(0, tab)));
        if (tab == std::string_view::npos)
            return cells;
        line.remove_prefix(tab + 1);
    }
}

bool IsScore(std::string_view cell, char decimalMark)
{
    if (cell.empty())
        return false;
    try {
        (void)ScoreOf(cell, decimalMark);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// A whole number with a leading zero ("007", "0123"): a student number or
// a code kept as text in a spreadsheet, never written so as a score.
bool IsNumberAsText(std::string_view cell)
{
    return cell.size() >= 2 && cell[0] == '0' &&
           std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number past the largest full mark (a student number such as 2023001,
// an exam number, a year): no score of any paper. The report tool reads a
// table's columns by the same bound.
bool IsPastAnyFullMark(std::string_view cell, char decimalMark)
{
    try {
        return ScoreOf(cell, decimalMark) > BandRule::kMaxFullMark;
    } catch (const Error&) {
        return false;
    }
}

// A header that names a column of numbers identifying the students (学号,
// 考号, 座号, ID), as the report tool names them: never a subject.
bool NamesIdentities(std::string_view header)
{
    return header.ends_with("号") || header == "ID" || header == "id";
}

bool IsAbsentMark(std::string_view cell)
{
    return std::find(kAbsentMarks.begin(), kAbsentMarks.end(), cell) != kAbsentMarks.end();
}

std::string Where(std::size_t line, std::size_t column, bool columns)
{
    std::string where = "第 " + std::to_string(line) + " 行";
    if (columns)
        where += "第 " + std::to_string(column) + " 列";
    return where;
}

// Throws the conversion error of a cell, placed.
void CheckCell(const PastedCell& cell, char decimalMark, bool columns)
{
    try {
        (void)ScoreOf(cell.text, decimalMark);
    } catch (const Error& e) {
        throw EConvertError(Where(cell.line, cell.column, columns) + "：" + e.what());
    }
}

std::string Cell(const PastedRow& row, std::size_t column)
{
    return column <= row.cells.size() ? row.cells[column - 1] : std::string();
}

} // namespace

std::string FoldFullWidth(std::string_view text, char decimalMark)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const FullWidthForm* form = FullWidthFormAt(text.substr(i), false)) {
            out += form->ascii == '.' ? decimalMark : form->ascii;
            i += form->utf8.size() - 1;
            continue;
        }
        // "。", the ideographic full stop: the decimal point of Chinese
        // punctuation mode.
        if (text.substr(i).starts_with(kIdeographicFullStop)) {
            out += decimalMark;
            i += kIdeographicFullStop.size() - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<PastedRow> SplitPastedRows(std::string_view text, char decimalMark)
{
    const bool tabs = text.find('\t') != std::string_view::npos;
    std::vector<PastedRow> rows;
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view row = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
        PastedRow pasted{line, tabs ? SplitOnTabs(row) : SplitOnSeparators(row, decimalMark)};
        const bool blank =
            std::all_of(pasted.cells.begin(), pasted.cells.end(), [](const std::string& c) { return c.empty(); });
        if (!blank)
            rows.push_back(std::move(pasted));
    }
    return rows;
}

PasteReading ReadPaste(std::string_view pasted, char decimalMark)
{
    const std::string text = FoldFullWidth(pasted, decimalMark);
    const std::vector<PastedRow> rows = SplitPastedRows(text, decimalMark);
    PasteReading reading;

    std::size_t cells = 0;
    std::size_t columns = 0;
    for (const PastedRow& row : rows) {
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            if (!row.cells[c].empty()) {
                ++cells;
                columns = std::max(columns, c + 1);
            }
    }
    if (cells == 0)
        return reading;
    if (cells == 1) {
        for (const PastedRow& row : rows)
            for (const std::string& cell : row.cells)
                if (!cell.empty())
                    reading.entry = cell;
        try {
            (void)ScoreOf(reading.entry, decimalMark);
        } catch (const Error& e) {
            throw EConvertError(e.what());
        }
        reading.kind = PasteReading::Kind::Entry;
        return reading;
    }

    const auto hasScore = [&](const PastedRow& row) {
        return std::any_of(row.cells.begin(), row.cells.end(),
                           [&](const std::string& cell) { return IsScore(cell, decimalMark); });
    };
    const bool header = rows.size() >= 2 && !hasScore(rows.front()) &&
                        std::any_of(rows.begin() + 1, rows.end(), hasScore);
    const auto body = rows.begin() + (header ? 1 : 0);

    // Which columns of the body hold scores, and which hold only other
    // things. With one column there is no other column to tell it from;
    // in a single row a cell that is no score is a mistyped score as
    // likely as a name, so it is refused rather than passed over. Beside
    // other columns, a column of student numbers is none of scores: named
    // so by its header, or made of numbers no paper's full mark reaches.
    // An absent mark is neither a score nor other text.
    std::vector<std::size_t> scoreColumns;
    bool textColumn = false;
    for (std::size_t column = 1; column <= columns; ++column) {
        bool filled = false;
        bool scores = false;
        for (auto row = body; row != rows.end(); ++row) {
            const std::string cell = Cell(*row, column);
            if (IsAbsentMark(cell))
                continue;
            filled = filled || !cell.empty();
            scores = scores || (IsScore(cell, decimalMark) &&
                                (columns == 1 || (!IsNumberAsText(cell) && !IsPastAnyFullMark(cell, decimalMark))));
        }
        if (columns > 1 && header && NamesIdentities(Cell(rows.front(), column)))
            scores = false;
        if (scores)
            scoreColumns.push_back(column);
        else if (filled && rows.end() - body >= 2)
            textColumn = true;
    }

    std::vector<std::size_t> taken; // the columns the scores come from
    if ((header || textColumn) && scoreColumns.size() >= 2) {
        std::string names;
        for (std::size_t column : scoreColumns) {
            const std::string name = header ? Cell(rows.front(), column) : std::string();
            names += (names.empty() ? "" : "、") +
                     (name.empty() ? "第 " + std::to_string(column) + " 列" : name);
        }
        throw EConvertError("粘贴的内容有 " + std::to_string(scoreColumns.size()) + " 列成绩：" + names +
                            "；请只复制一列");
    }
    if ((header || textColumn) && scoreColumns.size() == 1) {
        taken = scoreColumns;
    } else {
        for (std::size_t column = 1; column <= columns; ++column)
            taken.push_back(column);
    }

    for (auto row = body; row != rows.end(); ++row)
        for (std::size_t column : taken) {
            const std::string cell = Cell(*row, column);
            if (IsAbsentMark(cell))
                ++reading.absentSkipped;
            else if (!cell.empty())
                reading.scores.push_back({cell, row->line, column});
        }
    for (const PastedCell& cell : reading.scores)
        CheckCell(cell, decimalMark, columns > 1);

    if (header) {
        reading.headerSkipped = true;
        reading.skippedHeader = taken.size() == 1 ? Cell(rows.front(), taken.front()) : std::string();
        if (reading.skippedHeader.empty())
            for (const std::string& cell : rows.front().cells)
                if (!cell.empty()) {
                    reading.skippedHeader = cell;
                    break;
                }
    }
    reading.kind = PasteReading::Kind::Scores;
    return reading;
}

} // namespace tallimer
