/*
 * Keeps the score list and the figures computed from it in step. The commands that change the
 * items or the full mark end in Recalculate, which derives the texts anew from the item strings
 * and marks a non-empty list unsaved. New scores are converted before they join, so a bad one
 * throws while the list is still unchanged. The clear command moves the list into sheet.cleared
 * with its saved marks, where take-back finds it until a commit or paste drops it.
 */
#include "sheet/sheet.h"

#include "base/errors.h"

#include <algorithm>
#include <new>

namespace tallimer {

void Recalculate(Sheet& sheet)
{
    if (sheet.items.empty()) {
        sheet.results = ResultTexts{};
        sheet.figures = Figures{};
        return;
    }
    const BandRule rule(sheet.fullMark);
    const Figures figures = ComputeFigures(
        [&](auto&& take) {
            for (const std::string& item : sheet.items)
                take(ScoreOf(item, sheet.decimalMark));
        },
        rule);
    // Figures and texts are built in locals first, so a throw from either leaves the sheet and its
    // saved mark as they were.
    ResultTexts texts = FormatFigures(figures, sheet.decimalMark);
    sheet.dataSaved = false;
    sheet.results = std::move(texts);
    sheet.figures = figures;
}

char32_t FilterKey(char32_t key, char decimalMark)
{
    // With a comma as the mark, both '.' and ',' come out as ','. The cast through unsigned char
    // keeps a mark above 127 from sign-extending into a huge code.
    if (key == U'.' || key == static_cast<char32_t>(static_cast<unsigned char>(decimalMark)))
        return static_cast<char32_t>(static_cast<unsigned char>(decimalMark));
    if (key == 8 || key == 13 || (key >= U'0' && key <= U'9'))
        return key;
    return 0;
}

bool IsBlankItem(std::string_view text)
{
    return TrimBlanks(text).empty();
}

namespace {

// Throws the error the statistics would throw for text, before it joins the
// list.
void CheckScore(std::string_view text, char decimalMark)
{
    (void)ScoreOf(text, decimalMark);
}

// Takes its own copy of the text, so a refusal leaves the caller's entry intact.
void Append(Sheet& sheet, std::string text)
{
    if (sheet.items.size() >= sheet.capacity)
        throw EOutOfResources("Unable to insert a line");
    try {
        sheet.items.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Unable to insert a line");
    }
}

} // namespace

bool CommitEntry(Sheet& sheet, std::string& entry)
{
    if (IsBlankItem(entry))
        return false;
    CheckScore(entry, sheet.decimalMark);
    Append(sheet, entry);
    sheet.cleared.clear();
    entry.clear();
    Recalculate(sheet);
    return true;
}

std::vector<PastedCell> SplitPastedText(std::string_view text)
{
    std::vector<PastedCell> cells;
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t lf = text.find('\n');
        // Without an LF, lf is npos and the row is all that remains. A CR before the LF stays in
        // the row's last cell until TrimBlanks removes it.
        std::string_view row = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        std::size_t column = 0;
        for (;;) {
            // Blank cells still count as columns: "85\t\t90" gives 85 in column 1 and 90 in column
            // 3.
            ++column;
            const std::size_t tab = row.find('\t');
            const std::string_view cell = TrimBlanks(row.substr(0, tab));
            if (!cell.empty())
                cells.push_back({std::string(cell), line, column});
            if (tab == std::string_view::npos)
                break;
            row.remove_prefix(tab + 1);
        }
    }
    return cells;
}

