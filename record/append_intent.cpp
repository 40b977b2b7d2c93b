#include "record/append_intent.h"

#include "base/file_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tallimer {
namespace {

constexpr char kAttribute[] = "user.tallimer.append";
constexpr std::uint64_t kMagic = 0x31544E49524D4C54; // "TLMRINT1"
constexpr std::uint64_t kBlock = 4096;
// 1 MiB a piece: with the header, an intent of 2 KiB, within the one 4 KiB
// block that ext4 gives a file's attributes.
constexpr std::size_t kPieceBlocks = 256;

// The words of an intent: this header, then the hash of each block of the
// piece.
enum Word : std::size_t { kMagicWord, kDevice, kInode, kStart, kLength, kPieceStart, kBefore, kCount, kHeaderWords };
using Intent = std::array<std::uint64_t, kHeaderWords + kPieceBlocks>;

// A 64-bit hash in the xxHash64 scheme: four lanes of multiply and rotate,
// several bytes a cycle, so that hashing a save costs little beside
// writing it.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9u;
constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63u;
constexpr std::uint64_t kP5 = 0x27D4EB2F165667C5u;

constexpr std::uint64_t Rotate(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }
constexpr std::uint64_t Round(std::uint64_t acc, std::uint64_t input) { return Rotate(acc + input * kP2, 31) * kP1; }
constexpr std::uint64_t Merge(std::uint64_t acc, std::uint64_t lane) { return (acc ^ Round(0, lane)) * kP1 + kP4; }

std::uint64_t Load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t Hash(std::string_view bytes, std::uint64_t seed)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t h;
    if (bytes.size() >= 32) {
        std::uint64_t v1 = seed + kP1 + kP2, v2 = seed + kP2, v3 = seed, v4 = seed - kP1;
        for (; end - p >= 32; p += 32) {
            v1 = Round(v1, Load64(p));
            v2 = Round(v2, Load64(p + 8));
            v3 = Round(v3, Load64(p + 16));
            v4 = Round(v4, Load64(p + 24));
        }
        h = Rotate(v1, 1) + Rotate(v2, 7) + Rotate(v3, 12) + Rotate(v4, 18);
        h = Merge(Merge(Merge(Merge(h, v1), v2), v3), v4);
    } else {
        h = seed + kP5;
    }
    h += bytes.size();
    for (; end - p >= 8; p += 8)
        h = Rotate(h ^ Round(0, Load64(p)), 27) * kP1 + kP4;
    if (end - p >= 4) {
        h = Rotate(h ^ (Load32(p) * kP1), 23) * kP2 + kP3;
        p += 4;
    }
    for (; p < end; ++p)
        h = Rotate(h ^ (static_cast<unsigned char>(*p) * kP5), 11) * kP1;
    h = (h ^ (h >> 33)) * kP2;
    h = (h ^ (h >> 29)) * kP3;
    return h ^ (h >> 32);
}

// The blocks before a piece, folded into one hash.
std::uint64_t Chain(std::uint64_t chain, std::uint64_t block)
{
    const std::array<std::uint64_t, 2> both = {chain, block};
    return Hash({reinterpret_cast<const char*>(both.data()), sizeof both}, 0);
}

// A block's hash; its file offset is the seed, so a block is known by where
// it stands too.
std::uint64_t BlockHash(std::string_view bytes, std::uint64_t at) { return Hash(bytes, at); }

// Where the block that starts at file offset `at` ends, in an append that
// ends at `end`.
std::uint64_t BlockEnd(std::uint64_t at, std::uint64_t end) { return std::min(end, (at / kBlock + 1) * kBlock); }

// The planned bytes of an append: a line break that ends another writer's
// last line, then the save's own bytes.
class Planned {
public:
    Planned(std::string_view prefix, std::string_view content) : prefix_(prefix), content_(content) {}

    std::uint64_t size() const { return prefix_.size() + content_.size(); }

