#include "cli/table_source.h"

#include "cli/csv_scan.h"
#include "cli/errors.h"
#include "cli/table_encoding.h"
#include "cli/table_text.h"
#include "sheet/sheet.h"
#include "workbook/workbook_loader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace tallimer::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads the whole of an input, for a conversion.
std::string Whole(Input& input)
{
    // Past this a table is no export of a spreadsheet's; a converted one
    // is held in memory.
    constexpr std::uint64_t kMaxConverted = std::uint64_t{1} << 30;
    std::string all;
    input.ForEachPiece([&](std::string_view piece) {
        if (all.size() + piece.size() > kMaxConverted)
            throw LineError(input.name() + ": " + Tr("too large to convert: save it as UTF-8 CSV"));
        all.append(piece);
    });
    return all;
}

// Whether one of the sheet's first rows names every column asked for, as
// the header search will look for it.
bool HoldsColumns(const workbook::SheetText& sheet, const SourceOptions& options)
{
    if (!options.holdsColumns)
        return true;
    CsvScanner scanner(',');
    std::uint64_t rows = 0;
    bool holds = false;
    const auto row = [&](const std::vector<std::string_view>& cells, std::uint64_t) {
        if (holds || rows >= kHeaderSearchRows)
            return;
        ++rows;
        std::vector<std::string> names;
        for (const std::string_view cell : cells)
            names.emplace_back(TrimBlanks(cell));
        holds = options.holdsColumns(names);
    };
    // The first rows only, a piece at a time: a sheet is often large.
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    const std::string_view csv = sheet.csv;
    for (std::size_t at = 0; at < csv.size() && !holds && rows < kHeaderSearchRows; at += kPiece)
        if (!scanner.Feed(csv.substr(at, kPiece), row))
            return holds;
    if (!holds && rows < kHeaderSearchRows)
        (void)scanner.Finish(row);
    return holds;
}

// The sheet asked for; asked for none, the first sheet not hidden that
// holds the columns (a sheet of instructions before the scores is passed
// over), or the first not hidden when none does, whose reading then names
// the columns it lacks.
workbook::SheetText ChooseSheet(const std::string& path, workbook::Format format, const SourceOptions& options)
{
    workbook::SheetText first = workbook::LoadSheet(path, format, options.sheet);
    if (!options.sheet.empty() || HoldsColumns(first, options))
        return first;
    for (std::size_t from = first.index + 1;;) {
        workbook::SheetText next;
        try {
            next = workbook::LoadSheet(path, format, "", from);
        } catch (const workbook::WorkbookError& e) {
            if (e.kind() == workbook::WorkbookError::Kind::NoSheet)
                return first;
            throw;
        }
        // A reader that went back would have the search go round for ever.
        if (next.index < from)
            return first;
        if (HoldsColumns(next, options))
            return next;
        from = next.index + 1;
    }
}

bool IsWorkbook(FileKind kind)
{
    return kind == FileKind::Xlsx || kind == FileKind::Ods || kind == FileKind::Xls || kind == FileKind::Html ||
           kind == FileKind::SpreadsheetMl;
}

workbook::Format FormatOf(FileKind kind)
{
    return kind == FileKind::Ods             ? workbook::Format::Ods
           : kind == FileKind::Xls           ? workbook::Format::Xls
           : kind == FileKind::Html          ? workbook::Format::Html
           : kind == FileKind::SpreadsheetMl ? workbook::Format::SpreadsheetMl
                                             : workbook::Format::Xlsx;
}

// load(), its workbook's errors said as the table reader's: a sheet not
// there as a column's error, a damaged workbook as a row's.
template <class Load>
auto Loaded(const std::string& name, Load&& load)
{
    try {
        return load();
    } catch (const workbook::WorkbookError& e) {
        switch (e.kind()) {
        case workbook::WorkbookError::Kind::NoSheet:
            throw ColumnError(name + ": " + e.what());
        case workbook::WorkbookError::Kind::Damaged:
            throw LineError(name + ": " + e.what());
        default:
            throw InputError(name, e.what());
        }
    }
}

