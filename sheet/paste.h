#pragma once
// What a teacher pastes, read the way it was copied: a cell, a column, a
// row, a block from a spreadsheet with its header row and its name column,
// or scores typed on one line between blanks or Chinese commas. Every paste
// of the window, however it is made, goes through ReadPaste, and nothing
// of the text is dropped: it is read whole, or refused with a message that
// says where and why.

#include "sheet/sheet.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer {

// Full-width digits, "．", "。" and "－" (what a Chinese input method types
// in its full-width mode and its Chinese punctuation mode) as their ASCII
// forms, the two points as decimalMark; everything else as it was. Typed
// keys, an input method's commit and a paste are all folded by it.
std::string FoldFullWidth(std::string_view text, char decimalMark = '.');

// The text's rows of cells. Lines end at LF, CR LF or CR. A text with a
// tab anywhere is a spreadsheet's: its cells are separated by tabs alone,
// so a cell may hold blanks ("Zhang San") and an empty cell keeps the
// columns after it in place. Any other text is separated by runs of blanks
// (the ideographic space included), "，", "、", ";", "；", and "," when the
// decimal mark is not ",". Cells are trimmed of blanks; rows without a
// cell that holds anything are left out. Expects folded text.
struct PastedRow {
    std::size_t line = 0;           // from 1
    std::vector<std::string> cells; // by column from 1; empty ones stay
};
std::vector<PastedRow> SplitPastedRows(std::string_view text, char decimalMark);

// What a teacher writes in place of the score of a student who did not sit
// the paper; the report tool passes over the same marks in a table.
inline constexpr std::array<std::string_view, 4> kAbsentMarks = {"缺考", "缺", "缺席", "免考"};

struct PasteReading {
    enum class Kind : std::uint8_t {
        Nothing, // blanks only
        Entry,   // one cell that is a score: it goes into the entry box
        Scores,  // the scores to add to the list, in order
    };
    Kind kind = Kind::Nothing;
    std::string entry;
    std::vector<PastedCell> scores;
    // The header cell of the score column (of the header row when that
    // cell is empty) when a header row was passed over.
    std::string skippedHeader;
    bool headerSkipped = false;
    // Absent marks (kAbsentMarks) among the scores, passed over.
    std::size_t absentSkipped = 0;
};

// Reads a pasted text (folded first) by these rules:
// - one cell alone is the entry when it is a score, and an error when not;
// - a first row without a score, followed by rows with scores, is a header
//   and is passed over;
// - a block of two rows or more whose other columns hold no scores (names,
//   numbers kept as text such as "007", student numbers past the largest
//   full mark, or a column whose header ends in 号 or is "ID") gives its
//   one column of scores, empty cells (an absent student) passed over;
//   several columns of scores then refuse the paste, naming them by their
//   header cells ("第 3 列" without a header);
// - an absent mark (缺考, 缺, 缺席, 免考) among the scores is passed over
//   and counted;
// - a column, a row or a block of nothing but scores gives them all, row
//   by row.
// A cell of the scores that is no score refuses the whole paste with
// EConvertError naming its line, and its column when the paste has more
// than one ("第 12 行第 3 列：" and the conversion message); a single cell's
// error is the conversion's own.
PasteReading ReadPaste(std::string_view text, char decimalMark);

} // namespace tallimer
