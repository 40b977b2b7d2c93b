#include "workbook/biff_sheet.h"

#include "base/messages.h"
#include "workbook/excel_date.h"
#include "workbook/little_endian.h"
#include "workbook/number_format.h"
#include "workbook/workbook_errors.h"
#include "workbook/xlsx_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>

namespace tallimer::workbook {
namespace {

// Record types ([MS-XLS] 2.3).
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000a;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFilePass = 0x002f;
constexpr std::uint16_t kContinue = 0x003c;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kXf = 0x00e0;
constexpr std::uint16_t kMergeCells = 0x00e5;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kFormat = 0x041e;
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kBiff8 = 0x0600;

WorkbookError Broken(const char* why) { return Damaged("the workbook", why); }

std::uint16_t U16(std::string_view bytes, std::size_t at)
{
    return LittleEndian16(bytes, at, "a record of it is shorter than its fields");
}

std::uint32_t U32(std::string_view bytes, std::size_t at)
{
    return LittleEndian32(bytes, at, "a record of it is shorter than its fields");
}

unsigned Byte(std::string_view bytes, std::size_t at)
{
    if (at >= bytes.size())
        throw Broken("a record of it is shorter than its fields");
    return static_cast<unsigned char>(bytes[at]);
}

double Double(std::string_view bytes, std::size_t at)
{
    const std::uint64_t bits =
        static_cast<std::uint64_t>(U32(bytes, at)) | static_cast<std::uint64_t>(U32(bytes, at + 4)) << 32;
    return std::bit_cast<double>(bits);
}

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
};

class Records {
public:
    Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}

    bool Next(Record& record)
    {
        if (at_ + 4 > stream_.size())
            return false;
        record.type = U16(stream_, at_);
        const std::size_t size = U16(stream_, at_ + 2);
        if (at_ + 4 + size > stream_.size())
            throw Broken("a record of it runs past its end");
        record.data = stream_.substr(at_ + 4, size);
        at_ += 4 + size;
        return true;
    }

    // The CONTINUE records that follow, if any, without taking the next
    // record of another type.
    bool NextContinue(Record& record)
    {
        Records ahead = *this;
        Record next;
        if (!ahead.Next(next) || next.type != kContinue)
            return false;
        *this = ahead;
        record = next;
        return true;
    }

private:
    std::string_view stream_;
    std::size_t at_;
};

// The characters of a BIFF8 string, count of them from pieces[0] at at
// on, as UTF-8. A string cut by a CONTINUE record goes on in the next
// piece after a byte that says again whether its characters are one
// byte (Latin-1) or two (UTF-16).
std::string Characters(const std::vector<std::string_view>& pieces, std::size_t at, std::size_t count, bool wide)
{
    std::string text;
    std::size_t piece = 0;
    std::uint32_t high = 0; // a high surrogate waiting for its low one
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= pieces[piece].size()) {
            if (++piece >= pieces.size())
                throw Broken("a text of it is shorter than it says");
            wide = (Byte(pieces[piece], 0) & 1) != 0;
            at = 1;
        }
        std::uint32_t c = 0;
        if (wide) {
            c = U16(pieces[piece], at);
            at += 2;
        } else {
            c = Byte(pieces[piece], at);
            at += 1;
        }
        if (c >= 0xd800 && c < 0xdc00) {
            high = c;
            continue;
        }
        if (c >= 0xdc00 && c < 0xe000 && high != 0)
            c = 0x10000 + ((high - 0xd800) << 10) + (c - 0xdc00);
        else if (c >= 0xdc00 && c < 0xe000)
            c = 0xfffd;
        if (high != 0 && c < 0x10000)
            AppendUtf8(text, 0xfffd);
        high = 0;
        AppendUtf8(text, c);
    }
    if (high != 0)
        AppendUtf8(text, 0xfffd);
    return text;
}

// An XLUnicodeString: a 16-bit count of characters, flags, and the
// sizes of the rich text runs and East Asian phonetic data it may carry
// before its characters.
std::string UnicodeString(const std::vector<std::string_view>& pieces, std::size_t at)
{
    const std::size_t count = U16(pieces[0], at);
    const unsigned flags = Byte(pieces[0], at + 2);
    at += 3;
    if (flags & 0x08)
        at += 2; // the count of rich text runs
    if (flags & 0x04)
        at += 4; // the size of the phonetic data
    return Characters(pieces, at, count, (flags & 1) != 0);
}

// A ShortXLUnicodeString (a sheet's name): an 8-bit count and a flag.
std::string ShortUnicodeString(std::string_view data, std::size_t at)
{
    const std::size_t count = Byte(data, at);
    const bool wide = (Byte(data, at + 1) & 1) != 0;
    return Characters({data}, at + 2, count, wide);
}

std::string_view ErrorText(unsigned code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0f: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1d: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2a: return "#N/A";
    default: return "#GETTING_DATA";
    }
}

// The workbook's globals: its date system, which cell formats show
// numbers as dates, and where the sheet asked for starts.
struct Globals {
    bool biff8 = false;
    bool date1904 = false;
    std::vector<std::uint16_t> formats; // each cell format's number format
    std::map<std::uint16_t, bool> customDates;
    std::optional<std::size_t> sheetStart;

    bool IsDate(std::uint16_t xf) const
    {
        if (xf >= formats.size())
            return false;
        const auto custom = customDates.find(formats[xf]);
        return custom != customDates.end() ? custom->second : IsBuiltInDateFormat(formats[xf]);
    }
};