// Puts a sheet read in the input's place, as CSV text.
void Hold(Input& input, workbook::SheetText sheet, const SourceOptions& options)
{
    if (options.notes)
        options.notes->push_back(Tr("%1: sheet %2", {input.name(), sheet.sheet}));
    auto held = std::make_shared<workbook::SheetText>(std::move(sheet));
    const std::string csv = std::move(held->csv);
    input.Hold(csv, {',', std::move(held)});
}

// Puts a workbook's sheet in the input's place, as CSV text.
void HoldSheet(Input& input, FileKind kind, const SourceOptions& options)
{
    const std::string& name = input.name();
    if (name == "-")
        throw LineError(name + ": " + Tr("a workbook cannot be read from standard input: give its file name"));
    Hold(input, Loaded(name, [&] { return ChooseSheet(name, FormatOf(kind), options); }), options);
}

// Whether a cell of the sheet holds a number: a sheet of instructions
// holds none.
bool HoldsANumber(const workbook::SheetText& sheet)
{
    CsvScanner scanner(',');
    bool found = false;
    const auto row = [&](const std::vector<std::string_view>& cells, std::uint64_t) {
        for (const std::string_view cell : cells) {
            const std::string_view text = TrimBlanks(cell);
            double x = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x);
            found = found || (!text.empty() && error == std::errc() && end == text.data() + text.size());
        }
    };
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    const std::string_view csv = sheet.csv;
    for (std::size_t at = 0; at < csv.size() && !found; at += kPiece)
        if (!scanner.Feed(csv.substr(at, kPiece), row))
            return found;
    if (!found)
        (void)scanner.Finish(row);
    return found;
}

// Every sheet not hidden that holds the columns and a number (a sheet of
// instructions is none), in the workbook's order.
std::vector<workbook::SheetText> SheetsHoldingColumns(const std::string& name, workbook::Format format,
                                                      const SourceOptions& options)
{
    std::vector<workbook::SheetText> sheets;
    for (std::size_t from = 0;;) {
        std::optional<workbook::SheetText> next;
        try {
            next = Loaded(name, [&] { return workbook::LoadSheet(name, format, "", from); });
        } catch (const ColumnError&) {
            break; // no sheet from here on
        }
        // A reader that went back would have the search go round for ever.
        if (next->index < from)
            break;
        from = next->index + 1;
        if (HoldsColumns(*next, options) && HoldsANumber(*next))
            sheets.push_back(std::move(*next));
    }
    if (sheets.empty())
        throw ColumnError(Tr("%1: no sheet holds the columns named", {name}));
    return sheets;
}

// Puts in the input's place the UTF-8 table the reader reads of it, or
// throws what the input is when it is no table.
void Convert(Input& input, FileKind kind, const SourceOptions& options)
{
    const std::string& name = input.name();
    std::string text;
    char delimiter = options.delimiter ? (*options.delimiter)[0] : ',';
    switch (kind) {
    case FileKind::Pdf:
    case FileKind::Utf16NoMark:
        throw LineError(name + ": " + KindProblem(kind, false));
    case FileKind::Xlsx:
    case FileKind::Ods:
    case FileKind::Xls:
    case FileKind::Html:
    case FileKind::SpreadsheetMl:
        return HoldSheet(input, kind, options);
    case FileKind::Utf16Le:
    case FileKind::Utf16Be: {
        const std::string all = Whole(input);
        std::uint64_t bad = 0;
        std::optional<std::string> utf8 = Utf16ToUtf8(std::string_view(all).substr(2), kind == FileKind::Utf16Be, bad);
        if (!utf8)
            throw LineError(name + ": " + Tr("not valid UTF-16 at byte %1: save it again as UTF-8 CSV",
                                              {std::to_string(bad + 2)}));
        text = std::move(*utf8);
        if (!options.delimiter)
            delimiter = '\t'; // as spreadsheet programs export it
        break;
    }
    case FileKind::Text: {
        // A delimiter of more than one byte.
        text = Whole(input);
        if (std::string_view(text).starts_with(kByteOrderMark))
            text.erase(0, kByteOrderMark.size());
        if (!IsUtf8(text)) {
            std::optional<std::string> utf8 = Gb18030ToUtf8(text);
            if (!utf8)
                throw LineError(name + ": " + Tr("neither UTF-8 nor GB18030 text: save it as UTF-8 CSV"));
            text = std::move(*utf8);
        }
        break;
    }
    }
    if (options.delimiter && options.delimiter->size() > 1) {
        text = ResplitTable(text, *options.delimiter);
        delimiter = ',';
    }
    input.Hold(text, {delimiter, nullptr});
}

