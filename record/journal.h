#pragma once
// The journal of an unsaved sheet: what a window holds that no record file
// holds yet, kept on disk as it changes, so that a crash, a kill or a power
// cut loses nothing typed.
//
// Each window keeps a journal file of its own in a folder shared by all
// windows, and holds a lock on it for as long as it runs. The file is an
// append-only log of the sheet's changes (one line each, synced to disk),
// so a change costs one short write however long the list is, and a crash
// in the middle of a write leaves every earlier line readable (a last line
// without its end is ignored). A journal whose lock can be taken belongs to
// a window that is no longer running: the next window offers to restore it.

#include "sheet/session.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tallimer {

// What a journal restores: the list, the unit name, whether part of the
// list had been saved before it changed again (Sheet::savedBefore), the
// full mark its figures were taken at, and when it was typed when that is
// not the file's last change (a restored list, written again at its
// restore): seconds since the epoch, 0 when the file's time tells.
struct JournalSheet {
    std::vector<std::string> items;
    std::string unit;
    bool savedBefore = false;
    int fullMark = 100;
    std::int64_t typedAt = 0;
    bool operator==(const JournalSheet&) const = default;
};

// Reads a journal's lines back into the sheet they describe.
JournalSheet ReplayJournal(const std::string& text);

// Whether text is a journal this version reads: its header, or the start
// of it (a window killed before its header was whole left nothing more).
bool IsReadableJournal(const std::string& text);

class Journal {
public:
    // Creates this window's journal in folder (made if missing) and locks
    // it. Throws EFCreateError with the system's reason when it cannot.
    explicit Journal(const std::filesystem::path& folder);
    // A journal that holds nothing unsaved is removed; one that does stays
    // for the next start.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The changes, each written and synced before it returns. Throws
    // EWriteError with the system's reason when the disk refuses.
    void Added(const std::vector<std::string>& items, std::size_t from); // items[from..] were appended
    void Removed(std::size_t index);
    void UnitChanged(const std::string& unit);
    void FullMarkChanged(int fullMark);
    // The sheet as it now stands was typed at typedAt (seconds since the
    // epoch), not now: a restored list, which the restore wrote again.
    // Any later change is typed now, and the file's time tells it again.
    void TypedAt(std::int64_t typedAt);
    // Brings the journal level with the sheet after a list command's change,
    // or (with ListChange::None and unitChanged) a new unit name, and with
    // the sheet's full mark whenever it differs from the journal's: a sheet
    // with nothing unsaved retires the journal, one that must catch up is
    // written whole, any other gets just the change.
    void Follow(const Sheet& sheet, const std::string& unit, const ListChange& change, bool unitChanged = false);

    // A change the disk refused is taken back whole (the file is cut back
    // to where it stood), so the journal never holds half a line; it then
    // lags behind the sheet until the next Snapshot catches it up.
    //
    // Nothing is unsaved any more (a save, or a clear): the journal is
    // emptied, and the next change writes the whole sheet again through
    // Snapshot.
    void Retire();
    bool retired() const { return retired_; }
    // The next change must be written as a Snapshot: after Retire, or after
    // a change the disk refused.
    bool needsSnapshot() const { return retired_ || behind_; }
    // The whole sheet, after Retire, a refused change or a restore.
    void Snapshot(const JournalSheet& sheet);

    // A journal left by a window that is no longer running, with the sheet
    // it holds; it stays locked (so no other window offers it too) until
    // Discard or the object's end.
    class Orphan {
    public:
        // typedAt: when its scores were typed, in seconds since the epoch.
        Orphan(std::filesystem::path path, int fd, JournalSheet sheet, std::int64_t typedAt = 0);
        ~Orphan();
        Orphan(Orphan&& other) noexcept;
        Orphan& operator=(Orphan&&) = delete;
        const JournalSheet& sheet() const { return sheet_; }
        // When its scores were typed: the time the journal keeps of a
        // restored list, else its window's last change to the file (never
        // the time of a restore that typed nothing since).
        std::int64_t typedAt() const { return typedAt_; }
        // Removes the file: its sheet has been restored or refused.
        void Discard();
        // Leaves the file for a later start, unlocked and unchanged.
        void Keep();

    private:
        std::filesystem::path path_;
        int fd_ = -1;
        JournalSheet sheet_;
        std::int64_t typedAt_ = 0;
    };

    // The newest journal in folder (by when its scores were typed) of a
    // window no longer running that holds scores. Orphans without scores are removed on the way. Only the
    // user's own journals are read. One this version cannot read (another
    // format, or beyond the limits below) is renamed to a name never
    // offered, and its new path added to setAside, so that nothing typed
    // is deleted unseen. The other orphans with scores stay for later
    // starts, one a start; others (when given) says how many they are.
    static std::optional<Orphan> FindOrphan(const std::filesystem::path& folder,
                                            std::vector<std::filesystem::path>* setAside = nullptr,
                                            std::size_t* others = nullptr);

    // No window writes journals of this size: one beyond them is damaged
    // or was not written by us, and reading it could take the start-up's
    // time or memory.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{64} << 20;
    static constexpr std::size_t kMaxItems = 1'000'000;

private:
    void Append(const std::string& lines);

    std::filesystem::path path_;
    int fd_ = -1;
    bool retired_ = true; // nothing written since the start or the last save
    bool behind_ = false; // a change was refused since the last Snapshot
    int fullMark_ = 100;  // as a replay of the file would give it
};

} // namespace tallimer