Globals ReadGlobals(std::string_view stream, std::string_view sheetName)
{
    Globals globals;
    Records records(stream, 0);
    Record record;
    if (!records.Next(record) || record.type != kBof)
        throw Broken("it does not start with a workbook's first record");
    if (U16(record.data, 0) != kBiff8)
        return globals;
    globals.biff8 = true;
    while (records.Next(record) && record.type != kEof) {
        switch (record.type) {
        case kFilePass:
            throw WorkbookError(WorkbookError::Kind::Unreadable,
                                Tr("the workbook is protected by a password; open it in a spreadsheet program and save it without one"));
        case kDateMode:
            globals.date1904 = U16(record.data, 0) != 0;
            break;
        case kFormat:
            globals.customDates[U16(record.data, 0)] = IsDateFormatCode(UnicodeString({record.data}, 2));
            break;
        case kXf:
            globals.formats.push_back(U16(record.data, 2));
            break;
        case kBoundSheet:
            if (!globals.sheetStart && ShortUnicodeString(record.data, 6) == sheetName)
                globals.sheetStart = U32(record.data, 0);
            break;
        default:
            break;
        }
    }
    return globals;
}

class SheetReader {
public:
    SheetReader(const Globals& globals, BiffSheet& sheet) : globals_(globals), sheet_(sheet) {}

    void Formula(const Record& record)
    {
        const std::uint32_t row = U16(record.data, 0);
        const std::uint32_t column = U16(record.data, 2);
        if (U16(record.data, 12) != 0xffff) {
            Number(row, column, U16(record.data, 4), Double(record.data, 6));
            return;
        }
        switch (Byte(record.data, 6)) {
        case 0: // text, in the STRING record that follows
            pending_ = true;
            pendingRow_ = row;
            pendingColumn_ = column;
            break;
        case 1:
            Add(row, column, Byte(record.data, 8) ? "TRUE" : "FALSE", CellNote::Boolean);
            break;
        case 2:
            Add(row, column, std::string(ErrorText(Byte(record.data, 8))), CellNote::Error);
            break;
        default: // an empty text
            break;
        }
    }

    void String(Records& records, const Record& record)
    {
        std::vector<std::string_view> pieces = {record.data};
        Record more;
        while (records.NextContinue(more))
            pieces.push_back(more.data);
        std::string text = UnicodeString(pieces, 0);
        if (pending_) {
            Add(pendingRow_, pendingColumn_, std::move(text), std::nullopt);
            pending_ = false;
        }
    }

    void BoolErr(const Record& record)
    {
        const std::uint32_t row = U16(record.data, 0);
        const std::uint32_t column = U16(record.data, 2);
        const unsigned value = Byte(record.data, 6);
        if (Byte(record.data, 7))
            Add(row, column, std::string(ErrorText(value)), CellNote::Error);
        else
            Add(row, column, value ? "TRUE" : "FALSE", CellNote::Boolean);
    }

    void MergeCells(const Record& record)
    {
        const std::size_t count = U16(record.data, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = 2 + 8 * i;
            sheet_.merges.push_back({{U16(record.data, at) + std::uint64_t{1}, U16(record.data, at + 4)},
                                     {U16(record.data, at + 2) + std::uint64_t{1}, U16(record.data, at + 6)}});
        }
    }

private:
    void Number(std::uint32_t row, std::uint32_t column, std::uint16_t xf, double value)
    {
        if (globals_.IsDate(xf))
            if (auto date = ExcelDateText(value, globals_.date1904)) {
                Add(row, column, std::move(*date), CellNote::Date);
                return;
            }
        // The shortest text that reads back as the same number, as FreeXL's
        // numbers are given.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        Add(row, column, ShownNumber(std::string_view(buffer, static_cast<std::size_t>(end - buffer))), std::nullopt);
    }

    void Add(std::uint32_t row, std::uint32_t column, std::string text, std::optional<CellNote> note)
    {
        if (!text.empty())
            sheet_.cells.push_back({row, column, std::move(text), note});
    }

    const Globals& globals_;
    BiffSheet& sheet_;
    // The formula whose text the next STRING record holds.
    bool pending_ = false;
    std::uint32_t pendingRow_ = 0;
    std::uint32_t pendingColumn_ = 0;
};

} // namespace

std::optional<BiffSheet> ReadBiffSheet(std::string_view workbook, std::string_view sheetName)
{
    const Globals globals = ReadGlobals(workbook, sheetName);
    if (!globals.biff8)
        return std::nullopt;
    BiffSheet sheet;
    if (!globals.sheetStart)
        return sheet;
    Records records(workbook, *globals.sheetStart);
    Record record;
    if (!records.Next(record) || record.type != kBof)
        throw Broken("its sheet does not start where the workbook says");
    SheetReader reader(globals, sheet);
    // A chart placed on the sheet is a stream of its own inside it.
    for (int depth = 1; depth > 0 && records.Next(record);) {
        if (record.type == kBof)
            ++depth;
        else if (record.type == kEof)
            --depth;
        else if (depth > 1)
            continue;
        else if (record.type == kFormula)
            reader.Formula(record);
        else if (record.type == kString)
            reader.String(records, record);
        else if (record.type == kBoolErr)
            reader.BoolErr(record);
        else if (record.type == kMergeCells)
            reader.MergeCells(record);
    }
    std::stable_sort(sheet.cells.begin(), sheet.cells.end(), [](const BiffSheet::Cell& a, const BiffSheet::Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return sheet;
}

} // namespace tallimer::workbook