std::size_t PasteCells(Sheet& sheet, const std::vector<PastedCell>& cells)
{
    bool columns = false;
    for (const PastedCell& cell : cells)
        columns = columns || cell.column > 1;
    for (const PastedCell& cell : cells) {
        try {
            CheckScore(cell.text, sheet.decimalMark);
        } catch (const Error& e) {
            std::string where = "第 " + std::to_string(cell.line) + " 行";
            if (columns)
                where += "第 " + std::to_string(cell.column) + " 列";
            throw EConvertError(where + "：" + e.what());
        }
    }
    if (cells.empty())
        return 0;
    // The min keeps the unsigned subtraction from wrapping when the list already exceeds its
    // capacity: 5 items against a capacity of 3 leave room for 0.
    if (sheet.capacity - std::min(sheet.capacity, sheet.items.size()) < cells.size())
        throw EOutOfResources("Unable to insert a line");
    const std::size_t before = sheet.items.size();
    try {
        sheet.items.reserve(before + cells.size());
        for (const PastedCell& cell : cells)
            sheet.items.push_back(cell.text);
    } catch (const std::bad_alloc&) {
        // Drops whatever cells had joined before memory ran out, so the paste adds all or none.
        sheet.items.resize(before);
        throw EOutOfResources("Unable to insert a line");
    }
    sheet.cleared.clear();
    Recalculate(sheet);
    return cells.size();
}

std::vector<OutOfRangeScore> ScoresOutOfRange(const std::vector<PastedCell>& cells, int fullMark,
                                              char decimalMark)
{
    std::vector<OutOfRangeScore> found;
    for (const PastedCell& cell : cells) {
        double score = 0;
        try {
            score = ScoreOf(cell.text, decimalMark);
        } catch (const Error&) {
            continue;
        }
        if (score < 0 || score > fullMark)
            found.push_back({std::string(TrimBlanks(cell.text)), cell.line, score < 0});
    }
    return found;
}

void SetFullMark(Sheet& sheet, int fullMark)
{
    if (!BandRule::IsValidFullMark(fullMark))
        throw EConvertError("满分应为 " + std::to_string(BandRule::kMinFullMark) + " 到 " +
                          std::to_string(BandRule::kMaxFullMark) + " 之间的整数");
    if (sheet.fullMark == fullMark)
        return;
    const int before = sheet.fullMark;
    // Recalculate builds its bands from sheet.fullMark, so the new mark goes in first and is put
    // back if the recalculation throws.
    sheet.fullMark = fullMark;
    try {
        Recalculate(sheet);
    } catch (...) {
        sheet.fullMark = before;
        throw;
    }
}

void MarkSaved(Sheet& sheet)
{
    sheet.dataSaved = true;
    sheet.savedBefore = !sheet.items.empty();
}

void TakeBackLast(Sheet& sheet)
{
    if (sheet.items.empty() && !sheet.cleared.empty()) {
        sheet.items = std::move(sheet.cleared);
        sheet.cleared.clear();
        Recalculate(sheet);
        // These follow Recalculate, which would reset dataSaved to false.
        sheet.dataSaved = sheet.clearedSaved;
        sheet.savedBefore = sheet.clearedSavedBefore;
        return;
    }
    // On an empty list this passes -1, which DeleteItem treats as no item.
    DeleteItem(sheet, static_cast<std::ptrdiff_t>(sheet.items.size()) - 1);
}

void DeleteItem(Sheet& sheet, std::ptrdiff_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < sheet.items.size())
        sheet.items.erase(sheet.items.begin() + index);
    Recalculate(sheet);
}

bool ClearSheet(Sheet& sheet, const std::function<Answer()>& askSaveFirst,
                const std::function<bool()>& save)
{
    if (!sheet.dataSaved) {
        const Answer answer = askSaveFirst();
        if (answer == Answer::Cancel || (answer == Answer::Yes && !save()))
            return false;
    }
    // Clearing an already empty list keeps the earlier cleared one, so take-back still works after
    // a second clear.
    if (!sheet.items.empty()) {
        sheet.cleared = std::move(sheet.items);
        sheet.clearedSaved = sheet.dataSaved;
        sheet.clearedSavedBefore = sheet.savedBefore;
        sheet.items.clear();
    }
    sheet.savedBefore = false;
    Recalculate(sheet);
    return true;
}

} // namespace tallimer
