#pragma once
// Room for a text that grows as a workbook is read, made before the text
// is taken: a std::string doubles its capacity as it grows, so a text let
// grow to the limit could hold nearly twice the limit at the last step.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// Whether more bytes fit in text within limit; if they do, text has the
// capacity for them, and never more than limit. The capacity doubles, but
// goes to limit at once from past a quarter of it, so that the old and the
// new buffer together never pass 1.5 times limit.
inline bool MakeRoom(std::string& text, std::size_t more, std::size_t limit)
{
    if (text.size() > limit || more > limit - text.size())
        return false;
    const std::size_t needed = text.size() + more;
    if (needed <= text.capacity())
        return true;
    std::size_t capacity = std::max(needed, 2 * text.capacity());
    if (capacity > limit / 2)
        capacity = limit;
    // libstdc++'s reserve doubles any capacity asked for below twice the
    // present one: a new string takes exactly what it is asked.
    if (capacity < 2 * text.capacity()) {
        std::string grown;
        grown.reserve(capacity);
        grown.append(text);
        text.swap(grown);
    } else {
        text.reserve(capacity);
    }
    return true;
}

// Appends more to text if it fits within limit (see MakeRoom).
inline bool AppendWithin(std::string& text, std::string_view more, std::size_t limit)
{
    if (!MakeRoom(text, more.size(), limit))
        return false;
    text.append(more);
    return true;
}

} // namespace tallimer::workbook
