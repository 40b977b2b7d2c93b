#pragma once
// The analysis as the report writers' modules take it: one flat record
// (base/flat_record.h) that follows the structs of analysis/analysis.h
// field by field, so that a figure added there reaches the workbook, the
// PDF file and the printer with no change here.

#include "analysis/analysis.h"
#include "base/flat_record.h"

#include <string>
#include <string_view>

namespace tallimer::flat {

// A band rule travels as its full mark.
template <>
struct RecordAs<BandRule> {
    static int Put(const BandRule& rule) { return rule.fullMark(); }
    static BandRule Take(int fullMark)
    {
        if (!BandRule::IsValidFullMark(fullMark))
            throw RecordError("the record holds no valid full mark");
        return BandRule(fullMark);
    }
};

} // namespace tallimer::flat

namespace tallimer::analysis {

// A report file's request: where to write it, and what.
inline std::string ReportRequest(const std::string& path, const Analysis& analysis)
{
    return flat::Record(path, analysis);
}

inline void ReadReportRequest(std::string_view request, std::string& path, Analysis& analysis)
{
    flat::Unrecord(request, path, analysis);
}

} // namespace tallimer::analysis
