#pragma once
// The files a run writes (--record, --xlsx, --pdf), checked as one set
// before anything is read: none of them may be an input, by any path, a
// link or standard input, nor another of them, as a run that writes where
// it reads would replace the very table it analyses.

#include "cli/input.h"

#include <deque>
#include <string>
#include <vector>

namespace tallimer::cli {

class OutputDestinations {
public:
    // A destination named on the command line: the option that names it
    // and its name as given.
    void Add(std::string option, std::string name);

    // By name, before any input is opened: a destination that is an input
    // by its path, or that another destination names too. Throws
    // UsageError.
    void CheckNames(const std::vector<std::string>& inputs) const;

    // By what the opened inputs are: a destination that is one of them
    // through a hard link, a link or standard input. Throws UsageError.
    void CheckInputs(const std::deque<Input>& inputs) const;

private:
    struct Destination {
        std::string option;
        std::string name;
    };
    std::vector<Destination> destinations_;
};

} // namespace tallimer::cli
