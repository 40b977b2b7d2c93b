#pragma once
// Which of Excel's number formats show a number as a date or a time, or
// as a percentage.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// The built-in formats of dates and times: 14-22 and 45-47 everywhere, and
// 27-36 and 50-58, which Excel defines only in its Chinese, Japanese and
// Korean versions, all as dates (such as 31, yyyy"年"m"月"d"日" in
// Chinese).
bool IsBuiltInDateFormat(std::uint32_t id);

// Whether a format code holds a date or time field: y, m, d, h or s
// (either case) outside quoted text ("分"), brackets ([Red], [$-804]) and
// the characters that \, _ and * take, or elapsed time in brackets ([h]).
// 0.0"分" is no date; yyyy"年"m"月"d"日" and [h]:mm:ss are.
bool IsDateFormatCode(std::string_view code);

// The built-in percentage formats: 9 (0%) and 10 (0.00%).
bool IsBuiltInPercentFormat(std::uint32_t id);

// Whether a format code shows its number times 100 with a '%' sign: a '%'
// outside quoted text, brackets and the characters that \, _ and * take.
// 0% and 0.0"%"% are; 0"%" and 0\% show the number as it is.
bool IsPercentFormatCode(std::string_view code);

// The most decimals a percentage is shown with, as Excel allows.
inline constexpr int kMaxPercentDecimals = 30;

// The decimals a percentage format shows: its digit places after the
// decimal point of its first section (the one for positive numbers), up to
// kMaxPercentDecimals. 0% has none, 0.0% one, #,##0.00"%"% two.
int PercentDecimals(std::string_view code);

// The decimals of the built-in percentage formats: 9 (0%) none, 10 (0.00%)
// two.
int BuiltInPercentDecimals(std::uint32_t id);

// The decimals of a percentage as a program shows it in text: "90.5%" one,
// "86%" none, "90,50 %" (a decimal comma) two.
int ShownPercentDecimals(std::string_view shown);

// A number cell's text as spreadsheet programs show and compute it: to 15
// significant digits, which is all they hold of a number. A writer may
// store more (82.1 as 82.09999999999999, the double's other digits), which
// would otherwise reach the figures; such a text is rounded to 15 digits,
// with no trailing zeros. Any other text stands as it is.
std::string ShownNumber(std::string_view stored);

} // namespace tallimer::workbook
