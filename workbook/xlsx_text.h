#pragma once
// The text of SpreadsheetML's string items, shared (<si>) or inline
// (<is>): the text of its <t> elements, a rich text's runs (<r><t>) joined,
// the phonetic reading of East Asian text (<rPh>) left out, and the
// _xHHHH_ escapes of characters XML cannot carry decoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// Collects one item's text from the events inside it.
class XlsxTextCollector {
public:
    // Throws WorkbookError (Unreadable) for an item's text past limit.
    explicit XlsxTextCollector(std::size_t limit) : limit_(limit) {}

    // Call for each element start and end inside the item, and its text.
    void Start(std::string_view local);
    void End(std::string_view local);
    void Text(std::string_view text);

    // The item's text, decoded; valid until Clear(), which makes the
    // collector ready for the next item.
    std::string_view Result();
    void Clear();

private:
    std::size_t limit_;
    std::string text_;
    std::string decoded_;
    int inText_ = 0;     // <t> elements open
    int inPhonetic_ = 0; // <rPh> elements open
};

// Appends text with its _xHHHH_ escapes decoded (a UTF-16 code unit in
// hex; pairs of surrogates join into one character).
void AppendUnescaped(std::string& out, std::string_view text);

// Appends the character c to out as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t c);

} // namespace tallimer::workbook
