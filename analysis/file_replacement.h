#pragma once
// A file made whole beside its destination and then put in its place in
// one step (a rename within the folder), so that the destination holds
// either what it held before or the whole new file, never a part of it,
// whatever stops the writing: a full disk, an error, a kill.

#include <string>

namespace tallimer::analysis {

class FileReplacement {
public:
    // Creates an empty file of a name of its own in the destination's
    // folder, with the permissions a new file gets there. Throws
    // SystemError when it cannot.
    explicit FileReplacement(std::string destination);
    // Removes the file unless it was put in place.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where to write the new content; anything that writes files by name
    // may open it again.
    const std::string& temporaryPath() const { return temporary_; }

    // Puts the file in the destination's place once its content is on the
    // disk. Throws SystemError when the content cannot be made durable or
    // the rename fails; the destination is untouched then.
    void Commit();

private:
    std::string destination_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace tallimer::analysis
