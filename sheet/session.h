#pragma once
// The list commands as a window runs them: each changes the sheet (see
// sheet/sheet.h for what each does) and says what became of the list, so
// that whatever mirrors the list (the window's list box, the journal) can
// follow it item by item instead of working it out from sizes.

#include "sheet/sheet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallimer {

struct ListChange {
    enum class Kind : std::uint8_t {
        None,     // the list is as it was
        Added,    // items[index..] are new, at the end
        Removed,  // the item at index is gone
        Replaced, // a different list altogether (a clear, its undo, a restore)
        Inserted, // the item at index is new, in the middle (a deletion undone)
    };
    Kind kind = Kind::None;
    std::size_t index = 0;
    std::size_t count = 1; // Removed: how many from index (a paste undone)
    bool operator==(const ListChange&) const = default;
};

// Each command that changes the list (or the full mark) keeps the change
// in sheet.undo, for Undo; a restore starts a new history.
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
// SetFullMark, kept for undo.
ListChange ChangeFullMark(Sheet& sheet, int fullMark);

// Takes back the newest change of sheet.undo, whatever it was: a typed
// score or a whole paste leaves the list, a deleted score returns to its
// place, a cleared list comes back with its saved marks, a full mark goes
// back to the one before. Repeated, it goes further back. With no change
// kept (at start, or after a restore) the last score is taken back, as
// TakeBack does. undone (when given) receives the change taken back;
// nothing taken back leaves it empty.
ListChange Undo(Sheet& sheet, std::optional<UndoStep>* undone = nullptr);

} // namespace tallimer
