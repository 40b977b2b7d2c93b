// The workbook writer reached through its module, as the report tool
// reaches it: a program that links only the loader has neither
// libxlsxwriter nor zlib in memory until it writes a workbook, and the
// module's failures come back as ReportWriteError.

#include "analysis/xlsx_loader.h"
#include "tests/folder_test.h"
#include "tests/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tallimer::analysis {
namespace {

bool Mapped(const std::string& library)
{
    return ReadFile("/proc/self/maps").find(library) != std::string::npos;
}

Analysis OneClass()
{
    Subject subject;
    subject.name = "语文";
    subject.rule = BandRule(150);
    ClassRow row;
    row.unit = "1班";
    row.rank = 1;
    row.figures = ComputeFigures([](auto&& take) {
        take(120.5);
        take(99.0);
    }, subject.rule);
    row.texts = FormatFigures(row.figures, '.');
    subject.rows.push_back(row);
    Analysis analysis;
    analysis.subjects.push_back(subject);
    return analysis;
}

using XlsxLoaderTest = FolderTest;

// One test, as the libraries once loaded stay for the rest of the process.
TEST_F(XlsxLoaderTest, LoadsTheWriterOnlyToWriteAWorkbook)
{
    ASSERT_FALSE(Mapped("libxlsxwriter")) << "linked into the program";
    ASSERT_FALSE(Mapped("libz.so")) << "linked into the program";

    const Analysis analysis = OneClass();
    WriteWorkbookThroughModule(analysis, (dir_ / "out.xlsx").string());
    EXPECT_TRUE(Mapped("tallimer-xlsx.so"));
    EXPECT_TRUE(Mapped("libxlsxwriter"));
    const ReadWorkbook book = ReadBack(dir_ / "out.xlsx", dir_);
    ASSERT_EQ(book.error, "");
    EXPECT_EQ(book.names(), (std::vector<std::string>{"汇总", "语文"}));
    const ReadCell* mean = book.sheets.at(1).cell("D2");
    ASSERT_NE(mean, nullptr);
    EXPECT_EQ(mean->value, "109.75");
    EXPECT_EQ(mean->format, "0.00");

    try {
        WriteWorkbookThroughModule(analysis, (dir_ / "missing" / "out.xlsx").string());
        ADD_FAILURE() << "written into a missing folder";
    } catch (const ReportWriteError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("cannot create the workbook"), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;
    }
}

} // namespace
} // namespace tallimer::analysis
