#pragma once
// The whole grade's table of every score (一分一段) as a file: for each
// subject, every score that occurs from the highest down, how many have
// it, how many have it or more, and their share of the students with a
// score. Comma-separated in UTF-8 with a byte-order mark and CR LF, as the
// summary table is, for spreadsheet programs on Chinese systems.

#include "analysis/analysis.h"

#include <string>

namespace tallimer::analysis {

std::string OnePointCsv(const Analysis& analysis);

// Writes OnePointCsv to path in one step (FileReplacement). Throws
// ReportWriteError, naming the file and what to do, when it cannot.
void WriteOnePointCsv(const Analysis& analysis, const std::string& path);

} // namespace tallimer::analysis
