#pragma once
// A workbook file mapped into memory, read-only: its bytes without a copy
// on the heap, for the readers that take a file whole (a compound file's
// sectors) or only its first bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimer::workbook {

class MappedFile {
public:
    // Throws WorkbookError (Unreadable) with the system's reason for a file
    // that cannot be read, a folder among them.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace tallimer::workbook
