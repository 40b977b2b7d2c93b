#pragma once
// The kernel's rule for links in shared folders, set for a test's scope.

#include "tests/folder_test.h"

#include <fstream>
#include <string>

namespace tallimer {

// Sets fs.protected_symlinks for the scope and puts the old value back.
class ProtectedSymlinks {
public:
    explicit ProtectedSymlinks(const std::string& value) : saved_(ReadFile(kPath))
    {
        std::ofstream(kPath) << value << '\n';
        set_ = ReadFile(kPath) == value + '\n';
    }
    ~ProtectedSymlinks()
    {
        if (!saved_.empty())
            std::ofstream(kPath) << saved_;
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
    bool set() const { return set_; }

private:
    static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
    std::string saved_;
    bool set_ = false;
};

} // namespace tallimer
