// Workbooks made to exhaust the reader: a few kilobytes of ZIP each, with
// XML that once took the reader gigabytes of memory or minutes (elements
// nested deep, merged ranges, empty shared strings, texts of a gigabyte,
// rows and cells repeated over the grid). tests/workbook_bombs.py writes
// them just past each limit of workbook/limits.h; each must be refused
// with the message that names its limit. Each is read in a child process
// whose address space is capped at 512 MiB, so that a reader that takes
// more fails for want of memory instead of passing; the time and the peak
// memory of each are measured by bench/workbook_bombs.sh, not here.

#include "tests/folder_test.h"
#include "tests/process.h"
#include "workbook/text_room.h"
#include "workbook/workbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TALLIMER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLIMER_ASAN 1
#endif
#endif

namespace tallimer::workbook {
namespace {

using ::testing::HasSubstr;

constexpr rlim_t kAddressSpace = rlim_t{512} << 20;

// What a child said of its read: "Damaged|...", "Unreadable|...", or how
// it failed.
struct ChildRead {
    int status = -1; // 0, or the child's exit status, or 128 + its signal
    std::string said;
};

const char* KindName(WorkbookError::Kind kind)
{
    switch (kind) {
    case WorkbookError::Kind::Unreadable: return "Unreadable";
    case WorkbookError::Kind::Damaged: return "Damaged";
    case WorkbookError::Kind::NoSheet: return "NoSheet";
    }
    return "?";
}

// Reads the workbook in a child whose address space is capped (but for
// AddressSanitizer, whose shadow memory alone is larger than any cap).
ChildRead ReadInChild(const std::string& path, Format format, rlim_t addressSpace)
{
    int pipe_[2];
    if (pipe(pipe_) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_[0]);
#ifndef TALLIMER_ASAN
        const rlimit cap{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &cap);
#else
        (void)addressSpace;
#endif
        std::string said;
        int status = 0;
        try {
            const SheetText text = ReadSheet(path, format, "");
            said = "read ";
            said += std::to_string(text.csv.size());
            said += " bytes";
        } catch (const WorkbookError& error) {
            said = std::string(KindName(error.kind())) + "|" + error.what();
        } catch (const std::bad_alloc&) {
            said = "out of memory";
            status = 3;
        }
        const char* at = said.data();
        for (std::size_t left = said.size(); left > 0;) {
            const ssize_t wrote = write(pipe_[1], at, left);
            if (wrote <= 0)
                break;
            at += wrote;
            left -= static_cast<std::size_t>(wrote);
        }
        _exit(status);
    }
    close(pipe_[1]);
    ChildRead read;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
        read.said.append(buffer, static_cast<std::size_t>(got));
    close(pipe_[0]);
    int status = 0;
    waitpid(child, &status, 0);
    read.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return read;
}

class WorkbookBombsTest : public FolderTest {};

TEST_F(WorkbookBombsTest, EachIsRefusedWithinItsLimitAndSaysWhich)
{
    ProcessOptions options;
    options.folder = dir_;
    for (char** variable = environ; *variable; ++variable)
        options.env.emplace_back(*variable);
    const std::string folder = (dir_ / "bombs").string();
    const Outcome made = RunProcess({TALLIMER_PYTHON3, TALLIMER_WORKBOOK_BOMBS, folder, "small"}, options);
    ASSERT_EQ(made.status, 0) << made.err;

    struct Bomb {
        std::string file;
        WorkbookError::Kind kind;
        std::string message;
        rlim_t addressSpace = kAddressSpace;
    };
    using Kind = WorkbookError::Kind;
    const std::string partDamaged = "the workbook's part xl/worksheets/sheet1.xml is damaged: ";
    const std::string scores = ", more than a sheet of scores can need; save the scores in a sheet of their own";
    const Bomb bombs[] = {
        {"nested.xlsx", Kind::Damaged, partDamaged + "it has more than 256 levels of nested elements"},
        {"nested.ods", Kind::Damaged,
         "the workbook's part content.xml is damaged: it has more than 256 levels of nested elements"},
        {"attribute.xlsx", Kind::Damaged, partDamaged + "it has a tag too large to read within 32 MiB"},
        {"sheet_names.xlsx", Kind::Unreadable,
         "the workbook's names of sheets and parts take more than 16 MiB" + scores},
        {"merges.xlsx", Kind::Unreadable, "the sheet has more than 65536 merged ranges" + scores},
        {"merges.ods", Kind::Unreadable, "the sheet has more than 65536 merged ranges" + scores},
        {"shared_strings.xlsx", Kind::Unreadable, "the workbook has more than 16777216 shared strings" + scores},
        {"cells.ods", Kind::Unreadable, "the sheet has more than 8388608 cells with text" + scores},
        // Refused as the first cell past the grid arrives, not once the row
        // has kept two million: so in a quarter of the space.
        {"row_cells.ods", Kind::Unreadable, "the sheet has a cell past its last possible column, XFD",
         kAddressSpace / 4},
        {"elements.xlsx", Kind::Unreadable, "the workbook has more than 33554432 XML elements to read for the sheet"},
        {"markup.xlsx", Kind::Unreadable, "the workbook has more than 512 MiB of XML to read for the sheet"},
        {"text.xlsx", Kind::Unreadable, "a text of the workbook is larger than 128 MiB of text"},
        {"shared_text.xlsx", Kind::Unreadable, "a text of the workbook is larger than 128 MiB of text"},
        {"text.ods", Kind::Unreadable, "a cell of the sheet is larger than 128 MiB of text"},
        {"spaces.ods", Kind::Unreadable, "a cell of the sheet is larger than 128 MiB of text"},
    };
    // Every file the generator wrote is in the table.
    std::size_t written = 0;
    for (std::size_t at = 0; (at = made.out.find('\n', at)) != std::string::npos; ++at)
        ++written;
    EXPECT_EQ(written, std::size(bombs)) << made.out;

    for (const Bomb& bomb : bombs) {
        const Format format = bomb.file.ends_with(".ods") ? Format::Ods : Format::Xlsx;
        const ChildRead read = ReadInChild(folder + "/" + bomb.file, format, bomb.addressSpace);
        EXPECT_EQ(read.status, 0) << bomb.file << ": " << read.said;
        EXPECT_THAT(read.said, HasSubstr(std::string(KindName(bomb.kind)) + "|" + bomb.message)) << bomb.file;
    }
}

// A page as large as its bounds let through: the most elements of tables
// (html_markup.h), each a cell of a short score, and an Excel 2003 XML
// sheet of as many cells; each read in the same capped space.
TEST_F(WorkbookBombsTest, PagesAndXmlAtTheirBoundsReadWithinTheSpace)
{
    constexpr std::size_t kElements = std::size_t{1} << 19;
    std::string page = "<html><body><table>";
    std::size_t elements = 1;
    while (elements + 9 <= kElements) {
        page += "<tr>";
        for (int i = 0; i < 8; ++i)
            page += "<td>85.5";
        elements += 9;
    }
    page += "</table>";
    std::string xml = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"a\"><Table>";
    for (std::size_t row = 0; row < kElements / 8; ++row) {
        xml += "<Row>";
        for (int i = 0; i < 8; ++i)
            xml += "<Cell><Data ss:Type=\"Number\">85.5</Data></Cell>";
        xml += "</Row>";
    }
    xml += "</Table></Worksheet></Workbook>";
    for (const auto& [name, bytes, format] : {std::tuple{"page.xls", page, Format::Html},
                                              std::tuple{"sheet.xml", xml, Format::SpreadsheetMl}}) {
        const ChildRead read = ReadInChild(Write(name, bytes).string(), format, kAddressSpace);
        EXPECT_EQ(read.status, 0) << name << ": " << read.said;
        EXPECT_EQ(read.said, format == Format::Html ? "read 2330160 bytes" : "read 2621440 bytes") << name;
    }
}

// A text grown piece by piece to its limit never holds more than the
// limit: std::string's own doubling would give it nearly twice.
TEST(TextRoomTest, CapacityNeverPassesTheLimit)
{
    for (const std::size_t limit : {std::size_t{1000}, std::size_t{4096}, std::size_t{100000}}) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{300}}) {
            std::string text;
            const std::string more(piece, 'a');
            std::size_t appended = 0;
            while (AppendWithin(text, more, limit)) {
                appended += piece;
                ASSERT_LE(text.capacity(), limit) << limit << " by " << piece;
            }
            EXPECT_EQ(text.size(), appended);
            EXPECT_EQ(appended, limit / piece * piece) << limit << " by " << piece;
        }
    }
    std::string spaces = "x";
    EXPECT_FALSE(MakeRoom(spaces, 100, 100));
    EXPECT_TRUE(MakeRoom(spaces, 99, 100));
}

// The cap is real: a child that takes more than it is stopped for want of
// memory, so the test above cannot pass by a cap that holds nothing back.
TEST(AddressSpaceCapTest, StopsAChildThatTakesMore)
{
#ifdef TALLIMER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#else
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cap{kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &cap);
        try {
            std::string large(kAddressSpace, 'x');
            _exit(large[large.size() / 2] == 'x' ? 0 : 1);
        } catch (const std::bad_alloc&) {
            _exit(3);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
#endif
}

} // namespace
} // namespace tallimer::workbook
