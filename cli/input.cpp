#include "cli/input.h"

#include <cerrno>
#include <cstring>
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

Input::PieceBytes Input::NewPiece(bool populate)
{
    void* bytes = mmap(nullptr, kMappedSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    return PieceBytes(static_cast<char*>(bytes));
}

Input::Input(std::string name) : name_(std::move(name))
{
    if (name_ == "-") {
        fd_ = STDIN_FILENO;
    } else {
        owned_.reset(open(name_.c_str(), O_RDONLY | O_CLOEXEC));
        if (!owned_)
            Fail(errno);
        fd_ = owned_.get();
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0)
        Fail(errno);
    if (S_ISDIR(info.st_mode))
        Fail(EISDIR);
    regular_ = S_ISREG(info.st_mode);
    // A pipe holds 64 KiB: its writer and this reader then take turns in
    // small steps, each a switch between cores. Room for a whole piece
    // lets each side run on; where the system refuses (a user's pipe
    // quota), the pipe is read as it is.
    if (S_ISFIFO(info.st_mode))
        fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(kPieceSize));
    openedSize_ = static_cast<std::uint64_t>(info.st_size);
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

void Input::Fail(int error) const
{
    throw InputError(name_, SystemReason(error));
}

void Input::Fail(const std::string& reason) const
{
    throw InputError(name_, reason);
}

void Input::Settle()
{
    if (settled_)
        return;
    if (regular_) {
        // Standard input goes on from where the shell (or an earlier "-")
        // left it.
        if (fd_ == STDIN_FILENO) {
            start_ = lseek(fd_, 0, SEEK_CUR);
            if (start_ < 0)
                start_ = 0;
        }
        settled_ = true;
        return;
    }
    const std::string folder = TemporaryFolder();
    FileDescriptor copy;
    try {
        copy = OpenUnnamedFile(folder);
    } catch (const SystemError& e) {
        Fail(Tr("cannot keep a copy in %1, the folder for temporary files (TMPDIR): %2",
                {folder, SystemReason(e.error())}));
    }
    const PieceBytes buffer = NewPiece();
    std::uint64_t size = 0;
    for (;;) {
        std::size_t got = 0;
        try {
            got = ReadAll(fd_, std::span<char>(buffer.get(), kPieceSize));
        } catch (const SystemError& e) {
            Fail(e.error());
        }
        try {
            WriteAll(copy.get(), std::string_view(buffer.get(), got));
        } catch (const SystemError& e) {
            Fail(Tr("cannot keep a copy in %1, the folder for temporary files (TMPDIR): %2",
                    {folder, SystemReason(e.error())}));
        }
        size += got;
        if (got < kPieceSize || std::memchr(buffer.get(), '\0', got))
            break;
    }
    StandIn(std::move(copy), size);
}

void Input::StandIn(FileDescriptor file, std::uint64_t size)
{
    owned_ = std::move(file);
    fd_ = owned_.get();
    start_ = 0;
    openedSize_ = size;
    settled_ = true;
}

std::string_view Input::ReadPiece(std::uint64_t offset)
{
    std::size_t want = kPieceSize;
    if (firstDone_) {
        if (offset >= size_)
            return {};
        want = static_cast<std::size_t>(std::min<std::uint64_t>(want, size_ - offset));
    }
    // A file smaller than a piece (a class's scores) touches a page or two
    // of it: making all of it present would cost a short run more than its
    // work.
    if (!buffer_)
        buffer_ = NewPiece(openedSize_ >= kPieceSize);
    const std::size_t got = ReadAt(buffer_.get(), offset, want);
    if (firstDone_ && got < want)
        throw InputError(name_, Tr("changed while it was read"));
    return {buffer_.get(), got};
}

std::size_t Input::ReadAt(char* into, std::uint64_t offset, std::size_t want) const
{
    std::size_t got = 0;
    try {
        got = ReadAll(fd_, std::span<char>(into, want), static_cast<std::uint64_t>(start_) + offset);
    } catch (const SystemError& e) {
        Fail(e.error());
    }
    // A file that ends before the size it had when opened was cut while it
    // was read: its figures would be those of some of its rows, with no
    // word. One that grows is read to where it ends.
    if (got < want && static_cast<std::uint64_t>(start_) + offset + got < openedSize_)
        Fail(Tr("changed while it was read"));
    return got;
}

void Input::Hold(std::string_view text, Held held)
{
    FileDescriptor memory(memfd_create("tallimer-table", MFD_CLOEXEC));
    if (!memory)
        Fail(errno);
    try {
        WriteAll(memory.get(), text);
    } catch (const SystemError& e) {
        Fail(e.error());
    }
    StandIn(std::move(memory), text.size());
    held_ = std::move(held);
    buffer_.reset();
    firstDone_ = true;
    size_ = text.size();
}

void Input::FinishPass(std::uint64_t offset)
{
    if (firstDone_)
        return;
    firstDone_ = true;
    size_ = offset;
    // The next "-" reads on from here, as `cat - -` does.
    if (fd_ == STDIN_FILENO)
        lseek(fd_, start_ + static_cast<off_t>(size_), SEEK_SET);
}

void CheckEachFileOnce(const std::deque<Input>& inputs)
{
    for (auto later = inputs.begin(); later != inputs.end(); ++later) {
        if (!later->regularFile())
            continue;
        for (auto earlier = inputs.begin(); earlier != later; ++earlier)
            if (earlier->regularFile() && earlier->device() == later->device() && earlier->inode() == later->inode() &&
                !(earlier->name() == "-" && later->name() == "-"))
                throw UsageError(Tr("%1 and %2 are the same file: its scores would count twice",
                                    {earlier->name(), later->name()}));
    }
}

} // namespace tallimer::cli
