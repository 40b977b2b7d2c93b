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

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tallimer {

// What a journal restores: the list and the unit name.
struct JournalSheet {
    std::vector<std::string> items;
    std::string unit;
    bool operator==(const JournalSheet&) const = default;
};

// Reads a journal's lines back into the sheet they describe.
JournalSheet ReplayJournal(const std::string& text);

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
    // Nothing is unsaved any more (a save, or a clear): the journal is
    // emptied, and the next change writes the whole sheet again through
    // Snapshot.
    void Retire();
    bool retired() const { return retired_; }
    // The whole sheet, after Retire or a restore.
    void Snapshot(const JournalSheet& sheet);

    // A journal left by a window that is no longer running, with the sheet
    // it holds; it stays locked (so no other window offers it too) until
    // Discard or the object's end.
    class Orphan {
    public:
        Orphan(std::filesystem::path path, int fd, JournalSheet sheet);
        ~Orphan();
        Orphan(Orphan&& other) noexcept;
        Orphan& operator=(Orphan&&) = delete;
        const JournalSheet& sheet() const { return sheet_; }
        // Removes the file: its sheet has been restored or refused.
        void Discard();

    private:
        std::filesystem::path path_;
        int fd_ = -1;
        JournalSheet sheet_;
    };

    // The newest journal in folder of a window no longer running that holds
    // scores. Orphans without scores are removed on the way.
    static std::optional<Orphan> FindOrphan(const std::filesystem::path& folder);

private:
    void Append(const std::string& lines);

    std::filesystem::path path_;
    int fd_ = -1;
    bool retired_ = true; // nothing written since the start or the last save
};

} // namespace tallimer
