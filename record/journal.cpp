#include "record/journal.h"

#include "record/record_file.h"
#include "base/errors.h"
#include "base/file_io.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "tallimer journal 1\n";

// Items and unit names hold no line break when they come from the window;
// any that does is escaped all the same, so that one line is one change.
std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

[[noreturn]] void CannotWrite(const fs::path& path, int error)
{
    throw EWriteError("Cannot write the recovery file \"" + path.string() + "\". " + SystemReason(error));
}


// The sheet a journal describes; nothing when it holds more than maxItems
// scores at once, or when its deletions would move more than maxMoves
// scores in all (each deletion moves those after it).
std::optional<JournalSheet> Replay(const std::string& text, std::size_t maxItems, std::uint64_t maxMoves)
{
    JournalSheet sheet;
    if (text.compare(0, kHeader.size(), kHeader) != 0)
        return sheet;
    std::uint64_t moves = 0;
    std::size_t at = kHeader.size();
    for (;;) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos)
            break; // a line cut short by a crash is no change
        const std::string_view line(text.data() + at, lf - at);
        at = lf + 1;
        if (line.size() >= 2 && line[0] == 'T' && line[1] == ' ') {
            // When a restored list was typed; readers before it pass the
            // line over and take the file's time.
            const std::string digits(line.substr(2));
            char* end = nullptr;
            const long long when = std::strtoll(digits.c_str(), &end, 10);
            if (!digits.empty() && *end == '\0' && when > 0)
                sheet.typedAt = when;
            continue;
        }
        // Any change after it was made later, when the file says.
        sheet.typedAt = 0;
        if (line.size() >= 2 && line[0] == '+' && line[1] == ' ') {
            if (sheet.items.size() == maxItems)
                return std::nullopt;
            sheet.items.push_back(Unescaped(line.substr(2)));
        } else if (line.size() >= 2 && line[0] == '-' && line[1] == ' ') {
            const std::size_t index = std::strtoull(std::string(line.substr(2)).c_str(), nullptr, 10);
            if (index < sheet.items.size()) {
                moves += sheet.items.size() - index - 1;
                if (moves > maxMoves)
                    return std::nullopt;
                sheet.items.erase(sheet.items.begin() + static_cast<std::ptrdiff_t>(index));
            }
        } else if (line == "C") {
            sheet.items.clear();
            sheet.savedBefore = false;
            sheet.fullMark = JournalSheet{}.fullMark;
        } else if (line == "S") {
            // Written after "C" by a window whose list had been saved in
            // part; readers before it pass the line over.
            sheet.savedBefore = true;
        } else if (line.size() >= 2 && line[0] == 'U' && line[1] == ' ') {
            sheet.unit = Unescaped(line.substr(2));
        } else if (line.size() >= 2 && line[0] == 'M' && line[1] == ' ') {
            // The full mark, when it is not 100; readers before it pass the
            // line over and restore the list at 100. A value no window
            // writes is passed over likewise.
            const std::string digits(line.substr(2));
            char* end = nullptr;
            const long long mark = std::strtoll(digits.c_str(), &end, 10);
            if (!digits.empty() && *end == '\0' && mark >= 10 && mark <= 1000)
                sheet.fullMark = static_cast<int>(mark);
        }
    }
    return sheet;
}

// Scores moved by deletions while a journal is read back: far more than
// anyone deletes by hand from the longest list a journal may hold, and
// still well under a second.
constexpr std::uint64_t kMaxMoves = std::uint64_t{1} << 27;

// Renames an orphan this version does not read to a name no window looks
// for; the new path, or nothing when it cannot be renamed.
std::optional<fs::path> SetAside(const fs::path& path)
{
    fs::path kept = path;
    kept += ".unreadable";
    if (rename(path.c_str(), kept.c_str()) != 0)
        return std::nullopt;
    return kept;
}

} // namespace

