// Recalculate over arbitrary lists (one item a line): either all fourteen
// texts are written, or exactly one of the three documented errors is raised
// and nothing changed.

#include "base/errors.h"
#include "sheet/sheet.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallimer;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    Sheet sheet;
    sheet.items = {"85", "59.9"};
    Recalculate(sheet);
    const ResultTexts before = sheet.results;
    sheet.dataSaved = true;

    sheet.items.clear();
    while (!rest.empty() && sheet.items.size() < 4096) {
        const std::size_t end = rest.find('\n');
        sheet.items.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::vector<std::string> items = sheet.items;
    try {
        Recalculate(sheet);
    } catch (const EConvertError& e) {
        // The message names the first invalid item (as far as a C string
        // can carry it: up to a NUL byte).
        bool named = false;
        for (const std::string& item : items) {
            const std::string message = "'" + item + "' is not a valid floating point value";
            named = named || message.c_str() == std::string_view(e.what());
        }
        if (!named)
            std::abort();
        if (sheet.results != before || !sheet.dataSaved || sheet.items != items)
            std::abort();
        return 0;
    } catch (const EOverflow&) {
        if (sheet.results != before || !sheet.dataSaved)
            std::abort();
        return 0;
    } catch (const EInvalidOp&) {
        if (sheet.results != before || !sheet.dataSaved)
            std::abort();
        return 0;
    }
    for (const std::string& text : sheet.results)
        if (text.empty() != items.empty())
            std::abort();
    if (!items.empty() && sheet.dataSaved)
        std::abort();
    return 0;
}
