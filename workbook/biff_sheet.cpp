#include "workbook/biff_sheet.h"

#include "base/messages.h"
#include "workbook/code_page.h"
#include "workbook/excel_date.h"
#include "workbook/little_endian.h"
#include "workbook/number_format.h"
#include "workbook/range_summary.h"
#include "workbook/sheet_request.h"
#include "workbook/workbook_errors.h"
#include "workbook/xlsx_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>
#include <memory>
#include <set>

namespace tallimer::workbook {
namespace {

// Record types ([MS-XLS] 2.3).
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000a;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFilePass = 0x002f;
constexpr std::uint16_t kContinue = 0x003c;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00bd;
constexpr std::uint16_t kMulBlank = 0x00be;
constexpr std::uint16_t kRString = 0x00d6;
constexpr std::uint16_t kDbCell = 0x00d7;
constexpr std::uint16_t kXf = 0x00e0;
constexpr std::uint16_t kMergeCells = 0x00e5;
constexpr std::uint16_t kSst = 0x00fc;
constexpr std::uint16_t kLabelSst = 0x00fd;
constexpr std::uint16_t kRecalcId = 0x01c1;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kIndex = 0x020b;
constexpr std::uint16_t kRk = 0x027e;
constexpr std::uint16_t kFormat = 0x041e;
constexpr std::uint16_t kShrFmla = 0x04bc;
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kBiff8 = 0x0600;
// No writer makes a record longer: BIFF8's limit (BIFF5's is less).
constexpr std::size_t kMaxRecord = 8224;

WorkbookError Broken(const char* why) { return Damaged("the workbook", why); }

constexpr const char* kShort = TrNoop("a record of it is shorter than its fields");

std::uint16_t U16(std::string_view bytes, std::size_t at) { return LittleEndian16(bytes, at, kShort); }

std::uint32_t U32(std::string_view bytes, std::size_t at) { return LittleEndian32(bytes, at, kShort); }

unsigned Byte(std::string_view bytes, std::size_t at)
{
    if (at >= bytes.size())
        throw Broken(kShort);
    return static_cast<unsigned char>(bytes[at]);
}

double Double(std::string_view bytes, std::size_t at)
{
    const std::uint64_t bits =
        static_cast<std::uint64_t>(U32(bytes, at)) | static_cast<std::uint64_t>(U32(bytes, at + 4)) << 32;
    return std::bit_cast<double>(bits);
}

void ExpectSize(std::string_view data, std::size_t size)
{
    // A record longer than its fields has taken in the records after it.
    if (data.size() != size)
        throw Broken("a cell record of it is not the size of its fields");
}

struct Record {
    std::uint16_t type = 0;
    std::size_t at = 0; // where its header starts in the stream
    std::string_view data;
};

class Records {
public:
    Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}

    bool AtEnd() const { return at_ >= stream_.size(); }