    // Bytes [from, to) of one block: a view of the text, or, where the
    // block spans both parts, of a copy in `buffer`.
    std::string_view Block(std::uint64_t from, std::uint64_t to, char (&buffer)[kBlock]) const
    {
        const std::size_t p = prefix_.size();
        if (to <= p)
            return prefix_.substr(from, to - from);
        if (from >= p)
            return content_.substr(from - p, to - from);
        std::memcpy(buffer, prefix_.data() + from, p - from);
        std::memcpy(buffer + (p - from), content_.data(), to - p);
        return {buffer, to - from};
    }

    // Writes bytes [from, to) in as few calls as the kernel allows, so that
    // a kill cuts them only where the kernel cuts a write.
    void Write(int fd, std::uint64_t from, std::uint64_t to) const
    {
        const std::size_t p = prefix_.size();
        const std::string_view prefix = from < p ? prefix_.substr(from, std::min<std::uint64_t>(to, p) - from) : "";
        const std::uint64_t at = std::max<std::uint64_t>(from, p) - p;
        const std::string_view content = to > p ? content_.substr(at, to - p - at) : "";
        WriteAll(fd, prefix, content);
    }

private:
    std::string_view prefix_;
    std::string_view content_;
};

// Reads bytes [from, to) of fd, at most a block, into buffer; false when
// the file ends before them or cannot be read.
bool ReadBlock(int fd, std::uint64_t from, std::uint64_t to, char (&buffer)[kBlock])
{
    try {
        return ReadAll(fd, std::span<char>(buffer, to - from), from) == to - from;
    } catch (const SystemError&) {
        return false;
    }
}

// Whether the file is this intent's inode, cut inside its append at a
// block end, with every block up to the cut as planned: only then is the
// tail the torn front of that append and nothing else.
bool ProvesTornAppend(int fd, const Intent& intent)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || intent[kDevice] != info.st_dev || intent[kInode] != info.st_ino)
        return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t start = intent[kStart];
    const std::uint64_t end = start + intent[kLength];
    const std::uint64_t pieceStart = intent[kPieceStart];
    if (size <= start || size >= end || pieceStart < start || pieceStart > size)
        return false;
    std::uint64_t chain = 0;
    std::size_t block = 0;
    char buffer[kBlock];
    for (std::uint64_t at = start; at < size;) {
        const std::uint64_t blockEnd = BlockEnd(at, end);
        if (blockEnd > size || (at < pieceStart && blockEnd > pieceStart) || !ReadBlock(fd, at, blockEnd, buffer))
            return false;
        const std::uint64_t hash = BlockHash({buffer, blockEnd - at}, at);
        if (at < pieceStart) {
            chain = Chain(chain, hash);
        } else {
            if (at == pieceStart && chain != intent[kBefore])
                return false;
            if (block >= intent[kCount] || hash != intent[kHeaderWords + block])
                return false;
            ++block;
        }
        at = blockEnd;
    }
    return pieceStart < size || chain == intent[kBefore];
}

