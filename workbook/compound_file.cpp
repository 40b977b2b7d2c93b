/*
 * Opens a compound file and hands out its top-level streams by name, each joined from sectors
 * scattered through the file. The constructor builds what Stream needs in a fixed order: the
 * header's fields, the allocation table that Chain follows, the directory that EntryAt reads, then
 * the root entry's small-sector stream and its table. Stream walks the directory and picks Chain
 * or MiniChain by the stream's size. Damage found on the way is thrown as a WorkbookError, while a
 * name that is not there gives nullopt.
 */
#include "workbook/compound_file.h"

#include "workbook/little_endian.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tallimer::workbook {
namespace {

constexpr std::uint32_t kEndOfChain = 0xfffffffe;
constexpr std::uint32_t kNoStream = 0xffffffff;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMiniSector = 64;
constexpr unsigned kHeaderDifatEntries = 109;

WorkbookError Broken(const char* why) { return Damaged("the workbook", why); }

std::uint16_t U16(std::string_view bytes, std::size_t at)
{
    return LittleEndian16(bytes, at, "its container is shorter than its fields");
}

std::uint32_t U32(std::string_view bytes, std::size_t at)
{
    return LittleEndian32(bytes, at, "its container is shorter than its fields");
}

} // namespace

CompoundFile::CompoundFile(std::string_view file) : file_(file)
{
    // The size goes first: the header fields read from here on all lie within these 512 bytes.
    if (file_.size() < kHeaderSize || U16(file_, 28) != 0xfffe)
        throw Broken("its container's header is not valid");
    const unsigned shift = U16(file_, 30);
    if (shift != 9 && shift != 12)
        throw Broken("its container's sector size is not valid");
    sectorSize_ = std::size_t{1} << shift;
    // Only whole sectors: a file cut inside its last one is cut short.
    sectorCount_ = (file_.size() - kHeaderSize) / sectorSize_;
    miniCutoff_ = U32(file_, 56);
    ReadAllocationTable();
    directory_ = Chain(U32(file_, 48), std::string::npos);
    // Entry 0 is the root storage. Its start and size describe the stream that holds the small
    // sectors, which goes through Chain whatever its size, since MiniChain itself reads from it.
    const Entry root = EntryAt(0);
    miniStream_ = Chain(root.start, root.size);
    const std::string miniTable = Chain(U32(file_, 60), std::string::npos);
    miniTable_.reserve(miniTable.size() / 4);
    for (std::size_t at = 0; at + 4 <= miniTable.size(); at += 4)
        miniTable_.push_back(U32(miniTable, at));
}

std::optional<std::string> CompoundFile::Stream(std::string_view name) const
{
    // The root storage's children are a tree of siblings. An empty link
    // leads nowhere and is no step of a loop: Excel 5.0 and 95 leave one
    // on every entry without siblings.
    std::vector<bool> visited(directory_.size() / kEntrySize);
    // Both siblings of an entry are followed, whatever its name, so the search does not depend on
    // the tree being sorted. Child links below the root's are not followed, so a stream inside
    // another storage is not found.
    std::vector<std::uint32_t> pending = {EntryAt(0).child};
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at == kNoStream)
            continue;
        // EntryAt comes before visited[at] because it refuses an index past the directory, which
        // has as many entries as visited.
        const Entry entry = EntryAt(at);
        if (visited[at])
            throw Broken("its container's directory loops");
        visited[at] = true;
        // Type 2 is a stream. EntryAt has already put the entry's name in upper case, so only the
        // wanted name is folded here. The sizes are compared first because std::equal takes its
        // length from name alone.
        if (entry.type == 2 && entry.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), entry.name.begin(),
                       [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; }))
            return entry.size < miniCutoff_ ? MiniChain(entry.start, entry.size) : Chain(entry.start, entry.size);
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return std::nullopt;
}

std::string_view CompoundFile::Sector(std::uint32_t sector) const
{
    // Only whole sectors are counted, so the piece returned is always sectorSize_ bytes long.
    if (sector >= sectorCount_)
        throw Broken("its container names a sector past its end");
    const std::size_t at = kHeaderSize + std::size_t{sector} * sectorSize_;
    return file_.substr(at, sectorSize_);
}