    // The next record; false at the stream's end. A record cut off by the
    // end, or longer than any record, is damage.
    bool Next(Record& record)
    {
        if (at_ >= stream_.size())
            return false;
        if (stream_.size() - at_ < 4)
            throw Broken("a record of it runs past its end");
        record.type = U16(stream_, at_);
        const std::size_t size = U16(stream_, at_ + 2);
        if (size > kMaxRecord)
            throw Broken("a record of it is longer than any record can be");
        if (size > stream_.size() - at_ - 4)
            throw Broken("a record of it runs past its end");
        record.at = at_;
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

void AppendCharacter(std::string& text, std::uint32_t c, std::uint32_t& high)
{
    // UTF-16's surrogate pairs; one left alone is U+FFFD.
    if (c >= 0xd800 && c < 0xdc00) {
        if (high != 0)
            AppendUtf8(text, 0xfffd);
        high = c;
        return;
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

// A record and the CONTINUE records after it, read as one run of bytes,
// but for the characters of a string cut by a CONTINUE record: they go on
// after a byte that says again whether they take one byte (Latin-1) or
// two (UTF-16).
class Pieces {
public:
    explicit Pieces(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

    bool AtEnd()
    {
        while (at_ >= pieces_[piece_].size() && piece_ + 1 < pieces_.size()) {
            ++piece_;
            at_ = 0;
        }
        return at_ >= pieces_[piece_].size();
    }

    unsigned Byte()
    {
        if (AtEnd())
            throw Broken("a text of it is shorter than it says");
        return static_cast<unsigned char>(pieces_[piece_][at_++]);
    }

    unsigned U16()
    {
        const unsigned low = Byte();
        return low | Byte() << 8;
    }

    std::uint32_t U32()
    {
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }

    void Skip(std::size_t count)
    {
        while (count > 0) {
            if (AtEnd())
                throw Broken("a text of it is shorter than it says");
            const std::size_t step = std::min(count, pieces_[piece_].size() - at_);
            at_ += step;
            count -= step;
        }
    }

    std::string Characters(std::size_t count, bool wide)
    {
        std::string text;
        std::uint32_t high = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (at_ >= pieces_[piece_].size()) {
                if (piece_ + 1 >= pieces_.size())
                    throw Broken("a text of it is shorter than it says");
                ++piece_;
                at_ = 0;
                wide = (Byte() & 1) != 0;
            }
            const std::uint32_t c = wide ? U16() : Byte();
            AppendCharacter(text, c, high);
        }
        if (high != 0)
            AppendUtf8(text, 0xfffd);
        return text;
    }

    // A BIFF8 XLUnicodeRichExtendedString (the form of the shared strings
    // and a formula's text): a 16-bit count of characters, flags, the
    // sizes of the rich text runs and the East Asian phonetic data that
    // follow its characters.
    std::string RichString()
    {
        const std::size_t count = U16();
        const unsigned flags = Byte();
        const std::size_t runs = (flags & 0x08) ? U16() : 0;
        const std::size_t phonetic = (flags & 0x04) ? U32() : 0;
        std::string text = Characters(count, (flags & 1) != 0);
        Skip(4 * runs);
        Skip(phonetic);
        return text;
    }

private:
    std::vector<std::string_view> pieces_;
    std::size_t piece_ = 0;
    std::size_t at_ = 0;
};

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

// record and the CONTINUE records that follow it in records.
Pieces WithContinues(Records& records, const Record& record)
{
    std::vector<std::string_view> pieces = {record.data};
    Record more;
    while (records.NextContinue(more))
        pieces.push_back(more.data);
    return Pieces(std::move(pieces));
}

// The shared strings: one text, and where each ends in it.
class SharedStrings {
public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(start, ends_[i] - start);
    }
    void Add(const std::string& text)
    {
        text_ += text;
        ends_.push_back(text_.size());
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

struct SheetPlace {
    BiffSheetEntry entry;
    std::uint32_t start = 0; // its BOF record's place in the stream
};

// The workbook's globals: its version, code page, date system, which
// cell formats show numbers as dates or percentages, its sheets and
// shared strings.
struct Globals {
    bool biff8 = false;
    std::uint16_t codePage = 1252;
    bool date1904 = false;
    // Excel (2000 and later) and LibreOffice stamp a BIFF8 workbook with
    // the engine that calculated its formulas (RECALCID). Writers that
    // never calculate leave the stamp out and store no results (xlwt: an
    // empty text for each) or results to be replaced on opening (Perl's
    // Spreadsheet::WriteExcel: 0, flagged so). BIFF5 has no such stamp.
    bool calculated = false;
    std::vector<std::uint16_t> formats; // each cell format's number format
    std::map<std::uint16_t, bool> customDates;
    std::map<std::uint16_t, int> customPercents; // decimals, -1 for none
    std::vector<SheetPlace> sheets;
    SharedStrings strings;

    bool IsDate(std::uint16_t xf) const
    {
        if (xf >= formats.size())
            return false;
        const auto custom = customDates.find(formats[xf]);
        return custom != customDates.end() ? custom->second : IsBuiltInDateFormat(formats[xf]);
    }
    bool IsPercent(std::uint16_t xf) const { return PercentDecimals(xf) >= 0; }
    // The decimals a cell format shows a percentage with; -1 for a format
    // that is no percentage.
    int PercentDecimals(std::uint16_t xf) const
    {
        if (xf >= formats.size())
            return -1;
        const auto custom = customPercents.find(formats[xf]);
        if (custom != customPercents.end())
            return custom->second;
        return IsBuiltInPercentFormat(formats[xf]) ? BuiltInPercentDecimals(formats[xf]) : -1;
    }
};

// Strings as the workbook's version keeps them: BIFF8's in Unicode,
// BIFF5's in the code page.
class Texts {
public:
    explicit Texts(const Globals& globals) : globals_(globals) {}

    // A string of count characters at at: BIFF8's flags byte and
    // characters, or BIFF5's bytes. Sets end to where it ends.
    std::string At(std::string_view data, std::size_t at, std::size_t count, std::size_t* end = nullptr)
    {
        if (globals_.biff8) {
            const bool wide = (Byte(data, at) & 1) != 0;
            const std::size_t size = wide ? 2 * count : count;
            if (data.size() - std::min(data.size(), at + 1) < size)
                throw Broken("a text of it is shorter than it says");
            if (end)
                *end = at + 1 + size;
            return Pieces({data.substr(at + 1, size)}).Characters(count, wide);
        }
        if (data.size() - std::min(data.size(), at) < count)
            throw Broken("a text of it is shorter than it says");
        if (end)
            *end = at + count;
        if (!codePage_)
            codePage_ = std::make_unique<CodePage>(globals_.codePage);
        return codePage_->ToUtf8(data.substr(at, count));
    }

    // A string with a 16-bit count (a cell's text, a format code).
    std::string Long(std::string_view data, std::size_t at, std::size_t* end = nullptr)
    {
        return At(data, at + 2, U16(data, at), end);
    }

    // A string with an 8-bit count (a sheet's name, BIFF5's format code).
    std::string Short(std::string_view data, std::size_t at) { return At(data, at + 1, Byte(data, at)); }

private:
    const Globals& globals_;
    std::unique_ptr<CodePage> codePage_;
};

void ReadSharedStrings(Records& records, const Record& record, Globals& globals)
{
    Pieces reader = WithContinues(records, record);
    const std::uint32_t total = reader.U32();
    const std::uint32_t unique = reader.U32();
    // Every reference counted once, each string at least once.
    if (unique > total)
        throw Broken("its shared strings are more than it says it uses");
    for (std::uint32_t i = 0; i < unique; ++i) {
        if (reader.AtEnd())
            throw Broken("it has fewer shared strings than it says");
        globals.strings.Add(reader.RichString());
    }
}

Globals ReadGlobals(std::string_view stream)
{
    Globals globals;
    Texts texts(globals);
    Records records(stream, 0);
    Record record;
    if (!records.Next(record) || record.type != kBof)
        throw Broken("it does not start with a workbook's first record");
    const std::uint16_t version = U16(record.data, 0);
    if (version != kBiff8 && version != kBiff5)
        throw Broken("it is in a version of Excel's format older than Excel 5.0");
    globals.biff8 = version == kBiff8;
    bool ended = false;
    bool sharedStrings = false;
    while (records.Next(record)) {
        if (record.type == kEof) {
            ended = true;
            break;
        }
        switch (record.type) {
        case kFilePass:
            throw WorkbookError(WorkbookError::Kind::Unreadable,
                                Tr("the workbook is protected by a password; open it in a spreadsheet program and save it without one"));
        case kCodePage:
            globals.codePage = U16(record.data, 0);
            break;
        case kDateMode:
            globals.date1904 = U16(record.data, 0) != 0;
            break;
        case kRecalcId:
            globals.calculated = true;
            break;
        case kFormat: {
            const std::uint16_t number = U16(record.data, 0); // so the record holds 2 bytes
            const std::string code =
                globals.biff8 ? Pieces({record.data.substr(2)}).RichString() : texts.Short(record.data, 2);
            globals.customDates[number] = IsDateFormatCode(code);
            globals.customPercents[number] = IsPercentFormatCode(code) ? PercentDecimals(code) : -1;
            break;
        }
        case kXf:
            globals.formats.push_back(U16(record.data, 2));
            break;
        case kBoundSheet: {
            SheetPlace place;
            place.start = U32(record.data, 0);
            place.entry.hidden = (Byte(record.data, 4) & 3) != 0;
            place.entry.name = texts.Short(record.data, 6);
            if (place.start >= stream.size())
                throw Broken("it places a sheet past its end");
            globals.sheets.push_back(std::move(place));
            break;
        }
        case kSst:
            if (sharedStrings)
                throw Broken("it has two tables of shared strings");
            sharedStrings = true;
            ReadSharedStrings(records, record, globals);
            break;
        default:
            break;
        }
    }
    if (!ended)
        throw Broken("its list of sheets ends before its last record");
    // No program saves a workbook without a sheet: none is a damaged file,
    // not one to add scores to.
    if (globals.sheets.empty())
        throw Broken("no sheet of it can be read");
    return globals;
}

// RK: a number in 30 bits, an integer or a double's high bits, perhaps
// times 100.
struct RkNumber {
    bool integer;
    std::int32_t whole;
    double value;
};

RkNumber Rk(std::uint32_t rk)
{
    RkNumber number{false, 0, 0};
    if (rk & 2) {
        const auto whole = static_cast<std::int32_t>(rk) >> 2;
        number.integer = (rk & 1) == 0;
        number.whole = whole;
        number.value = (rk & 1) ? whole / 100.0 : whole;
    } else {
        number.value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xfffffffc) << 32);
        if (rk & 1)
            number.value /= 100;
    }
    return number;
}

class SheetReader {
public:
    SheetReader(const Globals& globals, BiffSheet& sheet) : globals_(globals), texts_(globals), sheet_(sheet) {}

    void Read(Records& records, std::size_t bytes)
    {
        // A cell record takes at least 14 bytes: room for the cells of
        // the usual sheet made once (MULRK's may pack more).
        sheet_.cells.reserve(bytes / 14);
        Record record;
        // A chart placed on the sheet is a stream of its own inside it.
        int depth = 1;
        while (depth > 0 && records.Next(record)) {
            if (record.type == kBof)
                ++depth;
            else if (record.type == kEof)
                --depth;
            else if (depth == 1)
                Take(records, record);
        }
        if (depth > 0)
            throw Broken("its sheet ends before its last record");
        Check();
        const auto before = [](const BiffSheet::Cell& a, const BiffSheet::Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // Writers store a sheet's cells in order, each once: nothing to do
        // but check it.
        if (std::adjacent_find(sheet_.cells.begin(), sheet_.cells.end(), [&](const auto& a, const auto& b) {
                return !before(a, b);
            }) == sheet_.cells.end())
            return;
        std::stable_sort(sheet_.cells.begin(), sheet_.cells.end(), before);
        // A cell written twice is shown as the later record has it.
        std::vector<BiffSheet::Cell> kept;
        kept.reserve(sheet_.cells.size());
        for (BiffSheet::Cell& cell : sheet_.cells) {
            if (!kept.empty() && kept.back().row == cell.row && kept.back().column == cell.column)
                kept.back() = std::move(cell);
            else
                kept.push_back(std::move(cell));
        }
        sheet_.cells = std::move(kept);
    }

private:
    void Take(Records& records, const Record& record)
    {
        const std::string_view data = record.data;
        switch (record.type) {
        case kNumber:
            ExpectSize(data, 14);
            Number(Cell(data), U16(data, 4), Double(data, 6));
            break;
        case kRk: {
            ExpectSize(data, 10);
            const auto [row, column] = Cell(data);
            RkCell(row, column, U16(data, 4), U32(data, 6));
            break;
        }
        case kMulRk: {
            const std::uint32_t row = U16(data, 0);
            const std::uint32_t first = U16(data, 2);
            if (data.size() < 6 || (data.size() - 6) % 6 != 0 ||
                U16(data, data.size() - 2) + std::size_t{1} != first + (data.size() - 6) / 6)
                throw Broken("a cell record of it is not the size of its fields");
            for (std::size_t i = 0; i < (data.size() - 6) / 6; ++i) {
                const auto column = static_cast<std::uint32_t>(first + i);
                Seen(row, column);
                RkCell(row, column, U16(data, 4 + 6 * i), U32(data, 6 + 6 * i));
            }
            break;
        }
        case kLabel:
        case kRString: {
            const auto [row, column] = Cell(data);
            std::size_t end = 0;
            std::string text = texts_.Long(data, 6, &end);
            if (record.type == kLabel)
                ExpectSize(data, end);
            else if (end > data.size())
                throw Broken(kShort);
            Add(row, column, std::move(text), std::nullopt);
            break;
        }
        case kLabelSst: {
            ExpectSize(data, 10);
            const auto [row, column] = Cell(data);
            const std::uint32_t index = U32(data, 6);
            if (index >= globals_.strings.size())
                throw Broken("a cell of it names a shared string it does not have");
            Add(row, column, std::string(globals_.strings[index]), std::nullopt);
            break;
        }
        case kFormula:
            Formula(data);
            break;
        case kString:
            String(records, record);
            break;
        case kShrFmla:
            SharedFormula(data);
            break;
        case kBoolErr: {
            ExpectSize(data, 8);
            const auto [row, column] = Cell(data);
            const unsigned value = Byte(data, 6);
            if (Byte(data, 7))
                Add(row, column, std::string(ErrorText(value)), CellNote::Error);
            else
                Add(row, column, value ? "TRUE" : "FALSE", CellNote::Boolean);
            break;
        }
        case kBlank:
            ExpectSize(data, 6);
            Cell(data);
            break;
        case kMulBlank: {
            const std::uint32_t row = U16(data, 0);
            const std::uint32_t first = U16(data, 2);
            if (data.size() < 6 || data.size() % 2 != 0 ||
                U16(data, data.size() - 2) + std::size_t{1} != first + (data.size() - 6) / 2)
                throw Broken("a cell record of it is not the size of its fields");
            for (std::size_t i = 0; i < (data.size() - 6) / 2; ++i)
                Seen(row, static_cast<std::uint32_t>(first + i));
            break;
        }
        case kMergeCells: {
            const std::size_t count = U16(data, 0);
            if (data.size() != 2 + 8 * count)
                throw Broken("a record of its merged ranges is not the size of its fields");
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t at = 2 + 8 * i;
                sheet_.merges.push_back({{U16(data, at) + std::uint64_t{1}, U16(data, at + 4)},
                                         {U16(data, at + 2) + std::uint64_t{1}, U16(data, at + 6)}});
            }
            break;
        }
        case kDimensions:
            if (!dimensions_) {
                // BIFF8 counts rows in 32 bits, BIFF5 in 16.
                if (globals_.biff8)
                    dimensions_ = Area{U32(data, 0), U32(data, 4), U16(data, 8), U16(data, 10)};
                else
                    dimensions_ = Area{U16(data, 0), U16(data, 2), U16(data, 4), U16(data, 6)};
            }
            break;
        case kRow:
            ExpectSize(data, 16);
            rowRecords_.push_back({record.at, U16(data, 0), U16(data, 2), U16(data, 4)});
            break;
        case kDbCell:
            dbCells_.push_back({record.at, U32(data, 0)});
            break;
        case kIndex: {
            // The places of the sheet's DBCELL records, after a BIFF8
            // header of 16 bytes, BIFF5's of 12.
            const std::size_t header = globals_.biff8 ? 16 : 12;
            if (data.size() < header || (data.size() - header) % 4 != 0)
                throw Broken("its sheet's index is not the size of its fields");
            for (std::size_t at = header; at < data.size(); at += 4)
                indexed_.push_back(U32(data, at));
            break;
        }
        default:
            break;
        }
    }

    struct Area {
        std::uint32_t firstRow, pastRow, firstColumn, pastColumn;
    };

    std::pair<std::uint32_t, std::uint32_t> Cell(std::string_view data)
    {
        const std::uint32_t row = U16(data, 0);
        const std::uint32_t column = U16(data, 2);
        Seen(row, column);
        return {row, column};
    }

    // Every cell record, text or blank, for the checks of the sheet's
    // structure.
    void Seen(std::uint32_t row, std::uint32_t column)
    {
        if (!read_) {
            read_ = Area{row, row + 1, column, column + 1};
        } else {
            read_->firstRow = std::min(read_->firstRow, row);
            read_->pastRow = std::max(read_->pastRow, row + 1);
            read_->firstColumn = std::min(read_->firstColumn, column);
            read_->pastColumn = std::max(read_->pastColumn, column + 1);
        }
        std::uint32_t& last = lastColumns_[row];
        last = std::max(last, column + 1);
    }

    void RkCell(std::uint32_t row, std::uint32_t column, std::uint16_t xf, std::uint32_t rk)
    {
        const RkNumber number = Rk(rk);
        if (number.integer && !globals_.IsDate(xf) && !globals_.IsPercent(xf)) {
            char buffer[16];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, number.whole).ptr;
            Add(row, column, std::string(buffer, end), std::nullopt);
            return;
        }
        Number({row, column}, xf, number.value);
    }

    void Formula(std::string_view data)
    {
        const auto [row, column] = Cell(data);
        // The result, options, a reserved word and the parsed formula.
        if (data.size() < 22 || data.size() < 22 + std::size_t{U16(data, 20)})
            throw Broken(kShort);
        pending_.reset();
        const bool number = U16(data, 12) != 0xffff;
        // In a workbook no engine calculated, a result flagged to be
        // calculated on opening, or an empty text (no formula of a score
        // gives one), was never calculated.
        constexpr std::uint16_t kCalculateOnOpening = 0x0002;
        constexpr unsigned kEmptyText = 3;
        if (globals_.biff8 && !globals_.calculated &&
            ((U16(data, 14) & kCalculateOnOpening) != 0 || (!number && Byte(data, 6) == kEmptyText))) {
            Uncalculated({row, column}, number ? Double(data, 6) : std::optional<double>());
            return;
        }
        if (number) {
            const std::string_view tokens = data.substr(22, U16(data, 20));
            Number({row, column}, U16(data, 4), Double(data, 6),
                   IsSummary(tokens, row, column) ? std::optional(CellNote::RangeSummary) : std::nullopt);
            return;
        }
        switch (Byte(data, 6)) {
        case 0: // text, in the STRING record that follows
            pending_ = {row, column};
            break;
        case 1:
            Add(row, column, Byte(data, 8) ? "TRUE" : "FALSE", CellNote::Boolean);
            break;
        case 2:
            Add(row, column, std::string(ErrorText(Byte(data, 8))), CellNote::Error);
            break;
        default: // an empty text
            break;
        }
    }

    // Whether a formula's tokens sum a range up: its own, or those of the
    // shared formula it names (tExp and the shared formula's first cell),
    // as Excel writes a row of formulas filled right and LibreOffice a
    // column of them filled down. The first cell comes before its shared
    // formula: SharedFormula notes it.
    bool IsSummary(std::string_view tokens, std::uint32_t row, std::uint32_t column)
    {
        constexpr char kExp = 0x01;
        if (tokens.size() < (globals_.biff8 ? 5u : 4u) || tokens[0] != kExp)
            return IsBiffRangeSummary(tokens, globals_.biff8);
        const std::pair<std::uint32_t, std::uint32_t> first = {U16(tokens, 1),
                                                               globals_.biff8 ? U16(tokens, 3) : Byte(tokens, 3)};
        const auto shared = sharedFormulas_.find(first);
        if (shared != sharedFormulas_.end())
            return IsBiffRangeSummary(shared->second, globals_.biff8, row);
        if (first == std::pair(row, column))
            sharedFirst_ = first;
        return false;
    }

    // SHRFMLA: the range of cells that share a formula, and its tokens.
    void SharedFormula(std::string_view data)
    {
        if (data.size() < 10 || data.size() < 10 + std::size_t{U16(data, 8)})
            throw Broken(kShort);
        const std::pair<std::uint32_t, std::uint32_t> first = {U16(data, 0), Byte(data, 4)};
        std::string tokens(data.substr(10, U16(data, 8)));
        if (sharedFirst_ == first && !sheet_.cells.empty()) {
            BiffSheet::Cell& cell = sheet_.cells.back();
            if (std::pair(cell.row, cell.column) == first && !cell.note &&
                IsBiffRangeSummary(tokens, globals_.biff8, first.first))
                cell.note = CellNote::RangeSummary;
        }
        sharedFirst_.reset();
        sharedFormulas_[first] = std::move(tokens);
    }

    // The stored number's text, or "=" for a formula without one (the
    // formula's own text is not kept).
    void Uncalculated(std::pair<std::uint32_t, std::uint32_t> cell, std::optional<double> value)
    {
        std::string text = "=";
        if (value) {
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, *value).ptr;
            text = ShownNumber(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        }
        Add(cell.first, cell.second, std::move(text), CellNote::Uncalculated);
    }

    void String(Records& records, const Record& record)
    {
        std::string text;
        if (globals_.biff8) {
            Pieces reader = WithContinues(records, record);
            const std::size_t count = reader.U16();
            text = reader.Characters(count, (reader.Byte() & 1) != 0);
        } else {
            text = texts_.Long(record.data, 0);
        }
        if (pending_) {
            Add(pending_->first, pending_->second, std::move(text), std::nullopt);
            pending_.reset();
        }
    }

    void Number(std::pair<std::uint32_t, std::uint32_t> cell, std::uint16_t xf, double value,
                std::optional<CellNote> formula = std::nullopt)
    {
        if (globals_.IsDate(xf))
            if (auto date = ExcelDateText(value, globals_.date1904)) {
                Add(cell.first, cell.second, std::move(*date), CellNote::Date);
                return;
            }
        // The shortest text that reads back as the same number, to the
        // digits a spreadsheet holds.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        const int decimals = globals_.PercentDecimals(xf);
        Add(cell.first, cell.second, ShownNumber(std::string_view(buffer, static_cast<std::size_t>(end - buffer))),
            decimals >= 0 ? std::optional(CellNote::Percent) : formula, std::max(decimals, 0));
    }

    void Add(std::uint32_t row, std::uint32_t column, std::string text, std::optional<CellNote> note,
             int decimals = 0)
    {
        if (!text.empty())
            sheet_.cells.push_back({row, column, std::move(text), note, decimals});
    }

    // The sheet's records against each other: a record lost to damage (or
    // swallowed by a neighbour whose length was changed) would otherwise
    // leave a sheet with fewer rows that reads as sound.
    void Check() const
    {
        // Cells outside the stated size are read all the same: a size
        // stated too small loses nothing, and some writers state it so.
        if (dimensions_ && read_) {
            const Area& stated = *dimensions_;
            std::uint32_t pastRow = read_->pastRow;
            std::uint32_t pastColumn = read_->pastColumn;
            for (const RowRecord& row : rowRecords_) {
                pastRow = std::max(pastRow, row.row + std::uint32_t{1});
                pastColumn = std::max<std::uint32_t>(pastColumn, row.pastColumn);
            }
            if (stated.pastRow > pastRow)
                throw Broken("its sheet states more rows than it has");
            if (stated.pastColumn > pastColumn)
                throw Broken("its sheet states more columns than it has");
        } else if (dimensions_ && dimensions_->pastRow > dimensions_->firstRow + 1) {
            throw Broken("its sheet states more rows than it has");
        }
        // A row that says it holds cells holds them, up to its last; but
        // Gnumeric states every row as wide as the sheet's stated size,
        // from column A, whatever cells the row holds: a row that ends
        // where the sheet does states the sheet, not itself.
        std::set<std::size_t> rowPlaces;
        for (const RowRecord& row : rowRecords_) {
            rowPlaces.insert(row.at);
            if (row.pastColumn <= row.firstColumn)
                continue;
            if (dimensions_ && row.pastColumn == dimensions_->pastColumn)
                continue;
            const auto last = lastColumns_.find(row.row);
            if (last == lastColumns_.end() || last->second < row.pastColumn)
                throw Broken("a row of its sheet has fewer cells than it states");
        }
        // The index names each block of rows, and each block its first row.
        std::set<std::size_t> dbCellPlaces;
        for (const DbCell& cell : dbCells_) {
            dbCellPlaces.insert(cell.at);
            // 0: a block without cells.
            if (cell.firstRowOffset != 0 &&
                (cell.firstRowOffset > cell.at || !rowPlaces.contains(cell.at - cell.firstRowOffset)))
                throw Broken("its sheet's index of rows does not match its rows");
        }
        for (const std::uint32_t place : indexed_)
            if (!dbCellPlaces.contains(place))
                throw Broken("its sheet's index of rows does not match its rows");
    }

    struct RowRecord {
        std::size_t at;
        std::uint16_t row, firstColumn, pastColumn;
    };
    struct DbCell {
        std::size_t at;
        std::uint32_t firstRowOffset;
    };

    const Globals& globals_;
    Texts texts_;
    BiffSheet& sheet_;
    // The formula whose text the next STRING record holds.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pending_;
    // Each shared formula's tokens, by its first cell; and a first cell
    // read before its shared formula.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> sharedFormulas_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> sharedFirst_;
    std::optional<Area> dimensions_;
    std::optional<Area> read_;
    std::map<std::uint32_t, std::uint32_t> lastColumns_; // past each row's last cell
    std::vector<RowRecord> rowRecords_;
    std::vector<DbCell> dbCells_;
    std::vector<std::uint32_t> indexed_;
};

std::vector<std::string> Names(const Globals& globals)
{
    std::vector<std::string> names;
    for (const SheetPlace& place : globals.sheets)
        names.push_back(place.entry.name);
    return names;
}

} // namespace

std::vector<BiffSheetEntry> ReadBiffSheetList(std::string_view workbook)
{
    const Globals globals = ReadGlobals(workbook);
    std::vector<BiffSheetEntry> entries;
    for (const SheetPlace& place : globals.sheets)
        entries.push_back(place.entry);
    return entries;
}

BiffSheet ReadBiffSheet(std::string_view workbook, const SheetRequest& request)
{
    const Globals globals = ReadGlobals(workbook);
    std::vector<SheetEntry> entries;
    for (const SheetPlace& place : globals.sheets)
        entries.push_back({place.entry.name, place.entry.hidden});
    const auto index = request.Choose(entries);
    if (!index)
        throw request.NotFound(Names(globals));
    const SheetPlace& place = globals.sheets[*index];
    BiffSheet sheet;
    sheet.name = place.entry.name;
    sheet.index = *index;
    sheet.hidden = place.entry.hidden;
    Records records(workbook, place.start);
    Record record;
    if (!records.Next(record) || record.type != kBof)
        throw Broken("its sheet does not start where the workbook says");
    SheetReader(globals, sheet).Read(records, workbook.size() - place.start);
    return sheet;
}

} // namespace tallimer::workbook
