#include "analysis/sheet_names.h"

#include "analysis/cell_text.h"
#include "base/utf8.h"

#include <set>

namespace tallimer::analysis {
namespace {

constexpr std::size_t kMaxUnits = 31;
constexpr std::string_view kForbidden = "[]:*?/\\";
// In place of the "_" that starts "_x0041_", which the file format reads
// as an escaped "A". The escaped form ("_x005F_x0041_") would count
// against the length limit as written, and a chart's reference to the
// sheet would have to spell the name the same way.
constexpr std::string_view kEscapeBreaker = "＿"; // U+FF3F, full-width low line

// UTF-16 units: two for a character beyond the Basic Multilingual Plane.
std::size_t Units(char32_t code) { return code > 0xFFFF ? 2 : 1; }

// The name with every character a sheet name cannot hold replaced.
std::string Cleaned(std::string_view name)
{
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence sequence = ReadUtf8(name, at);
        if (sequence.length == 0) {
            out += '_';
            ++at;
            continue;
        }
        const char32_t code = sequence.code;
        const bool forbidden = code < 0x20 || code == 0x7F || code == 0xFFFE || code == 0xFFFF ||
                               (code < 0x80 && kForbidden.find(static_cast<char>(code)) != std::string_view::npos);
        if (forbidden)
            out += '_';
        else if (EscapeAt(name, at))
            out += kEscapeBreaker;
        else
            out.append(name.substr(at, sequence.length));
        at += sequence.length;
    }
    return out;
}

// The longest start of a well-formed name that fits in units.
std::string Cut(std::string_view name, std::size_t units)
{
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < name.size()) {
        const Utf8Sequence sequence = ReadUtf8(name, at);
        if (used + Units(sequence.code) > units)
            break;
        used += Units(sequence.code);
        at += sequence.length;
    }
    return std::string(name.substr(0, at));
}

// A cut can bring an apostrophe to the end again, so this comes last.
std::string WithoutEndApostrophes(std::string name)
{
    if (!name.empty() && name.front() == '\'')
        name.front() = '_';
    if (!name.empty() && name.back() == '\'')
        name.back() = '_';
    return name;
}

std::size_t UnitsOf(std::string_view name)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence sequence = ReadUtf8(name, at);
        units += Units(sequence.code);
        at += sequence.length;
    }
    return units;
}

// Sheet names are compared without case. Only ASCII letters are folded
// here: a clash that only a full Unicode case folding sees is left to the
// spreadsheet program.
std::string Key(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string Numbered(const std::string& name, int number)
{
    std::string suffix = "(";
    suffix += std::to_string(number);
    suffix += ')';
    std::string numbered = WithoutEndApostrophes(Cut(name, kMaxUnits - UnitsOf(suffix)));
    numbered += suffix;
    return numbered;
}

std::vector<std::string> SheetNames(const std::vector<Subject>& subjects, std::string_view suffix,
                                    const std::vector<std::string>& others)
{
    std::set<std::string> taken{Key(kSummarySheet), Key("History")};
    for (const std::string& other : others)
        taken.insert(Key(other));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        std::string name = Cleaned(subjects[i].name);
        if (name.empty()) {
            name = "科目";
            name += std::to_string(i + 1);
        }
        name = WithoutEndApostrophes(Cut(name + std::string(suffix), kMaxUnits));
        std::string chosen = name;
        for (int number = 2; taken.contains(Key(chosen)); ++number)
            chosen = Numbered(name, number);
        taken.insert(Key(chosen));
        names.push_back(std::move(chosen));
    }
    return names;
}

} // namespace

std::vector<std::string> SubjectSheetNames(const std::vector<Subject>& subjects)
{
    return SheetNames(subjects, "", {});
}

std::vector<std::string> SpreadSheetNames(const std::vector<Subject>& subjects, const std::vector<std::string>& taken)
{
    return SheetNames(subjects, " 分析", taken);
}

std::vector<std::string> OnePointSheetNames(const std::vector<Subject>& subjects, const std::vector<std::string>& taken)
{
    return SheetNames(subjects, " 一分一段", taken);
}

} // namespace tallimer::analysis
