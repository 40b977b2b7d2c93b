#pragma once
// The report tool's JSON and CSV cut back to what they held before the
// figures beyond the fourteen (the rates, the gaps, the paper, the
// segments): those come after every other key of an object and after
// every other column, so a test of the fourteen compares the rest byte for
// byte, and the figures beyond are checked against their own reference
// (exam_figures_test.py).

#include <string>
#include <string_view>

namespace tallimer {

// JSON: each object's keys from "excellent_count" on. CSV (from its
// byte-order mark): each row's cells from the header's 优秀人数 on.
inline std::string WithoutExamFigures(std::string_view out)
{
    std::string kept;
    if (out.starts_with("\xEF\xBB\xBF")) {
        const std::size_t headerEnd = out.find("\r\n");
        const std::size_t first = out.find(",优秀人数");
        if (first == std::string_view::npos || first > headerEnd)
            return std::string(out);
        std::size_t columns = 1;
        for (std::size_t i = 0; i < first; ++i)
            columns += out[i] == ',';
        for (std::size_t start = 0; start < out.size();) {
            std::size_t end = out.find("\r\n", start);
            end = end == std::string_view::npos ? out.size() : end;
            std::size_t cell = 1;
            bool quoted = false;
            std::size_t cut = end;
            for (std::size_t i = start; i < end; ++i) {
                if (out[i] == '"')
                    quoted = !quoted;
                else if (out[i] == ',' && !quoted && ++cell > columns) {
                    cut = i;
                    break;
                }
            }
            kept.append(out.substr(start, cut - start));
            kept.append(out.substr(end, std::min<std::size_t>(2, out.size() - end)));
            start = end + 2;
        }
        return kept;
    }
    constexpr std::string_view kFirst = ",\"excellent_count\":";
    std::size_t from = 0;
    for (std::size_t at; (at = out.find(kFirst, from)) != std::string_view::npos;) {
        kept.append(out.substr(from, at - from));
        // On to the brace that closes the object, past nested ones and
        // strings.
        int depth = 0;
        bool inString = false;
        std::size_t i = at + 1;
        for (; i < out.size(); ++i) {
            const char c = out[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth-- == 0)
                    break;
            }
        }
        from = i;
    }
    kept.append(out.substr(from));
    return kept;
}

} // namespace tallimer
