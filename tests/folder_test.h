#pragma once
// A fixture with a scratch folder of its own, removed after each test, and
// the small file helpers the file tests share, and a small disk to fill.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>

namespace tallimer {

// A file's whole content, as bytes.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (std::filesystem::temp_directory_path() / "tallimer-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& name, const std::string& content)
    {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }

    static std::string Read(const std::filesystem::path& path) { return ReadFile(path); }

    std::filesystem::path dir_;
};

// A small tmpfs mounted on a folder of the test, unmounted at the end.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& where, const char* size) : where_(where)
    {
        std::filesystem::create_directory(where_);
        const std::string options = std::string("size=") + size;
        mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        error_ = errno;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string reason() const { return std::strerror(error_); }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
    int error_ = 0;
};

} // namespace tallimer
