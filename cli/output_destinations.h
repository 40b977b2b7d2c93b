#pragma once
// The files a run writes (--record, --xlsx, --pdf), checked as one set
// before anything is read: none of them may be an input, by any path, a
// link or standard input, nor another of them, as a run that writes where
// it reads would replace the very table it analyses; none may be anything
// but a file (a folder, a device, a FIFO). "-" is standard output, for the
// files that are written whole.

#include "cli/input.h"

#include <deque>
#include <string>
#include <vector>

namespace tallimer::cli {

class OutputDestinations {
public:
    // A destination named on the command line: the option that names it
    // and its name as given. A binary one (a workbook, a PDF) may be "-",
    // standard output, but not where that is a terminal; the record,
    // appended to under a lock, must be a file.
    void Add(std::string option, std::string name, bool binary);

    // By name and kind, before any input is opened: a destination that is
    // an input by its path, that another destination names too, that is no
    // file, or that takes standard output from another output (`printed`,
    // the option that prints there, or nothing). Throws UsageError.
    void CheckNames(const std::vector<std::string>& inputs, const char* printed) const;

    // By what the opened inputs are: a destination that is one of them
    // through a hard link, a link or standard input. Throws UsageError.
    void CheckInputs(const std::deque<Input>& inputs) const;

private:
    struct Destination {
        std::string option;
        std::string name;
        bool binary;
    };
    std::vector<Destination> destinations_;
};

} // namespace tallimer::cli