JournalSheet ReplayJournal(const std::string& text)
{
    return *Replay(text, SIZE_MAX, UINT64_MAX);
}

bool IsReadableJournal(const std::string& text)
{
    return text.size() < kHeader.size() ? kHeader.compare(0, text.size(), text) == 0
                                         : text.compare(0, kHeader.size(), kHeader) == 0;
}

Journal::Journal(const fs::path& folder)
{
    // The folder is the user's alone: another user may neither read the
    // scores in it nor plant a journal to be offered.
    std::error_code error;
    const fs::path parent = folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
    if (!parent.empty())
        fs::create_directories(parent, error);
    if (error)
        CannotCreate(folder.string(), error.value());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        CannotCreate(folder.string(), errno);
    // Made under a name no window looks for, locked, then renamed into
    // place: no other window can ever see it unlocked.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = "journal-" + std::to_string(getpid()) + "-" + std::to_string(stamp);
    const fs::path making = folder / ("." + name + ".new");
    path_ = folder / (name + ".log");
    fd_ = open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0)
        CannotCreate(making.string(), errno);
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || rename(making.c_str(), path_.c_str()) != 0) {
        const int reason = errno;
        close(fd_);
        unlink(making.c_str());
        CannotCreate(path_.string(), reason);
    }
    Append(std::string(kHeader));
    retired_ = true;
}

Journal::~Journal()
{
    if (retired_)
        unlink(path_.c_str());
    close(fd_);
}

void Journal::Append(const std::string& lines)
{
    const off_t before = lseek(fd_, 0, SEEK_END);
    if (before < 0)
        CannotWrite(path_, errno);
    try {
        WriteAll(fd_, lines);
        SyncData(fd_);
    } catch (const SystemError& e) {
        // Taken back whole: a line cut short by a full disk would join the
        // next change's line, and replay as a change nobody made.
        if (ftruncate(fd_, before) == 0)
            fdatasync(fd_);
        behind_ = true;
        CannotWrite(path_, e.error());
    }
    retired_ = false;
}

void Journal::Follow(const Sheet& sheet, const std::string& unit, const ListChange& change, bool unitChanged)
{
    if (sheet.items.empty() || sheet.dataSaved) {
        // Nothing unsaved: nothing to keep (a unit name alone is no score).
        if (!retired_)
            Retire();
        return;
    }
    const bool fullMarkChanged = sheet.fullMark != fullMark_;
    if (change.kind == ListChange::Kind::None && !unitChanged && !fullMarkChanged)
        return;
    // A score put back in the middle, or many taken away at once: the
    // whole sheet is shorter to write than to describe.
    if (needsSnapshot() || change.kind == ListChange::Kind::Replaced || change.kind == ListChange::Kind::Inserted ||
        (change.kind == ListChange::Kind::Removed && change.count != 1)) {
        Snapshot({sheet.items, unit, sheet.savedBefore, sheet.fullMark});
        return;
    }
    if (fullMarkChanged)
        FullMarkChanged(sheet.fullMark);
    switch (change.kind) {
    case ListChange::Kind::Added:
        Added(sheet.items, change.index);
        break;
    case ListChange::Kind::Removed:
        Removed(change.index);
        break;
    case ListChange::Kind::None:
        if (unitChanged)
            UnitChanged(unit);
        break;
    case ListChange::Kind::Replaced:
    case ListChange::Kind::Inserted:
        break;
    }
}

void Journal::Added(const std::vector<std::string>& items, std::size_t from)
{
    std::string lines;
    for (std::size_t i = from; i < items.size(); ++i)
        lines += "+ " + Escaped(items[i]) + "\n";
    if (!lines.empty())
        Append(lines);
}

void Journal::Removed(std::size_t index)
{
    Append("- " + std::to_string(index) + "\n");
}

void Journal::UnitChanged(const std::string& unit)
{
    Append("U " + Escaped(unit) + "\n");
}

