#pragma once
// The record file on disk: a log that every writer (each window, each run of
// the report tool) only ever extends at its end, under an exclusive lock.
// Nothing already in the file is rewritten, so writers never erase each
// other's blocks, and the file keeps its inode, owner, mode and links.

#include "base/errors.h"

#include <string>
#include <string_view>

namespace tallimer {

// The record file's write error, with the system's reason kept for a
// caller that has room to say it (the window shows only the message).
class RecordWriteError : public EWriteError {
public:
    explicit RecordWriteError(int error) : EWriteError("Stream write error"), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

enum class AppendOutcome {
    Appended, // the file existed; `appended` now stands at its end
    Created,  // there was no such file; it now holds `ifCreated`
};

// Appends `appended` to the regular file at path (a full path, used as it
// stands in messages), or creates it, with mode 0666 less the umask, holding
// `ifCreated`. A link is followed, by the kernel, unless it stands in a
// folder anyone may write to but only owners may delete from (such as the
// system's temp folder) and belongs neither to us nor to the folder's
// owner: that one is refused, as "Permission denied", whatever the
// system's fs.protected_symlinks says; so is a path that goes through such
// a link as one of its folders. A file that does not end in a line
// break gets CR LF first, so a line of another writer is never joined to
// ours. The bytes reach the disk before the lock is released, and a save
// killed part-way is undone by the next one (record/append_intent.h).
//
// Throws EFCreateError "Cannot create file "path". reason" when the file
// cannot be opened for writing or is not a regular file, and
// RecordWriteError "Stream write error" when the bytes cannot be written in full or synced;
// either way the file is left byte for byte as it was.
AppendOutcome AppendToRecordFile(const std::string& path, std::string_view appended,
                                 std::string_view ifCreated);

// Throws EFCreateError "Cannot create file "path". reason".
[[noreturn]] void CannotCreate(const std::string& path, int error);

} // namespace tallimer
