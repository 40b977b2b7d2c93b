#include "sheet/sheet.h"

#include "sheet/errors.h"

#include <new>

namespace tallimer {

void Recalculate(Sheet& sheet)
{
    if (sheet.items.empty()) {
        sheet.results = ResultTexts{};
        return;
    }
    ResultTexts texts = ComputeResults(
        [&](auto&& visit) {
            for (const std::string& item : sheet.items)
                visit(item);
        },
        sheet.decimalMark);
    sheet.dataSaved = false;
    sheet.results = std::move(texts);
}

char32_t FilterKey(char32_t key, char decimalMark)
{
    if (key == U'.' || key == static_cast<char32_t>(static_cast<unsigned char>(decimalMark)))
        return static_cast<char32_t>(static_cast<unsigned char>(decimalMark));
    if (key == 8 || key == 13 || (key >= U'0' && key <= U'9'))
        return key;
    return 0;
}

bool IsBlankItem(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

bool CommitEntry(Sheet& sheet, std::string& entry)
{
    if (IsBlankItem(entry))
        return false;
    if (sheet.items.size() >= sheet.capacity)
        throw EOutOfResources("Unable to insert a line");
    try {
        sheet.items.push_back(entry);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Unable to insert a line");
    }
    entry.clear();
    Recalculate(sheet);
    return true;
}

void TakeBackLast(Sheet& sheet)
{
    DeleteItem(sheet, static_cast<std::ptrdiff_t>(sheet.items.size()) - 1);
}

void DeleteItem(Sheet& sheet, std::ptrdiff_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < sheet.items.size())
        sheet.items.erase(sheet.items.begin() + index);
    Recalculate(sheet);
}

void ClearSheet(Sheet& sheet, const std::function<Answer()>& askSaveFirst,
                const std::function<void()>& save)
{
    if (!sheet.dataSaved && askSaveFirst() == Answer::Yes)
        save();
    sheet.items.clear();
    Recalculate(sheet);
}

} // namespace tallimer
