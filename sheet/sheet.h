#pragma once
// The score sheet: the list of committed score texts, the fourteen result
// texts computed from it, and the saved mark that the clear command reads.
// The commands here are what the window's handlers do; the window only
// moves text and focus around them.

#include "sheet/statistics.h"

#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer {

struct Sheet {
    std::vector<std::string> items; // in entry order, each exactly as committed
    ResultTexts results;            // as shown; only Recalculate writes them
    bool dataSaved = false;         // true only while the last save is current
    char decimalMark = '.';         // from the regional settings
    std::size_t capacity = INT_MAX; // how many items the list accepts
};

// Recomputes every result text from the list. An empty list empties them
// and leaves dataSaved alone; otherwise dataSaved becomes false. On an error
// nothing changes: the texts and the mark keep their values.
void Recalculate(Sheet& sheet);

// The entry filter: what a typed character becomes before the entry box
// sees it. Digits, backspace and Enter pass; "." and the regional mark both
// become the regional mark; anything else becomes 0, which is discarded.
char32_t FilterKey(char32_t key, char decimalMark);

// An entry, or a line of a score file, that holds nothing but characters of
// code 32 or below: no score at all, so it is passed over.
bool IsBlankItem(std::string_view text);

// Enter in the entry box. A blank entry (IsBlankItem) does nothing and
// returns false.
// Otherwise the untrimmed text becomes the last item, the entry is emptied
// and the results are recomputed (an invalid text stays in the list and
// the conversion error propagates). A list that refuses the item throws
// EOutOfResources and leaves the entry as it was.
bool CommitEntry(Sheet& sheet, std::string& entry);

// Take back the last score; nothing is deleted on an empty list.
void TakeBackLast(Sheet& sheet);

// Delete the item at index; an index the list does not have deletes nothing.
// Both corrections recompute the results either way.
void DeleteItem(Sheet& sheet, std::ptrdiff_t index);

enum class Answer { Yes, No, Cancel };

// The clear command. Unless the last save is current it asks whether to
// save first, and runs save on Yes; an error from save ends the command
// with the list intact. Then the list is emptied and the results with it.
void ClearSheet(Sheet& sheet, const std::function<Answer()>& askSaveFirst,
                const std::function<void()>& save);

} // namespace tallimer
