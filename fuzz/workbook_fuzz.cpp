// The workbook readers over damaged and crafted files: an .xls (a compound
// file: its own reader, container and records), an .xlsx or an .ods
// (libzip and expat under our readers), a web page (our cutting of its
// tables, then libgumbo) or an Excel 2003 XML workbook (expat). The
// format comes from the file's first bytes, as a workbook renamed would
// come: a compound file is read as .xls, a ZIP archive as .ods when its
// mimetype says so and as .xlsx otherwise, markup naming SpreadsheetML's
// namespace as Excel 2003 XML and other markup as a page, anything else
// as the format its first byte picks. A
// WorkbookError is the answer to a bad file; anything else (a crash, a
// sanitizer's report, another exception) is a fault. What a reader gives
// back must be a sheet text as workbook.h describes it.

#include "workbook/html_reader.h"
#include "workbook/spreadsheet_ml.h"
#include "workbook/workbook.h"
#include "workbook/xls_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using tallimer::workbook::Format;
using tallimer::workbook::SheetText;
using tallimer::workbook::WorkbookError;

constexpr std::string_view kZipMagic("PK\x03\x04", 4);
constexpr std::string_view kCompoundMagic("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);

// The readers of ZIP archives take a path: one file, rewritten for each
// input.
const std::string& ScratchFile()
{
    static const std::string path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "workbook_fuzz.XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return name;
    }();
    // Gone when the run ends, as libFuzzer ends it (through exit).
    static const bool removed = std::atexit([] { unlink(ScratchFile().c_str()); }) == 0;
    (void)removed;
    return path;
}

void Write(const std::string& path, std::string_view bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        std::abort();
}

void Check(const SheetText& sheet)
{
    // Every row ended by a line feed, and the row map in order.
    if (!sheet.csv.empty() && sheet.csv.back() != '\n')
        std::abort();
    if (sheet.rows.empty() != sheet.csv.empty())
        std::abort();
    for (std::size_t i = 1; i < sheet.rows.size(); ++i)
        if (sheet.rows[i].sheetRow <= sheet.rows[i - 1].sheetRow || sheet.rows[i].line <= sheet.rows[i - 1].line)
            std::abort();
}

Format FormatOf(std::string_view bytes)
{
    if (bytes.substr(0, kCompoundMagic.size()) == kCompoundMagic)
        return Format::Xls;
    if (bytes.substr(0, kZipMagic.size()) == kZipMagic)
        return bytes.find("application/vnd.oasis.opendocument") != std::string_view::npos ? Format::Ods
                                                                                           : Format::Xlsx;
    if (bytes.find('<') != std::string_view::npos)
        return bytes.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos
                   ? Format::SpreadsheetMl
                   : Format::Html;
    switch (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 5) {
    case 0: return Format::Xls;
    case 1: return Format::Xlsx;
    case 2: return Format::Html;
    case 3: return Format::SpreadsheetMl;
    default: return Format::Ods;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Format format = FormatOf(bytes);
    // The first sheet, and the second by its number, which an .xls finds
    // through its list of sheets.
    for (const char* sheet : {"", "2"}) {
        try {
            const tallimer::workbook::SheetRequest request(sheet);
            if (format == Format::Xls) {
                Check(tallimer::workbook::ReadXlsBytes(bytes, request));
            } else if (format == Format::Html) {
                Check(tallimer::workbook::ReadHtmlBytes(bytes, request));
            } else if (format == Format::SpreadsheetMl) {
                Check(tallimer::workbook::ReadSpreadsheetMlBytes(bytes, request));
            } else {
                Write(ScratchFile(), bytes);
                Check(tallimer::workbook::ReadSheet(ScratchFile(), format, sheet));
            }
        } catch (const WorkbookError&) {
        }
    }
    return 0;
}
