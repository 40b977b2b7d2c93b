#pragma once
// A web page cut down to its tables before the HTML parser reads it: only
// the elements of tables (table, caption, thead, tbody, tfoot, tr, td, th),
// line breaks, the title and the text they hold are handed on, each tag
// written anew with only the attributes read here, and every other
// element left out with its tags (its text kept inside a table). A page
// nested thousands of elements deep would have the parser walk its whole
// stack of open elements at each tag, a time that grows with the square
// of the page; cut down, the tree is at most a few elements for each
// level of tables nested in one another, which are counted here and
// refused past a few dozen. The parser's memory, a few hundred bytes an
// element, is bounded the same way, by the elements counted here.
//
// The page's bytes are read here as they stand: its markup is ASCII in
// every encoding a school's page is in (UTF-8 and GB18030 never use a byte
// below 0x80 inside a character but for digits), so the charset a meta
// element names is found before the text is converted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// Tables nested in one another's cells: a page lays out a few.
inline constexpr int kMaxTableNesting = 32;

// Tags handed to the parser: each is an element of its tree, and a cell
// holds a text besides, some 300 bytes together. 524 288 of them are
// 150 MiB, and 20 scores for each of 25 000 students.
inline constexpr std::size_t kMaxPageElements = std::size_t{1} << 19;

// A page's size: its tables' markup is parsed whole.
inline constexpr std::size_t kMaxPageBytes = std::size_t{64} << 20;

struct TableMarkup {
    std::string markup;                 // in the page's encoding
    std::optional<std::string> charset; // the name the page gives its encoding, as written
    std::size_t tables = 0;             // <table> tags
};

// Throws WorkbookError (Unreadable) past kMaxTableNesting,
// kMaxPageElements or kMaxPageBytes.
TableMarkup CutToTables(std::string_view page);

} // namespace tallimer::workbook
