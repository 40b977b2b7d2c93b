/*
 * Runs Recalculate over lists of scores typed as text and compares the fourteen texts it leaves in
 * the sheet character for character, so that rounding, number format and band edges are all
 * pinned. SheetWith builds the sheet, Runs a long list from counts, and Describe puts the list
 * into a failure's message. The dataSaved mark is followed as well: a run over valid scores clears
 * it, while an empty list or an error leaves it alone. ErrorBoxText is tested apart from any
 * sheet.
 */
#include "base/errors.h"
#include "sheet/sheet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tallimer {
namespace {

std::string Describe(const std::vector<std::string>& items)
{
    std::string text = "{";
    for (const std::string& item : items)
        text += "\"" + item + "\" ";
    return text + "}";
}

// The mark is the one the scores are read with and the results written with, so a list typed with
// commas needs ',' here.
Sheet SheetWith(std::vector<std::string> items, char mark = '.')
{
    Sheet sheet;
    sheet.items = std::move(items);
    sheet.decimalMark = mark;
    return sheet;
}

// A list of runs of one score each, in order.
std::vector<std::string> Runs(std::initializer_list<std::pair<const char*, int>> runs)
{
    std::vector<std::string> items;
    // A count must not be negative, since the cast would turn it into a huge size. The order of
    // the runs is kept because a rounded sum can depend on the order of its terms.
    for (const auto& [score, count] : runs)
        items.insert(items.end(), static_cast<std::size_t>(count), score);
    return items;
}

// The texts are compared by index with the sheet's results, so a new list must give all fourteen
// in the order below.
struct ExampleList {
    std::vector<std::string> items;
    // ckrs zf pjf jgl zgf zdf fangcha pingjuncha Labela..Labelf
    ResultTexts expected;
};

TEST(Recalculate, ExampleListsShowAllFourteenTexts)
{
    // Worked through for 60, 70, 80: the total is 210 and the mean 70. The squared deviations 100,
    // 0 and 100 are divided by the count, 3, not by 2, which gives 66.67 and its root 8.165. Each
    // score falls in a band of its own, 80 under Labelc, 70 under Labeld and 60 under Labele, and
    // all three pass, so the rate is 100.
    const ExampleList examples[] = {
        {{"85"}, {"1", "85", "85", "100", "85", "85", "0", "0", "0", "0", "1", "0", "0", "0"}},
        {{"60", "70", "80"},
         {"3", "210", "70", "100", "80", "60", "66.6666666666667", "8.16496580927726",
          "0", "0", "1", "1", "1", "0"}},
        {{"59.5", "95", "100"},
         {"3", "254.5", "84.8333333333333", "66.6666666666667", "100", "59.5",
          "325.055555555556", "18.0292971453564", "1", "1", "0", "0", "0", "1"}},
        {{"58", "61.5", "73", "88", "92", "100", "45"},
         {"7", "517.5", "73.9285714285714", "71.4285714285714", "100", "45",
          "350.030612244898", "18.7091050626399", "1", "1", "1", "1", "1", "2"}},
        {{"100001"},
         {"1", "100001", "100001", "0", "100001", "100001", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {{"0"}, {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}},
        {{"85", "90.5", "77"},
         {"3", "252.5", "84.1666666666667", "100", "90.5", "77", "30.7222222222222",
          "5.54276304943863", "0", "1", "1", "1", "0", "0"}},
        {{"60", "59.9"},
         {"2", "119.9", "59.95", "50", "60", "59.9", "0.00250000000000007",
          "0.0500000000000007", "0", "0", "0", "0", "1", "1"}},
        {{"100.5", "99.5", "89.99", "59.9"},
         {"4", "349.89", "87.4725", "75", "100.5", "59.9", "270.23926875",
          "16.4389558290665", "1", "1", "1", "0", "0", "1"}},
        {{"."}, {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}},
        // Keys between -1 and 0 truncate to 0; -1 and below are in no band.
        {{"-0.5", "-1"},
         {"2", "-1.5", "-0.75", "0", "-0.5", "-1", "0.0625", "0.25", "0", "0", "0", "0", "0", "1"}},
        // Highest and lowest start from the first score, not from 0 and 1e8.
        {{"200000000", "300000000"},
         {"2", "500000000", "250000000", "0", "300000000", "200000000", "2.5E15", "50000000",
          "0", "0", "0", "0", "0", "0"}},
        {{"-5", "-10"},
         {"2", "-15", "-7.5", "0", "-5", "-10", "6.25", "2.5", "0", "0", "0", "0", "0", "0"}},
        // The total and the mean round twice (to extended, then to double);
        // rounded once, the first list's total and mean are not 0, and the
        // second's mean ends in ...981.
        {{"1", "1.110223057712381e-16", "-1"},
         {"3", "0", "0", "0", "1", "-1", "0.666666666666667", "0.816496580927726",
          "0", "0", "0", "0", "0", "2"}},
        {Runs({{"9", 726}, {"8", 1325}}),
         {"2051", "17134", "8.35397367137982", "0", "9", "8", "0.228676311349717",
          "0.478201120188689", "0", "0", "0", "0", "0", "2051"}},
        // The pass rate's quotient is formed before the multiplication by 100.
        {Runs({{"60", 60}, {"0", 809}}),
         {"869", "3600", "4.14269275028769", "6.90448791714615", "60", "0", "231.399661793974",
          "15.2118263793002", "0", "0", "0", "0", "60", "809"}},
        // Band edges decided by truncation.
        {{"59.9", "89.99", "99.5", "100000", "100000.9", "100001"},
         {"6", "300251.29", "50041.8816666667", "66.6666666666667", "100001", "59.9",
          "2495877010.63768", "49958.7530933037", "2", "1", "1", "0", "0", "1"}},
        // Six digits and a decimal: past the short forms' table of tenths,
        // so parsed in full; keys past 100000 are in no band.
        {{"999999.9", "500000.5"},
         {"2", "1500000.4", "750000.2", "0", "999999.9", "500000.5", "62499850000.09", "249999.7",
          "0", "0", "0", "0", "0", "0"}},
    };
    for (const ExampleList& example : examples) {
        // A new sheet for each list, so that no text of the list before can pass for a result of
        // this one.
        Sheet sheet = SheetWith(example.items);
        Recalculate(sheet);
        for (std::size_t i = 0; i < kResultCount; ++i)
            EXPECT_EQ(sheet.results[i], example.expected[i])
                << kResultNames[i] << " of " << Describe(example.items);
    }
}

// The comma must be understood in 59,9 and written in the results. The variance is 0.05 squared,
// 0.0025, and the 7 at its end is binary rounding that the text is expected to show.
TEST(Recalculate, UsesTheRegionalMarkBothWays)
{
    Sheet sheet = SheetWith({"60", "59,9"}, ',');
    Recalculate(sheet);
    EXPECT_EQ(ResultText(sheet.results, Result::zf), "119,9");
    EXPECT_EQ(ResultText(sheet.results, Result::fangcha), "0,00250000000000007");
}

// 300 does not fit in one byte: a count kept in eight bits would wrap to 300 - 256 = 44.
TEST(Recalculate, ABandOfThreeHundred)
{
    Sheet sheet = SheetWith(std::vector<std::string>(300, "95"));
    Recalculate(sheet);
    EXPECT_EQ(ResultText(sheet.results, Result::Labelb), "300");
    EXPECT_EQ(ResultText(sheet.results, Result::ckrs), "300");
    EXPECT_EQ(ResultText(sheet.results, Result::zf), "28500");
}

TEST(Recalculate, EmptyListEmptiesTextsAndKeepsTheMark)
{
    Sheet sheet = SheetWith({"85"});
    // Fills the texts first; without this run they would be empty already and the comparison below
    // would prove nothing.
    Recalculate(sheet);
    sheet.items.clear();
    // Set only now, since the run over 85 clears the mark.
    sheet.dataSaved = true;
    Recalculate(sheet);
    EXPECT_EQ(sheet.results, ResultTexts{});
    EXPECT_TRUE(sheet.dataSaved);
}

TEST(Recalculate, NonEmptyListClearsTheMark)
{
    Sheet sheet = SheetWith({"85"});
    sheet.dataSaved = true;
    Recalculate(sheet);
    EXPECT_FALSE(sheet.dataSaved);
}

struct ErrorCase {
    std::vector<std::string> items;
    std::string kind;
    std::string message;
};

// Two limits lie behind the kinds for large numbers. 1E309 is past the largest double, about
// 1.8E308, but within an 80-bit extended, so it overflows; 1E4999 is past the extended's range
// too, about 1.2E4932, and is refused as text. Numbers that fit a double but reach 2^63 in size,
// of either sign, are invalid operations. The pairs with abc and 1E19 in both orders show that the
// earlier item decides the error.
TEST(Recalculate, ErrorsStopAtTheFirstOffendingItemAndChangeNothing)
{
    const ErrorCase cases[] = {
        {{"80", "1.2.3", "90"}, "EConvertError", "'1.2.3' is not a valid floating point value"},
        {{" 8 5 "}, "EConvertError", "' 8 5 ' is not a valid floating point value"},
        {{".."}, "EConvertError", "'..' is not a valid floating point value"},
        {{""}, "EConvertError", "'' is not a valid floating point value"},
        {{"1E4999"}, "EConvertError", "'1E4999' is not a valid floating point value"},
        {{"1E309"}, "EOverflow", "Floating point overflow"},
        {{"1" + std::string(309, '0')}, "EOverflow", "Floating point overflow"},
        {{"9223372036854775808"}, "EInvalidOp", "Invalid floating point operation"},
        // Rounds to 2^63 when stored as a double.
        {{"9223372036854775807"}, "EInvalidOp", "Invalid floating point operation"},
        {{"-9223372036854775808"}, "EInvalidOp", "Invalid floating point operation"},
        {{"1E19", "abc"}, "EInvalidOp", "Invalid floating point operation"},
        {{"abc", "1E19"}, "EConvertError", "'abc' is not a valid floating point value"},
        {{"1E400", "1E19"}, "EOverflow", "Floating point overflow"},
    };
    for (const ErrorCase& c : cases) {
        Sheet sheet = SheetWith({"85"});
        Recalculate(sheet);
        // These are the texts of the valid list 85, so a failed run that emptied or partly rewrote
        // them would be noticed.
        const ResultTexts before = sheet.results;
        sheet.dataSaved = true;
        sheet.items = c.items;
        try {
            Recalculate(sheet);
            // Reached only when nothing was thrown; it records the failure and the loop goes on to
            // the other cases.
            ADD_FAILURE() << "no error for " << Describe(c.items);
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << Describe(c.items);
            EXPECT_EQ(e.what(), c.message) << Describe(c.items);
        }
        EXPECT_EQ(sheet.results, before) << Describe(c.items);
        EXPECT_TRUE(sheet.dataSaved) << Describe(c.items);
        EXPECT_EQ(sheet.items, c.items);
    }
}

// The score is 2^63 - 1024, the largest double below 2^63, as doubles there lie 1024 apart. It is
// the last value accepted on either side of zero, and being so far past 100000 it counts in no
// band.
TEST(Recalculate, LargestScoresBelowTwoTo63AreAccepted)
{
    Sheet sheet = SheetWith({"9223372036854774784", "-9223372036854774784"});
    Recalculate(sheet);
    EXPECT_EQ(ResultText(sheet.results, Result::zgf), "9.22337203685477E18");
    EXPECT_EQ(ResultText(sheet.results, Result::zdf), "-9.22337203685477E18");
    EXPECT_EQ(ResultText(sheet.results, Result::Labela), "0");
}

// In these cases a last character up to '.' in ASCII order, blanks and line feeds included, gets
// no stop, while '/' and ':', which come after it, do. The last case ends in a UTF-8 byte above
// 0x7F, which would count as negative, and so as below '.', if compared as a signed char. An empty
// message stays empty.
TEST(ErrorBoxText, AddsAFullStopUnlessThereIsPunctuation)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"", ""},
        {"Done.", "Done."},
        {"Really!", "Really!"},
        {"(a)", "(a)"},
        {"a,", "a,"},
        {"a-", "a-"},
        {"a ", "a "},
        {"a\n", "a\n"},
        {"a/", "a/."},
        {"a:", "a:."},
        {"数", "数."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(message), shown) << "message: \"" << message << '"';
}

} // namespace
} // namespace tallimer
