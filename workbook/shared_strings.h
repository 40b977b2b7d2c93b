#pragma once
// An .xlsx workbook's shared strings: the texts its cells name by number.
// Kept as one block of text and where each ends, 4 bytes a string above
// the text itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

class ZipArchive;

class SharedStrings {
public:
    // Reads the part; an empty name gives no strings. Throws WorkbookError.
    void Read(const ZipArchive& archive, const std::string& part);

    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::uint32_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(start, ends_[i] - start);
    }

    // For the reader: appends one string (throws past kTextLimit or
    // kMaxSharedStrings).
    void Add(std::string_view text);
    void Reserve(std::size_t count);

private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

} // namespace tallimer::workbook
