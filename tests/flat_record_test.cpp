// The flat record that carries requests and answers across a module's
// entry: every kind of value comes back as it went, a field added to a
// struct travels without more code, and a record cut short, padded,
// damaged or made for other types is refused with RecordError rather than
// read askew or answered with a huge allocation.

#include "analysis/analysis_record.h"
#include "base/flat_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tallimer {
namespace {

enum class Colour : std::uint8_t { Red, Green };

struct Inner {
    std::string name;
    std::optional<int> rank;
    bool flag = false;
    bool operator==(const Inner&) const = default;
};

struct Outer {
    long double wide = 0;
    double narrow = 0;
    std::int64_t count = 0;
    Colour colour = Colour::Red;
    std::array<std::string, 2> pair;
    std::vector<Inner> inners;
    bool operator==(const Outer&) const = default;
};

// Outer with one field more, as a struct grows.
struct Grown {
    long double wide = 0;
    double narrow = 0;
    std::int64_t count = 0;
    Colour colour = Colour::Red;
    std::array<std::string, 2> pair;
    std::vector<Inner> inners;
    std::uint32_t added = 0;
    bool operator==(const Grown&) const = default;
};

// Outer with a field of another type of the same size: the same bytes.
struct Retyped {
    long double wide = 0;
    double narrow = 0;
    double count = 0;
    Colour colour = Colour::Red;
    std::array<std::string, 2> pair;
    std::vector<Inner> inners;
};

template <class T>
T RoundTrip(const T& value)
{
    T back{};
    flat::Unrecord(flat::Record(value), back);
    return back;
}

TEST(FlatRecord, EveryKindOfValueComesBackAsItWent)
{
    const std::vector<Outer> cases = {
        {},
        {.wide = 1.0L / 3, .narrow = -0.0, .count = -1, .colour = Colour::Green, .pair = {"", "x"}, .inners = {}},
        {.wide = std::numeric_limits<long double>::max(),
         .narrow = std::numeric_limits<double>::denorm_min(),
         .count = std::numeric_limits<std::int64_t>::min(),
         .colour = Colour::Red,
         .pair = {std::string("a\0b", 3), "全年级"},
         .inners = {{"", std::nullopt, false}, {"1班", 0, true}, {std::string(70000, 'z'), -5, false}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Outer back = RoundTrip(cases[i]);
        EXPECT_EQ(back, cases[i]);
        EXPECT_EQ(std::signbit(back.narrow), std::signbit(cases[i].narrow));
    }
    // A field added to a struct travels with it.
    const Grown grown{.wide = 2, .narrow = 3, .count = 4, .colour = Colour::Green, .pair = {"p", "q"},
                      .inners = {{"i", 1, true}}, .added = 0xdeadbeef};
    EXPECT_EQ(RoundTrip(grown), grown);
    // Several values in one record, in their order.
    std::string name;
    Outer outer;
    flat::Unrecord(flat::Record(std::string("path"), cases[2]), name, outer);
    EXPECT_EQ(name, "path");
    EXPECT_EQ(outer, cases[2]);
}

// An analysis as the report tool makes one: its record holds every figure
// exactly, the extended-precision ones too, so the writers in the modules
// see what the program computed.
TEST(FlatRecord, AnAnalysisComesBackFigureForFigure)
{
    analysis::Analysis original{.title = "期中考试", .stamp = "2026-12-18 9:00", .subjects = {}};
    for (const int fullMark : {100, 150, 1000}) {
        analysis::Subject subject;
        subject.name = "数学";
        subject.rule = BandRule(fullMark);
        subject.name += std::to_string(fullMark);
        subject.segments = analysis::SegmentsOf(fullMark, 30);
        subject.onePoint = {{87.5, "87,5", 2, 2, "66,6666666666667"}, {12, "12", 1, 3, "100"}};
        for (int unit = 0; unit < 3; ++unit) {
            analysis::ClassRow row;
            row.unit = std::to_string(unit + 1);
            row.unit += "班";
            row.figures = ComputeFigures([&](auto&& take) {
                for (int k = 0; k < 7; ++k)
                    take(fullMark * (0.31 + 0.1 * k + 0.013 * unit));
            }, subject.rule);
            row.texts = FormatFigures(row.figures, ',');
            row.absent = static_cast<std::uint64_t>(unit);
            row.rank = unit == 2 ? std::nullopt : std::optional<int>(unit + 1);
            row.wholeGrade = unit == 2;
            row.rates[1] = {static_cast<std::uint64_t>(unit), "42,5", unit == 2 ? std::nullopt : std::optional<int>(2)};
            row.meanGap = "-1,25";
            row.segments = {{1, 1}, {static_cast<std::uint64_t>(unit), 1 + static_cast<std::uint64_t>(unit)}};
            subject.rows.push_back(row);
        }
        original.subjects.push_back(subject);
    }
    std::string path;
    analysis::Analysis back;
    analysis::ReadReportRequest(analysis::ReportRequest("out.xlsx", original), path, back);
    EXPECT_EQ(path, "out.xlsx");
    // Every field, those compared one by one below and the rest, makes the
    // same record again.
    EXPECT_EQ(analysis::ReportRequest(path, back), analysis::ReportRequest(path, original));
    EXPECT_EQ(back.title, original.title);
    EXPECT_EQ(back.stamp, original.stamp);
    ASSERT_EQ(back.subjects.size(), original.subjects.size());
    for (std::size_t s = 0; s < back.subjects.size(); ++s) {
        const analysis::Subject& a = original.subjects[s];
        const analysis::Subject& b = back.subjects[s];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.rule.fullMark(), a.rule.fullMark());
        EXPECT_EQ(b.rule.limit(4), a.rule.limit(4));
        ASSERT_EQ(b.rows.size(), a.rows.size());
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            SCOPED_TRACE(a.name + " " + a.rows[r].unit);
            EXPECT_EQ(b.rows[r].unit, a.rows[r].unit);
            EXPECT_EQ(b.rows[r].texts, a.rows[r].texts);
            EXPECT_EQ(b.rows[r].absent, a.rows[r].absent);
            EXPECT_EQ(b.rows[r].rank, a.rows[r].rank);
            EXPECT_EQ(b.rows[r].wholeGrade, a.rows[r].wholeGrade);
            const Figures& fa = a.rows[r].figures;
            const Figures& fb = b.rows[r].figures;
            EXPECT_EQ(fb.n, fa.n);
            EXPECT_EQ(fb.total, fa.total);
            EXPECT_EQ(fb.mean, fa.mean);
            EXPECT_EQ(fb.passRate, fa.passRate);
            EXPECT_EQ(fb.highest, fa.highest);
            EXPECT_EQ(fb.lowest, fa.lowest);
            EXPECT_EQ(fb.variance, fa.variance);
            EXPECT_EQ(fb.standardDeviation, fa.standardDeviation);
            EXPECT_EQ(fb.bands, fa.bands);
            EXPECT_EQ(fb.aboveFullMark, fa.aboveFullMark);
        }
    }
    // Whatever the structs hold, a second record of what came back is the
    // first, byte for byte.
    EXPECT_EQ(analysis::ReportRequest(path, back), analysis::ReportRequest("out.xlsx", original));
}

TEST(FlatRecord, ADamagedRecordIsRefused)
{
    const Outer value{.wide = 1, .narrow = 2, .count = 3, .colour = Colour::Green, .pair = {"ab", "cd"},
                      .inners = {{"name", 7, true}}};
    const std::string record = flat::Record(value);
    // Cut short anywhere.
    for (std::size_t length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(length);
        Outer back;
        EXPECT_THROW(flat::Unrecord(std::string_view(record).substr(0, length), back), flat::RecordError);
    }
    const std::size_t flagAt = record.size() - 1; // the last inner's flag
    const std::size_t countAt = record.size() - (8 + 4 + 1 + 4 + 1) - 8; // the inners' count
    struct Damage {
        const char* what;
        std::string record;
    };
    std::string badFlag = record;
    badFlag[flagAt] = 2;
    std::string hugeCount = record;
    const std::uint64_t huge = std::uint64_t{1} << 40; // terabytes, not past max_size
    std::memcpy(hugeCount.data() + countAt, &huge, sizeof huge);
    std::string otherTypes = flat::Record(std::string("x"), value);
    const std::vector<Damage> damages = {
        {"a byte more", record + '\0'},
        {"a flag neither set nor clear", badFlag},
        {"a count beyond what is left", hugeCount},
        {"made for other types", otherTypes},
        {"made for a grown struct", flat::Record(Grown{})},
        {"made for a struct of the same bytes", flat::Record(Retyped{})},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        Outer back;
        EXPECT_THROW(flat::Unrecord(damage.record, back), flat::RecordError);
    }
    // The places damaged above are the ones meant: undamaged, they read.
    Outer back;
    flat::Unrecord(record, back);
    EXPECT_EQ(back, value);
    std::uint64_t count = 0;
    std::memcpy(&count, record.data() + countAt, sizeof count);
    EXPECT_EQ(count, 1u);
}

TEST(FlatRecord, AFullMarkOutOfRangeIsRefused)
{
    analysis::Analysis analysis;
    analysis.subjects.emplace_back().name = "x";
    const std::string good = flat::Record(analysis);
    // The full mark's int follows the fingerprint, the title, the stamp,
    // the subjects' count and the name.
    const std::size_t at = 8 + 8 + 8 + 8 + 8 + 1;
    for (const int fullMark : {9, 1001, 0, -100}) {
        SCOPED_TRACE(fullMark);
        std::string bad = good;
        std::memcpy(bad.data() + at, &fullMark, sizeof fullMark);
        analysis::Analysis back;
        EXPECT_THROW(flat::Unrecord(bad, back), flat::RecordError);
    }
    for (const int fullMark : {10, 1000}) {
        std::string edge = good;
        std::memcpy(edge.data() + at, &fullMark, sizeof fullMark);
        analysis::Analysis back;
        flat::Unrecord(edge, back);
        EXPECT_EQ(back.subjects.at(0).rule.fullMark(), fullMark);
    }
}

} // namespace
} // namespace tallimer
