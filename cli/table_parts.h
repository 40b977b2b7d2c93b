#pragma once
// The first pass over a large table file, read in parts on several threads
// at once. Nothing here is needed to read a table: a file of one part, a
// pipe, or a machine of one core is read plainly, and a table read in parts
// gives the very figures and messages the plain reading does. The table
// reader (cli/table.h) comes in through one seam, FirstPassReader.

#include "cli/input.h"
#include "cli/score_log.h"
#include "cli/table_encoding.h"
#include "cli/table_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::cli {

// Where the parts of a file start that other threads are to read: just
// after the first line end past every partBytes. Whether such a line end
// ends a row, and not a line inside a quoted cell, is known once the rows
// before it are read. None for files of one part, pipes, or a machine of
// one core: the file is then read plainly.
std::vector<std::uint64_t> PartStarts(const Input& input, std::uint64_t partBytes);

// How the parts are to read rows, known once the header (if any) is read.
struct PartRows {
    char delimiter = ',';
    // The columns of each score column read.
    LaneColumns lanes;
    // Whether a score column is still on trial (ColumnRequest::all): a
    // cell that is no score, or a number past the largest full mark, then
    // says it is no column of scores rather than making the part unusable.
    std::vector<bool> onTrial;
    std::vector<bool> done; // read no further
    CellRules rules;
    // Undecided: a part with a byte past ASCII cannot be read, as its
    // encoding is decided by the reader of the file's start.
    EncodingDecider::Encoding encoding = EncodingDecider::Encoding::Undecided;
};

// What a part read of one score column.
struct PartLane {
    ScoreLog log;
    std::vector<std::uint64_t> absent; // by the part's group number
    std::uint64_t scores = 0;
    bool noScores = false; // on trial, and a cell said it is none

    explicit PartLane(std::uint64_t budget) : log(budget) {}
};

// What reading in parts asks of the reader of the file's start: it reads
// the rows up to the first part, and on from the first part that cannot be
// taken, each message as a plain reading gives it; it takes the scores of
// the parts that can.
class FirstPassReader {
public:
    // The next piece of the file, in order from its start.
    virtual void Feed(std::string_view piece) = 0;
    // How the parts are to read rows; nothing until the header is read.
    virtual std::optional<PartRows> Rows() const = 0;
    // Hands out the rows the text so far ends; whether it ends a row.
    virtual bool SettleAtRowStart() = 0;
    // The lines of the parts taken, before the next piece.
    virtual void SkipLines(std::uint64_t lines) = 0;
    // A part's scores, next in file order, as each score column read them
    // (by the order of PartRows::lanes); their groups are numbered in order
    // of first appearance in the part, as rawCells names them.
    virtual void TakePart(std::vector<PartLane>& lanes, const std::vector<std::string>& rawCells) = 0;

protected:
    ~FirstPassReader() = default;
};

// The first pass over input, from starts (PartStarts): this thread reads up
// to the first part, handing its pieces to the reader, while the other
// threads take the parts in turn, as does this one when it is done. A part
// is taken when the rows before it are all taken and end where it starts;
// from the first that is not, the reader reads on itself. An error, or a
// change of encoding, stops the other threads at their next piece. Throws
// what the reader throws, or InputError.
void ReadInParts(Input& input, const std::vector<std::uint64_t>& starts, std::optional<std::uint64_t> keptScoresLimit,
                 FirstPassReader& reader);

} // namespace tallimer::cli
