#pragma once
// What a table's reading says besides its figures: the problems that stop
// a column, and the notes said whatever the user asked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tallimer::cli {

// How many of a run's problems (bad cells and rows) its message lists.
inline constexpr std::size_t kProblemsShown = 20;

// The bad rows and cells of one score column: the run goes on to find the
// others, and ends at the end of its first pass with all of them.
class ProblemList {
public:
    void Add(std::string message);
    std::uint64_t count() const { return count_; }
    // The problems found, one a line, the first kProblemsShown of them.
    std::string Text() const;

private:
    std::vector<std::string> shown_;
    std::uint64_t count_ = 0;
};

// A row passed over as a summary of others, and where it stands.
struct SummaryRow {
    std::size_t input = 0;
    std::string where; // "line 12 平均分"
};

// The note for an input's summary rows (those of rows whose input is
// input), naming the first few; empty when it has none.
std::string SummaryRowsNote(const std::string& inputName, std::size_t input, const std::vector<SummaryRow>& rows);

// Adds note to notes unless it is there already.
void AddOnce(std::vector<std::string>& notes, const std::string& note);

} // namespace tallimer::cli
