/*
 * Runs the sheet.h commands and turns the outcome into a ListChange for whatever mirrors the list.
 * What a command will destroy, such as the old size, the deleted text or the full mark, is read
 * before the call, and an undo step is pushed only once the call has returned, so a throwing
 * command records nothing. Undo applies the newest step in reverse, brings the results up to date,
 * and drops the step last.
 */
#include "sheet/session.h"

namespace tallimer {

ListChange Commit(Sheet& sheet, std::string& entry)
{
    // The old size is the index the new item gets: with 3 items before, the step and the change
    // both say 3.
    const std::size_t before = sheet.items.size();
    if (!CommitEntry(sheet, entry))
        return {};
    sheet.undo.push_back({UndoStep::Kind::Typed, before, 1, {}, false, false, 0});
    return {ListChange::Kind::Added, before};
}

ListChange Paste(Sheet& sheet, const std::vector<PastedCell>& cells)
{
    const std::size_t before = sheet.items.size();
    const std::size_t added = PasteCells(sheet, cells);
    if (added == 0)
        return {};
    sheet.undo.push_back({UndoStep::Kind::Pasted, before, added, {}, false, false, 0});
    return {ListChange::Kind::Added, before};
}

ListChange TakeBack(Sheet& sheet)
{
    // Both tests come before TakeBackLast, which refills or shortens the list and so would change
    // their answers.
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
    std::vector<std::string> deleted;
    // Copied now, because DeleteItem erases the item and undo needs its text.
    if (removes)
        deleted.push_back(sheet.items[static_cast<std::size_t>(index)]);
    DeleteItem(sheet, index);
    if (!removes)
        return {};
    sheet.undo.push_back(
        {UndoStep::Kind::Deleted, static_cast<std::size_t>(index), 1, std::move(deleted), false, false, 0});
    return {ListChange::Kind::Removed, static_cast<std::size_t>(index)};
}

ListChange Clear(Sheet& sheet, const std::function<Answer()>& askSaveFirst, const std::function<bool()>& save)
{
    // An already empty list gets no step: sheet.cleared may then still hold what an earlier clear
    // emptied.
    const bool empties = !sheet.items.empty();
    if (!ClearSheet(sheet, askSaveFirst, save) || !empties)
        return {};
    sheet.undo.push_back(
        {UndoStep::Kind::Cleared, 0, sheet.cleared.size(), sheet.cleared, sheet.clearedSaved, sheet.clearedSavedBefore, 0});
    return {ListChange::Kind::Replaced, 0};
}

ListChange Restore(Sheet& sheet, std::vector<std::string> items, bool savedBefore)
{
    sheet.items = std::move(items);
    sheet.savedBefore = savedBefore;
    sheet.cleared.clear();
    sheet.undo.clear();
    Recalculate(sheet);
    return {ListChange::Kind::Replaced, 0};
}

ListChange ChangeFullMark(Sheet& sheet, int fullMark)
{
    const int before = sheet.fullMark;
    SetFullMark(sheet, fullMark);
    if (sheet.fullMark != before)
        sheet.undo.push_back({UndoStep::Kind::FullMark, 0, 0, {}, false, false, before});
    return {};
}

ListChange Undo(Sheet& sheet, std::optional<UndoStep>* undone)
{
    if (undone)
        undone->reset();
    if (sheet.undo.empty()) {
        if (sheet.items.empty())
            return {};
        // The item is copied into the step before TakeBack removes it, so undone can still report
        // its text.
        UndoStep last{UndoStep::Kind::Typed, sheet.items.size() - 1, 1, {sheet.items.back()}, false, false, 0};
        const ListChange change = TakeBack(sheet);
        if (undone)
            *undone = std::move(last);
        return change;
    }
    UndoStep step = sheet.undo.back();
    ListChange change;
    switch (step.kind) {
    case UndoStep::Kind::Typed:
    case UndoStep::Kind::Pasted: {
        // Everything from the step's index to the end goes: a paste of 2 cells onto 3 items has
        // index 3, and the change reports 2 removed from there. The step keeps the texts for
        // undone.
        const auto from = sheet.items.begin() + static_cast<std::ptrdiff_t>(step.index);
        step.items.assign(from, sheet.items.end());
        sheet.items.erase(from, sheet.items.end());
        Recalculate(sheet);
        change = {ListChange::Kind::Removed, step.index, step.items.size()};
        break;
    }
    case UndoStep::Kind::Deleted:
        sheet.items.insert(sheet.items.begin() + static_cast<std::ptrdiff_t>(step.index), step.items.front());
        Recalculate(sheet);
        change = {ListChange::Kind::Inserted, step.index};
        break;
    case UndoStep::Kind::Cleared:
        sheet.items = step.items;
        Recalculate(sheet);
        // Set after Recalculate, which has just made dataSaved false.
        sheet.dataSaved = step.saved;
        sheet.savedBefore = step.savedBefore;
        change = {ListChange::Kind::Replaced, 0};
        break;
    case UndoStep::Kind::FullMark:
        step.count = static_cast<std::size_t>(sheet.fullMark); // the mark taken back
        SetFullMark(sheet, step.fullMark);
        break;
    }
    // Otherwise a later TakeBack on an emptied list could bring back a cleared list from before
    // this undo.
    sheet.cleared.clear();
    sheet.undo.pop_back();
    if (undone)
        *undone = std::move(step);
    return change;
}

} // namespace tallimer
