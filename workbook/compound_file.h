#pragma once
// The streams of a compound file (the container of .xls workbooks,
// [MS-CFB]): the file's sectors followed through its allocation table, or
// through the mini allocation table for a stream under the cutoff size.
// Every sector number and chain is checked against the file, and every
// chain and the directory's tree against coming back on itself, so that a
// damaged or crafted file gives an error rather than a read out of bounds
// or a loop.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

class CompoundFile {
public:
    // Reads the header, the allocation tables and the directory of the
    // file's bytes, which must outlive the object. Throws WorkbookError
    // (Damaged) for a structure that is not valid.
    explicit CompoundFile(std::string_view file);

    // The bytes of the stream named name (ASCII, without regard to case)
    // that the root storage holds, or nullopt when it holds none. Throws
    // WorkbookError (Damaged).
    std::optional<std::string> Stream(std::string_view name) const;

private:
    struct Entry {
        std::string name; // ASCII, upper case; other characters as '?'
        unsigned type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::size_t size = 0;
    };

    std::string_view Sector(std::uint32_t sector) const;
    void ReadAllocationTable();
    std::string Chain(std::uint32_t start, std::size_t size) const;
    std::string MiniChain(std::uint32_t start, std::size_t size) const;
    Entry EntryAt(std::uint32_t index) const;

    std::string_view file_;
    std::size_t sectorSize_ = 512;
    std::size_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> table_;
    std::vector<std::uint32_t> miniTable_;
    std::string directory_;
    std::string miniStream_;
};

} // namespace tallimer::workbook