void Journal::FullMarkChanged(int fullMark)
{
    Append("M " + std::to_string(fullMark) + "\n");
    fullMark_ = fullMark;
}

void Journal::TypedAt(std::int64_t typedAt)
{
    if (typedAt <= 0 || retired_)
        return;
    std::string line = "T ";
    line += std::to_string(typedAt);
    line += '\n';
    Append(line);
}

void Journal::Retire()
{
    if (ftruncate(fd_, static_cast<off_t>(kHeader.size())) != 0 || fdatasync(fd_) != 0)
        CannotWrite(path_, errno);
    retired_ = true;
    behind_ = false;
    fullMark_ = JournalSheet{}.fullMark;
}

void Journal::Snapshot(const JournalSheet& sheet)
{
    // After a refused change the file may still end in part of a line, if
    // it could not be cut back: a line break first ends that line.
    std::string lines = behind_ ? "\nC\n" : "C\n";
    if (sheet.savedBefore)
        lines += "S\n";
    lines += "U " + Escaped(sheet.unit) + "\n";
    if (sheet.fullMark != JournalSheet{}.fullMark)
        lines += "M " + std::to_string(sheet.fullMark) + "\n";
    for (const std::string& item : sheet.items)
        lines += "+ " + Escaped(item) + "\n";
    Append(lines);
    behind_ = false;
    fullMark_ = sheet.fullMark;
}

Journal::Orphan::Orphan(fs::path path, int fd, JournalSheet sheet, std::int64_t typedAt)
    : path_(std::move(path)), fd_(fd), sheet_(std::move(sheet)), typedAt_(typedAt) {}

Journal::Orphan::Orphan(Orphan&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), sheet_(std::move(other.sheet_)), typedAt_(other.typedAt_)
{
    other.fd_ = -1;
}

Journal::Orphan::~Orphan()
{
    if (fd_ >= 0)
        close(fd_);
}

void Journal::Orphan::Discard()
{
    if (fd_ < 0)
        return;
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

void Journal::Orphan::Keep()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::optional<Journal::Orphan> Journal::FindOrphan(const fs::path& folder, std::vector<fs::path>* setAside,
                                                   std::size_t* others)
{
    std::optional<Orphan> newest;
    std::size_t found = 0;
    struct timespec newestTime {};
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("journal-", 0) != 0 || entry.path().extension() != ".log")
            continue;
        const int fd = open(entry.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
            flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd); // not ours to read, or a running window's
            continue;
        }
        std::optional<JournalSheet> sheet;
        if (static_cast<std::uint64_t>(info.st_size) <= kMaxBytes) {
            try {
                const std::string text = ReadAll(fd);
                if (IsReadableJournal(text))
                    sheet = Replay(text, kMaxItems, kMaxMoves);
            } catch (const std::bad_alloc&) {
                sheet.reset();
            } catch (const SystemError&) {
                sheet.reset();
            }
        }
        if (!sheet) {
            // Kept for whoever can read it, but never offered again.
            const std::optional<fs::path> kept = SetAside(entry.path());
            if (kept && setAside)
                setAside->push_back(*kept);
            close(fd);
            continue;
        }
        struct timespec typed = info.st_mtim;
        if (sheet->typedAt > 0)
            typed = {static_cast<time_t>(sheet->typedAt), 0};
        Orphan orphan(entry.path(), fd, std::move(*sheet), static_cast<std::int64_t>(typed.tv_sec));
        if (orphan.sheet().items.empty()) {
            orphan.Discard();
            continue;
        }
        ++found;
        const bool newer = !newest || typed.tv_sec > newestTime.tv_sec ||
                           (typed.tv_sec == newestTime.tv_sec && typed.tv_nsec > newestTime.tv_nsec);
        if (newer) {
            newest.reset();
            newest.emplace(std::move(orphan));
            newestTime = typed;
        }
    }
    if (others)
        *others = found == 0 ? 0 : found - 1;
    return newest;
}

} // namespace tallimer
