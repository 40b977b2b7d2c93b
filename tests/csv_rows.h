#pragma once
// A row as tests/csv_rows.py prints it, for tests that hold a reader's rows
// to Python's csv module: "LINE: CELLS", the cells a JSON list.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::tests {

// A cell as Python's json.dumps(..., ensure_ascii=False) writes it.
inline std::string PythonJson(std::string_view cell)
{
    std::string out = "\"";
    for (const char c : cell) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

// One row's line, its first wanted cells only.
template <class Cell>
std::string PythonRow(std::uint64_t line, const std::vector<Cell>& cells, std::size_t wanted = SIZE_MAX)
{
    std::string text = std::to_string(line);
    text += ": [";
    for (std::size_t i = 0; i < std::min(wanted, cells.size()); ++i) {
        if (i > 0)
            text += ", ";
        text += PythonJson(cells[i]);
    }
    return text + "]\n";
}

} // namespace tallimer::tests
