#pragma once
// The score sheet: the list of committed score texts, the fourteen result
// texts computed from it, and the saved mark that the clear command reads.
// The commands here are what the window's handlers do; the window only
// moves text and focus around them.

#include "sheet/statistics.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer {

// One change of the list or of its full mark, kept so that undo can take
// it back (see sheet/session.h).
struct UndoStep {
    enum class Kind : std::uint8_t {
        Typed,    // items[index] was committed from the entry box
        Pasted,   // count items from index were pasted
        Deleted,  // items[0] stood at index
        Cleared,  // items was the list; saved and savedBefore its marks
        FullMark, // fullMark was the full mark before
    };
    Kind kind = Kind::Typed;
    std::size_t index = 0;
    std::size_t count = 0;
    std::vector<std::string> items;
    bool saved = false;
    bool savedBefore = false;
    int fullMark = 0;
};

struct Sheet {
    std::vector<std::string> items; // in entry order, each exactly as committed
    ResultTexts results;            // as shown; only Recalculate writes them
    Figures figures;                // the numbers behind the texts, likewise
    bool dataSaved = false;         // true only while the last save is current
    // Whether a save took this list (or an earlier state of it) into a
    // record file since it was last cleared: its scores are then not all
    // unsaved, however it has changed since.
    bool savedBefore = false;
    char decimalMark = '.';         // from the regional settings
    // What the paper is marked out of: the bands and the pass line follow
    // it (BandRule), and scores above it are asked about before they join.
    int fullMark = BandRule::kDefaultFullMark;
    std::size_t capacity = INT_MAX; // how many items the list accepts

    // What the last clear emptied, and whether it was saved, for as long as
    // the list stays empty: take-back brings it back (one level).
    std::vector<std::string> cleared;
    bool clearedSaved = false;
    bool clearedSavedBefore = false;

    // The changes of this list's session, the newest last, for undo.
    std::vector<UndoStep> undo;
};

// A save of the list went through.
void MarkSaved(Sheet& sheet);

// Recomputes every result text and figure from the list. An empty list
// empties them
// and leaves dataSaved alone; otherwise dataSaved becomes false. On an error
// nothing changes: the texts and the mark keep their values.
void Recalculate(Sheet& sheet);

// The entry filter: what a typed character becomes before the entry box
// sees it. Digits, backspace and Enter pass; "." and the regional mark both
// become the regional mark; anything else becomes 0, which is discarded.
char32_t FilterKey(char32_t key, char decimalMark);

// text without the characters of code 32 or below at either end.
inline std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// An entry, or a line of a score file, that holds nothing but characters of
// code 32 or below: no score at all, so it is passed over.
bool IsBlankItem(std::string_view text);

// Enter in the entry box. A blank entry (IsBlankItem) does nothing and
// returns false. Otherwise the text is converted first: one that is no
// score throws the conversion error and changes nothing, so the list never
// holds an item the results cannot describe. A valid text becomes the last
// item untrimmed, the entry is emptied and the results are recomputed. A
// list that refuses the item throws EOutOfResources and leaves the entry
// as it was.
bool CommitEntry(Sheet& sheet, std::string& entry);

// The cells of a pasted text: lines end at LF or CR LF, cells within a line
// are separated by tabs (a column, a row, or a block of both, as
// spreadsheets and text files give them). Each cell is trimmed of
// characters of code 32 or below; blank cells are passed over.
struct PastedCell {
    std::string text;
    std::size_t line = 0;   // from 1
    std::size_t column = 0; // from 1
};
std::vector<PastedCell> SplitPastedText(std::string_view text);

// A paste of more than one score: every cell is converted first; if one is
// no score, nothing is added and EConvertError names the first bad cell
// ("第 12 行：" and the conversion message; "第 12 行第 3 列：" when the paste
// has more than one column). Otherwise all are added in order with one
// recalculation. Returns how many were added.
std::size_t PasteCells(Sheet& sheet, const std::vector<PastedCell>& cells);

// A score outside 0 to the full mark: most often a typo ("888" for 88),
// which would spoil every figure, so the window asks before adding it.
struct OutOfRangeScore {
    std::string text;     // the cell or entry, trimmed
    std::size_t line = 0; // the paste's line, from 1 (1 for an entry)
    bool below = false;   // below 0; otherwise above the full mark
    bool operator==(const OutOfRangeScore&) const = default;
};

// The cells whose score is below 0 or above fullMark, in order. A cell that
// is no score is not listed: its own error comes when it is added.
std::vector<OutOfRangeScore> ScoresOutOfRange(const std::vector<PastedCell>& cells, int fullMark,
                                              char decimalMark);

// Sets the full mark (a whole number that BandRule::IsValidFullMark takes;
// any other throws EConvertError and changes nothing) and recalculates: the
// figures of a list change with it, so a save of it is out of date.
void SetFullMark(Sheet& sheet, int fullMark);

// Take back the last score; nothing is deleted on an empty list. On an
// empty list right after a clear, the cleared list comes back instead.
void TakeBackLast(Sheet& sheet);

// Delete the item at index; an index the list does not have deletes nothing.
// Both corrections recompute the results either way.
void DeleteItem(Sheet& sheet, std::ptrdiff_t index);

enum class Answer { Yes, No, Cancel };

// The clear command. Unless the last save is current it asks whether to
// save first, and runs save on Yes; save returns false when the user
// cancelled it, which cancels the clear too, and an error from save ends
// the command with the list intact. Cancel (the question closed without
// an answer) is "not now": nothing is cleared. Then the list is emptied (and kept for
// take-back) and the results with it. Returns whether the list was cleared.
bool ClearSheet(Sheet& sheet, const std::function<Answer()>& askSaveFirst,
                const std::function<bool()>& save);

} // namespace tallimer
