/*
 * Words the problems and notes of a table's reading for the user, cutting long lists short while
 * still counting what they leave out.
 */
#include "cli/table_notes.h"

#include "base/messages.h"

#include <algorithm>

namespace tallimer::cli {

void ProblemList::Add(std::string message)
{
    if (shown_.size() < kProblemsShown)
        shown_.push_back(std::move(message));
    // Counted past the cap too, so that Text can tell how many it leaves out: 23 added give 20
    // lines and "… and 3 more".
    ++count_;
}

std::string ProblemList::Text() const
{
    std::string text;
    for (const std::string& problem : shown_) {
        if (!text.empty())
            text += '\n';
        text += problem;
    }
    if (count_ > shown_.size())
        text += '\n' + Tr("… and %1 more", {std::to_string(count_ - shown_.size())});
    return text;
}

std::string SummaryRowsNote(const std::string& inputName, std::size_t input, const std::vector<SummaryRow>& rows)
{
    constexpr std::size_t kShown = 10;
    std::string where;
    std::size_t count = 0;
    for (const SummaryRow& row : rows) {
        if (row.input != input)
            continue;
        // count covers this input's rows only. The eleventh adds the ellipsis, later ones just
        // count: 12 rows name ten places and report 12.
        if (count < kShown)
            where += (count ? ", " : "") + row.where;
        else if (count == kShown)
            where += ", …";
        ++count;
    }
    if (count == 0)
        return {};
    return count == 1 ? Tr("%1: passed over 1 summary row: %2", {inputName, where})
                      : Tr("%1: passed over %2 summary rows: %3", {inputName, std::to_string(count), where});
}

void AddOnce(std::vector<std::string>& notes, const std::string& note)
{
    // Compares whole texts, keeping first-added order.
    if (std::find(notes.begin(), notes.end(), note) == notes.end())
        notes.push_back(note);
}

} // namespace tallimer::cli
