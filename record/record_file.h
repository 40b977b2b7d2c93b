#pragma once
// The record file on disk. A save never truncates the file in place: the
// new content goes to a fresh file in the same folder, reaches the disk,
// and only then replaces the old one, so a full disk, a crash or a power
// cut leaves either the old file or the new one, never a torn one.

#include <optional>
#include <string>
#include <string_view>

namespace tallimer {

// Writes content as the whole of the file at path (a full path, used as it
// stands in messages). Throws EFCreateError "Cannot create file "path".
// reason" when the file cannot be created or replaced, EWriteError
// "Stream write error" when the content cannot be written in full; either
// way the file at path is as it was and no stray file is left.
void WriteRecordFile(const std::string& path, std::string_view content);

// The bytes of the file at path, or nothing when there is no such file.
// Throws EFCreateError (as a save of that path would) when it exists but
// cannot be read, or is not a regular file.
std::optional<std::string> ReadExistingFile(const std::string& path);

// The system's description of errno value, without trailing blanks, line
// breaks and full stops.
std::string SystemReason(int error);

} // namespace tallimer