bool NoAttributes(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The side file's folder, synced so that the file's name is on the disk
// before the append it guards.
void SyncFolderOf(const std::string& side)
{
    const std::size_t slash = side.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : side.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Puts the intent into a side file of our own: a new file (O_EXCL, no
// link followed), so that one another user planted is never written to.
bool WriteSide(const std::string& side, const Intent& intent, std::size_t bytes, bool first)
{
    unlink(side.c_str());
    const int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = false;
    try {
        WriteAll(fd, {reinterpret_cast<const char*>(intent.data()), bytes});
        written = fsync(fd) == 0;
    } catch (const SystemError&) {
    }
    close(fd);
    if (!written) {
        unlink(side.c_str());
        return false;
    }
    if (first)
        SyncFolderOf(side);
    return true;
}

// The intent a side file holds, or -1: only a plain file (one link, no
// link to it) made by us or by the record's owner is taken.
ssize_t ReadSide(int record, const std::string& side, Intent& intent)
{
    const int fd = open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    struct stat owner {};
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && fstat(record, &owner) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        (info.st_uid == geteuid() || info.st_uid == owner.st_uid)) {
        try {
            got = static_cast<ssize_t>(
                ReadAll(fd, std::span<char>(reinterpret_cast<char*>(intent.data()), sizeof intent), 0));
        } catch (const SystemError&) {
        }
    }
    close(fd);
    return got;
}

} // namespace

void UndoTornAppend(int fd, const std::string& side)
{
    Intent intent{};
    ssize_t got = fgetxattr(fd, kAttribute, intent.data(), sizeof intent);
    if (got < 0 && NoAttributes(errno) && !side.empty())
        got = ReadSide(fd, side, intent);
    if (got < 0) {
        // None, or none this file system keeps, or one we may not read; one
        // too large is none of ours.
        if (errno == ERANGE)
            DropAppendIntent(fd, side);
        return;
    }
    const auto words = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
    if (static_cast<std::size_t>(got) % sizeof(std::uint64_t) == 0 && words >= kHeaderWords &&
        intent[kMagicWord] == kMagic && intent[kCount] == words - kHeaderWords && ProvesTornAppend(fd, intent) &&
        ftruncate(fd, static_cast<off_t>(intent[kStart])) == 0)
        fsync(fd);
    DropAppendIntent(fd, side);
}

void AppendUnderIntent(int fd, off_t start, std::string_view prefix, std::string_view content,
                       const std::string& side)
{
    const Planned planned(prefix, content);
    const std::uint64_t length = planned.size();
    Intent intent{};
    struct stat info {};
    bool guarded = fstat(fd, &info) == 0;
    bool sideFile = false; // the intent goes beside the file
    intent[kMagicWord] = kMagic;
    intent[kDevice] = info.st_dev;
    intent[kInode] = info.st_ino;
    intent[kStart] = static_cast<std::uint64_t>(start);
    intent[kLength] = length;

    const auto base = static_cast<std::uint64_t>(start);
    std::uint64_t chain = 0;
    char buffer[kBlock];
    for (std::uint64_t at = 0; at < length;) {
        const std::uint64_t pieceStart = at;
        intent[kPieceStart] = base + pieceStart;
        intent[kBefore] = chain;
        std::size_t blocks = 0;
        for (; blocks < kPieceBlocks && at < length; ++blocks) {
            const std::uint64_t blockEnd = BlockEnd(base + at, base + length) - base;
            const std::uint64_t hash = BlockHash(planned.Block(at, blockEnd, buffer), base + at);
            intent[kHeaderWords + blocks] = hash;
            chain = Chain(chain, hash);
            at = blockEnd;
        }
        intent[kCount] = blocks;
        const std::size_t bytes = (kHeaderWords + blocks) * sizeof(std::uint64_t);
        if (guarded && !sideFile) {
            // An attribute refused (a full disk) leaves the rest of the save
            // unguarded: a kill then leaves a tail no intent fits, and the
            // tail stays, as before. A file system without attributes has
            // the intent in the side file instead.
            guarded = fsetxattr(fd, kAttribute, intent.data(), bytes, 0) == 0;
            sideFile = !guarded && NoAttributes(errno) && !side.empty();
            // The first intent is on the disk before any byte of the append;
            // a later one that is not leaves an intent whose piece the size
            // has passed, which also makes the tail stay.
            if (guarded && pieceStart == 0)
                fsync(fd);
        }
        if (sideFile)
            guarded = sideFile = WriteSide(side, intent, bytes, pieceStart == 0);
        planned.Write(fd, pieceStart, at);
    }
}

void DropAppendIntent(int fd, const std::string& side)
{
    if (fremovexattr(fd, kAttribute) != 0 && NoAttributes(errno) && !side.empty())
        unlink(side.c_str());
}

} // namespace tallimer
