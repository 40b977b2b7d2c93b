#pragma once
// How far a workbook may reach before it is refused: the grid of Excel's
// sheets, and what a reader may take while it reads one sheet. A file past
// them was made to exhaust the reader, not by a spreadsheet program, or
// holds far more than a table of scores. Together they keep any one read
// within about 10 s and 512 MiB on a 2-core machine (bench/README.md,
// "Hostile workbooks"), whatever the file holds.

#include <cstddef>
#include <cstdint>

namespace tallimer::workbook {

inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

// For the sheet's CSV text, and for any one text a reader keeps while it
// reads (a cell, the shared strings). A sheet's text may stand twice in
// memory while its merged ranges are filled in, beside its notes: 128 MiB
// keeps that under 512 MiB, and is a million students with 100 bytes of
// scores each.
inline constexpr std::size_t kTextLimit = std::size_t{128} << 20;

// Levels of nested elements in any XML part. A sheet nests 6 or 7 deep, a
// cell's rich text a few more; expat and the readers keep a frame a level.
inline constexpr int kMaxDepth = 256;

// Shared strings of an .xlsx: 4 bytes each beside their text even when
// empty. 16 777 216 is 64 MiB of offsets, and more names and texts than
// the 8 388 608 cells a sheet may hold could show.
inline constexpr std::size_t kMaxSharedStrings = std::size_t{1} << 24;

// Cells with text in a sheet, merged copies included: each may carry a
// 12-byte note (a date, a merged copy) that the text limit does not count.
// 8 388 608 is 8 cells for each row of the grid, and 96 MiB of notes.
inline constexpr std::size_t kMaxCells = std::size_t{1} << 23;

// Merged ranges of a sheet, counted as they arrive: each costs about 200
// bytes while the sheet is read. A range per class or per title comes to
// hundreds; 65 536 is a range on every 16th row of the grid.
inline constexpr std::size_t kMaxMergedRanges = std::size_t{1} << 16;

// Sheets, relationships and cell styles a workbook lists, each kind
// counted alone: Excel allows 64 000 cell styles and far fewer sheets.
inline constexpr std::size_t kMaxEntries = 65536;

// The names a workbook's lists keep (its sheets', their relationships'
// ids, types and targets), all together: a tag may hold 32 MiB, so
// without it a list of a few such names would take hundreds. Excel's sheet
// names are at most 31 characters; 16 MiB is far more than 65 536 sheets
// need.
inline constexpr std::size_t kMaxNamesText = std::size_t{16} << 20;

// Inflated XML read for one sheet, all parts together: expat reads plain
// text at about 200 MB/s here, so 512 MiB is 3 s (the smallest elements,
// 60 MB/s, meet kMaxElements first). A whole grid's exam of 1 048 575
// rows by 6 columns is 280 MB of .xlsx markup, read in 5 s.
inline constexpr std::uint64_t kMaxMarkup = std::uint64_t{512} << 20;

// Elements read for one sheet, all parts together: each costs expat and
// a reader about 100 ns however small, so 2^25 of them are 3-4 s. A cell
// is 2 or 3 elements.
inline constexpr std::uint64_t kMaxElements = std::uint64_t{1} << 25;

// What expat may hold at once for one part: a tag and its attributes stand
// whole in its buffer, so a tag of a gigabyte would take a gigabyte and
// more as the buffer doubles. A sheet's tags are a few hundred bytes.
inline constexpr std::size_t kMaxParserMemory = std::size_t{32} << 20;

} // namespace tallimer::workbook
