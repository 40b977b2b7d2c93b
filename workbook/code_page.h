#pragma once
// Text in a Windows code page, as Excel 5.0 and 95 workbooks (BIFF5) keep
// every string: the code page their CODEPAGE record names (936, GBK, for a
// Chinese workbook), converted to UTF-8 through iconv.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer::workbook {

class CodePage {
public:
    // The code page by its Windows number (1252 when a workbook names
    // none). Throws WorkbookError (Damaged) for one iconv cannot read.
    explicit CodePage(std::uint16_t number);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    // The bytes as UTF-8; a byte that is no character of the code page (or
    // a character cut off at the end) as U+FFFD.
    std::string ToUtf8(std::string_view bytes);

private:
    void* iconv_;
};

} // namespace tallimer::workbook