// The allocation table, from the sectors the header's list (and the list's
// own sectors after it) names.
void CompoundFile::ReadAllocationTable()
{
    const std::uint32_t tableSectors = U32(file_, 44);
    if (tableSectors > sectorCount_)
        throw Broken("its container's allocation table is larger than the file");
    std::vector<std::uint32_t> sectors;
    // The last of the 109 entries sits at 76 + 4 * 108 = 508, the header's final four bytes.
    for (unsigned i = 0; i < kHeaderDifatEntries && sectors.size() < tableSectors; ++i)
        sectors.push_back(U32(file_, 76 + 4 * i));
    std::uint32_t next = U32(file_, 68);
    for (std::size_t hops = 0; sectors.size() < tableSectors; ++hops) {
        if (hops > sectorCount_)
            throw Broken("its container's allocation list loops");
        const std::string_view list = Sector(next);
        // The last four bytes of a list sector are the number of the next one, not an entry, hence
        // the strict comparison: a 512-byte sector gives 127 entries. A table of 300 sectors takes
        // 109 from the header, 127 from the first list sector and 64 from the second.
        for (std::size_t at = 0; at + 4 < list.size() && sectors.size() < tableSectors; at += 4)
            sectors.push_back(U32(list, at));
        next = U32(list, list.size() - 4);
    }
    table_.reserve(sectors.size() * (sectorSize_ / 4));
    for (const std::uint32_t sector : sectors) {
        const std::string_view table = Sector(sector);
        // Entries are joined in the list's order, so that table_[n] is the sector that follows
        // sector n.
        for (std::size_t at = 0; at < table.size(); at += 4)
            table_.push_back(U32(table, at));
    }
}

// The sectors of a chain, joined and cut to size (npos: the whole chain).
std::string CompoundFile::Chain(std::uint32_t start, std::size_t size) const
{
    std::string bytes;
    // Its size is checked against the file's: room made once.
    if (size != std::string::npos)
        bytes.reserve(size);
    // A chain that comes back to a sector of its own would give that
    // sector's bytes again as the stream's next part, however short the
    // stream.
    std::vector<bool> visited(table_.size());
    for (std::uint32_t sector = start; sector != kEndOfChain;) {
        // Special marks other than the end of a chain are larger than the table and stop here too.
        // Sector checks against the file as well, since the table may have more entries than the
        // file has sectors.
        if (sector >= table_.size())
            throw Broken("its container has a chain of sectors that is not valid");
        if (visited[sector])
            throw Broken("its container has a chain of sectors that loops");
        visited[sector] = true;
        bytes.append(Sector(sector));
        // With a size given, the link after the last sector needed is not followed. A stream of
        // 1000 bytes in 512-byte sectors stops at 1024 and is cut to 1000 below.
        if (size != std::string::npos && bytes.size() >= size)
            break;
        sector = table_[sector];
    }
    if (size != std::string::npos) {
        if (bytes.size() < size)
            throw Broken("its container has a stream longer than its sectors");
        bytes.resize(size);
    }
    return bytes;
}

std::string CompoundFile::MiniChain(std::uint32_t start, std::size_t size) const
{
    std::string bytes;
    std::vector<bool> visited(miniTable_.size());
    // The size ends this loop, not the end mark: an empty stream reads nothing, whatever its
    // start, and an end mark met too early is past miniTable_ and counts as damage.
    for (std::uint32_t sector = start; bytes.size() < size;) {
        // The whole small sector has to lie inside miniStream_: sector 3 needs at least 256 bytes
        // there.
        if (sector >= miniTable_.size() || (std::size_t{sector} + 1) * kMiniSector > miniStream_.size())
            throw Broken("its container has a chain of small sectors that is not valid");
        if (visited[sector])
            throw Broken("its container has a chain of small sectors that loops");
        visited[sector] = true;
        bytes.append(miniStream_, std::size_t{sector} * kMiniSector, kMiniSector);
        sector = miniTable_[sector];
    }
    bytes.resize(size);
    return bytes;
}

CompoundFile::Entry CompoundFile::EntryAt(std::uint32_t index) const
{
    if (std::size_t{index} >= directory_.size() / kEntrySize)
        throw Broken("its container's directory names an entry past its end");
    const std::string_view raw = std::string_view(directory_).substr(std::size_t{index} * kEntrySize, kEntrySize);
    Entry entry;
    // The name's field is 64 bytes, so a larger stated length is held to it and cannot run into
    // the fields behind.
    const std::size_t nameBytes = std::min<std::size_t>(U16(raw, 64), 64);
    for (std::size_t at = 0; at + 2 <= nameBytes; at += 2) {
        const std::uint16_t c = U16(raw, at);
        if (c == 0)
            break;
        // Letters are put in upper case for Stream's comparison, and a character outside ASCII
        // becomes a single '?', which keeps the name's length in characters.
        entry.name += c < 0x80 ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '?';
    }
    entry.type = static_cast<unsigned char>(raw[66]);
    entry.left = U32(raw, 68);
    entry.right = U32(raw, 72);
    entry.child = U32(raw, 76);
    entry.start = U32(raw, 116);
    // Version 3 files keep only the low half of the size.
    entry.size = U32(raw, 120);
    if (U16(file_, 26) != 3 && U32(raw, 124) != 0)
        throw Broken("its container has a stream larger than 4 GiB");
    // Chain reserves the stated size before it reads a sector, so a size no file of this length
    // could hold is refused first.
    if (entry.size > file_.size())
        throw Broken("its container has a stream larger than the file");
    return entry;
}

} // namespace tallimer::workbook
