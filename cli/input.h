#pragma once
// The report tool's input: score files mapped into memory (or, for a pipe,
// read into one buffer), walked line by line without copying a line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <deque>
#include <string_view>

namespace tallimer::cli {

class InputFile {
public:
    // "-" is standard input. Throws InputError when the file cannot be read.
    explicit InputFile(std::string name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const { return name_; }
    std::string_view bytes() const { return {data_, size_}; }

private:
    std::string name_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string buffer_;
};

struct InputError {
    std::string name;
    std::string reason;
};

// Where the item being read stands, for messages.
struct Position {
    const InputFile* file = nullptr;
    std::uint64_t line = 0;
};

// The items of all files in order: every line without its LF or CR LF end,
// except lines that are blank once characters of code 32 or below are
// trimmed from both ends.
class ScoreLines {
public:
    explicit ScoreLines(const std::deque<InputFile>& files) : files_(files) {}

    template <class Visit>
    void operator()(Visit&& visit)
    {
        for (const InputFile& file : files_) {
            position_.file = &file;
            position_.line = 0;
            std::string_view rest = file.bytes();
            while (!rest.empty()) {
                ++position_.line;
                const std::size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                if (!IsBlank(line))
                    visit(line);
            }
        }
    }

    const Position& position() const { return position_; }

private:
    static bool IsBlank(std::string_view line)
    {
        for (char c : line)
            if (static_cast<unsigned char>(c) > 32)
                return false;
        return true;
    }

    const std::deque<InputFile>& files_;
    Position position_;
};

} // namespace tallimer::cli
