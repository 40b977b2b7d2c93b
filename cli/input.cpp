#include "cli/input.h"

#include "base/gbk.h"
#include "base/utf8.h"
#include "record/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer::cli {
namespace {

constexpr std::size_t kMappedSize = Input::kPieceSize + Input::kSlack;

} // namespace

void Input::Unmap::operator()(char* bytes) const
{
    munmap(bytes, kMappedSize);
}

Input::PieceBytes Input::NewPiece()
{
    void* bytes = mmap(nullptr, kMappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    return PieceBytes(static_cast<char*>(bytes));
}

Input::Input(std::string name) : name_(std::move(name))
{
    if (name_ == "-") {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = open(name_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            Fail(errno);
        ownsFd_ = true;
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0)
        Fail(errno);
    if (S_ISDIR(info.st_mode))
        Fail(EISDIR);
    rereadable_ = S_ISREG(info.st_mode);
    openedSize_ = static_cast<std::uint64_t>(info.st_size);
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

Input::~Input()
{
    if (ownsFd_)
        close(fd_);
}

void Input::Fail(int error) const
{
    throw InputError(name_, SystemReason(error));
}

std::string_view Input::ReadPiece(std::uint64_t offset)
{
    if (!firstDone_ && offset == 0 && rereadable_) {
        // Standard input goes on from where the shell (or an earlier "-")
        // left it.
        start_ = lseek(fd_, 0, SEEK_CUR);
        if (start_ < 0)
            start_ = 0;
    }
    std::size_t want = kPieceSize;
    if (firstDone_) {
        if (offset >= size_)
            return {};
        want = static_cast<std::size_t>(std::min<std::uint64_t>(want, size_ - offset));
    }
    char* into = nullptr;
    if (rereadable_) {
        if (!buffer_)
            buffer_ = NewPiece();
        into = buffer_.get();
    } else {
        kept_.push_back({NewPiece(), 0});
        into = kept_.back().bytes.get();
    }
    // A piece is filled whole (a pipe hands out less at a time), so that
    // pieces kept in memory waste no room.
    const std::size_t got = ReadAt(into, offset, want);
    if (firstDone_ && got < want)
        throw InputError(name_, "changed while it was read");
    if (!rereadable_) {
        kept_.back().size = got;
        if (got == 0)
            kept_.pop_back();
    }
    return {into, got};
}

std::size_t Input::ReadAt(char* into, std::uint64_t offset, std::size_t want) const
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = rereadable_
            ? pread(fd_, into + got, want - got, start_ + static_cast<off_t>(offset + got))
            : read(fd_, into + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void Input::FinishPass(std::uint64_t offset)
{
    if (firstDone_)
        return;
    firstDone_ = true;
    size_ = offset;
    // The next "-" reads on from here, as `cat - -` does.
    if (rereadable_ && fd_ == STDIN_FILENO)
        lseek(fd_, start_ + static_cast<off_t>(size_), SEEK_SET);
}

namespace {

std::string Shown(std::string_view item, std::size_t shownCharacters)
{
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    const auto escape = [&](const char* text) { shown += text; };
    while (i < item.size()) {
        if (characters == shownCharacters) {
            shown += "…";
            break;
        }
        ++characters;
        const auto c = static_cast<unsigned char>(item[i]);
        if (c < 0x20 || c == 0x7f) {
            switch (c) {
            case '\r': escape("\\r"); break;
            case '\n': escape("\\n"); break;
            case '\t': escape("\\t"); break;
            case '\0': escape("\\0"); break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                shown += hex;
            }
            }
            ++i;
            continue;
        }
        if (c < 0x80) {
            shown += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence is shown as it is, but for a byte-order mark and
        // the C1 controls; a byte that starts no valid sequence is escaped.
        const Utf8Sequence sequence = ReadUtf8(item, i);
        if (sequence.length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
            ++i;
        } else if (sequence.code == 0xfeff || sequence.code <= 0x9f) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(sequence.code));
            shown += escaped;
            i += sequence.length;
        } else {
            shown.append(item.substr(i, sequence.length));
            i += sequence.length;
        }
    }
    return shown;
}

} // namespace

std::string ShownItem(std::string_view item)
{
    return Shown(item, 80);
}

std::string ShownText(std::string_view text)
{
    return Shown(text, SIZE_MAX);
}

} // namespace tallimer::cli
