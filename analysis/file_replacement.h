#pragma once
// A file made whole beside its destination and then put in its place in
// one step, so that the destination holds either what it held before or
// the whole new file, never a part of it, whatever stops the writing: a
// full disk, an error, a kill. The new file is made without a name where
// the file system allows (O_TMPFILE), so that a run killed while writing
// leaves nothing behind; it gets its name only when it is whole.
//
// A destination that is a link is written through: the file at the link's
// end is replaced and the link stays a link, as a user who put a link
// there meant the file it names. An existing file keeps its owner, group
// and permissions where the system lets us give them to the new one (a
// user who is not root cannot give a file away). Anything but a file at
// the destination (a folder, a device, a FIFO) is refused, never replaced.
// "-" is standard output: the whole file is copied there at the end.

#include <string>

namespace tallimer::analysis {

class FileReplacement {
public:
    // Creates the new, empty file, with the permissions a new file gets in
    // the destination's folder. Throws SystemError when it cannot, or when
    // the destination is no file (EISDIR for a folder, EINVAL for the
    // rest).
    explicit FileReplacement(std::string destination);
    // Removes the file unless it was put in place.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where to write the new content; anything that writes files by name
    // may open it again.
    const std::string& temporaryPath() const { return temporary_; }
    // The folder the new file is made in: a writer's own scratch files go
    // there, onto the disk the user chose.
    const std::string& folder() const { return folder_; }

    // Puts the file in the destination's place once its content is on the
    // disk. Throws SystemError when the content cannot be made durable, the
    // destination has become something other than a file, or the rename
    // fails; the destination is untouched then.
    void Commit();

private:
    void MakeNamed();
    void CopyToOutput();
    void KeepOwnerAndMode();
    void PutInPlace();

    std::string target_; // the destination, its last name's links followed
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
    bool unnamed_ = false;  // made by O_TMPFILE: no name to remove
    bool toOutput_ = false; // "-": standard output
    bool committed_ = false;
};

} // namespace tallimer::analysis
