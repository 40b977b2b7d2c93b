#pragma once
// The list commands as a window runs them: each changes the sheet (see
// sheet/sheet.h for what each does) and says what became of the list, so
// that whatever mirrors the list (the window's list box, the journal) can
// follow it item by item instead of working it out from sizes.

#include "sheet/sheet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallimer {

struct ListChange {
    enum class Kind : std::uint8_t {
        None,     // the list is as it was
        Added,    // items[index..] are new, at the end
        Removed,  // the item at index is gone
        Replaced, // a different list altogether (a clear, its undo, a restore)
    };
    Kind kind = Kind::None;
    std::size_t index = 0;
    bool operator==(const ListChange&) const = default;
};

ListChange Commit(Sheet& sheet, std::string& entry);
ListChange Paste(Sheet& sheet, const std::vector<PastedCell>& cells);
ListChange TakeBack(Sheet& sheet);
ListChange Delete(Sheet& sheet, std::ptrdiff_t index);
ListChange Clear(Sheet& sheet, const std::function<Answer()>& askSaveFirst, const std::function<bool()>& save);
// A list kept from a window that ended unsaved takes the place of this one,
// with whether part of it had been saved. Its items are not checked first:
// one that is no score throws from the recalculation, with the list
// already replaced.
ListChange Restore(Sheet& sheet, std::vector<std::string> items, bool savedBefore = false);

} // namespace tallimer
