#include "sheet/session.h"

namespace tallimer {

ListChange Commit(Sheet& sheet, std::string& entry)
{
    const std::size_t before = sheet.items.size();
    return CommitEntry(sheet, entry) ? ListChange{ListChange::Kind::Added, before} : ListChange{};
}

ListChange Paste(Sheet& sheet, const std::vector<PastedCell>& cells)
{
    const std::size_t before = sheet.items.size();
    return PasteCells(sheet, cells) ? ListChange{ListChange::Kind::Added, before} : ListChange{};
}

ListChange TakeBack(Sheet& sheet)
{
    const bool undoesAClear = sheet.items.empty() && !sheet.cleared.empty();
    const bool removes = !sheet.items.empty();
    const std::size_t last = removes ? sheet.items.size() - 1 : 0;
    TakeBackLast(sheet);
    if (undoesAClear)
        return {ListChange::Kind::Replaced, 0};
    return removes ? ListChange{ListChange::Kind::Removed, last} : ListChange{};
}

ListChange Delete(Sheet& sheet, std::ptrdiff_t index)
{
    const bool removes = index >= 0 && static_cast<std::size_t>(index) < sheet.items.size();
    DeleteItem(sheet, index);
    return removes ? ListChange{ListChange::Kind::Removed, static_cast<std::size_t>(index)} : ListChange{};
}

ListChange Clear(Sheet& sheet, const std::function<Answer()>& askSaveFirst, const std::function<bool()>& save)
{
    const bool empties = !sheet.items.empty();
    return ClearSheet(sheet, askSaveFirst, save) && empties ? ListChange{ListChange::Kind::Replaced, 0}
                                                            : ListChange{};
}

ListChange Restore(Sheet& sheet, std::vector<std::string> items, bool savedBefore)
{
    sheet.items = std::move(items);
    sheet.savedBefore = savedBefore;
    sheet.cleared.clear();
    Recalculate(sheet);
    return {ListChange::Kind::Replaced, 0};
}

} // namespace tallimer