// The encoding of a text that is read as it stands, from its pieces in
// order until their bytes past ASCII decide it. A NUL byte ends the text
// for this as for its reading: what comes before it is read as UTF-8 if
// it has not decided otherwise.
bool DecideGbk(Input& input)
{
    using Encoding = EncodingDecider::Encoding;
    EncodingDecider decider;
    std::unique_ptr<char[]> piece(new char[Input::kPieceSize]);
    for (std::uint64_t offset = 0;;) {
        const std::size_t got = input.ReadAt(piece.get(), offset, Input::kPieceSize);
        std::string_view bytes(piece.get(), got);
        if (offset == 0 && bytes.starts_with(kByteOrderMark))
            return false;
        if (decider.Feed(bytes) != Encoding::Undecided)
            break;
        if (got < Input::kPieceSize)
            return decider.Finish() == Encoding::Gbk;
        if (std::memchr(bytes.data(), '\0', bytes.size()))
            return false;
        offset += got;
    }
    return decider.encoding() == Encoding::Gbk;
}

} // namespace

SheetList SheetList::Parse(const std::string& text)
{
    SheetList list;
    if (text == "all") {
        list.all = true;
        return list;
    }
    std::string_view rest = text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        if (const std::string_view item = TrimBlanks(rest.substr(0, comma)); !item.empty())
            list.sheets.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return list;
}

std::vector<std::string> SplitSheets(std::deque<Input>& inputs, const SheetList& list, const SourceOptions& options)
{
    std::deque<Input> split;
    std::vector<std::string> names;
    for (Input& input : inputs) {
        const std::string& name = input.name();
        if (name == "-")
            throw UsageError(Tr("--sheet with several sheets reads workbooks: give file names, not standard input"));
        input.Settle();
        std::unique_ptr<char[]> start(new char[Input::kPieceSize]);
        const std::size_t got = input.ReadAt(start.get(), 0, Input::kPieceSize);
        const FileKind kind = SniffFile(std::string_view(start.get(), got));
        if (!IsWorkbook(kind)) {
            split.emplace_back(name);
            names.emplace_back();
            continue;
        }
        const workbook::Format format = FormatOf(kind);
        std::vector<workbook::SheetText> sheets;
        if (list.all)
            sheets = SheetsHoldingColumns(name, format, options);
        else
            for (const std::string& sheet : list.sheets)
                sheets.push_back(Loaded(name, [&] { return workbook::LoadSheet(name, format, sheet); }));
        for (workbook::SheetText& sheet : sheets) {
            Input& one = split.emplace_back(name);
            one.Settle();
            names.push_back(sheet.sheet);
            Hold(one, std::move(sheet), options);
        }
    }
    inputs.swap(split);
    return names;
}

TableSource SettleTable(Input& input, const SourceOptions& options)
{
    input.Settle();
    std::unique_ptr<char[]> start(new char[Input::kPieceSize]);
    const std::size_t got = input.held() ? 0 : input.ReadAt(start.get(), 0, Input::kPieceSize);
    if (!input.held()) {
        if (const FileKind kind = SniffFile(std::string_view(start.get(), got));
            kind != FileKind::Text || (options.delimiter && options.delimiter->size() > 1))
            Convert(input, kind, options);
    }
    if (const Input::Held* held = input.held())
        return {held->delimiter, false, held->sheet.get()};
    if (!input.gbk())
        input.DecidedGbk(DecideGbk(input));
    const char delimiter =
        options.delimiter ? (*options.delimiter)[0] : SniffDelimiter(std::string_view(start.get(), got));
    if (!options.delimiter && delimiter != ',' && options.notes) {
        const std::string note = delimiter == '\t' ? Tr("%1: its columns are separated by tabs", {input.name()})
                                                   : Tr("%1: its columns are separated by semicolons", {input.name()});
        // Said once, however many readings the run makes.
        if (std::find(options.notes->begin(), options.notes->end(), note) == options.notes->end())
            options.notes->push_back(note);
    }
    return {delimiter, *input.gbk(), nullptr};
}

} // namespace tallimer::cli
