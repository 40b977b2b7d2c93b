#pragma once
// Scores in their short forms, read at the speed of a scan: one to five
// digits, perhaps with the decimal mark and one digit. Their values come
// from the tenths table, which the full parse (sheet/number_text.h) fills as
// each form is first met, so no digit of a short form can differ from what
// the full parse gives. The report tool's score log packs a score as its
// place in that table.

#include "sheet/number_text.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tallimer {

// An item of a score file in short form: the length bytes at p, up to the
// line's LF, are one to five digits, perhaps followed by the decimal mark
// and one digit, perhaps followed by a CR. At least 16 bytes at p must be
// readable, whatever length is. Stores the score in x and returns true, or
// returns false for any other item. It reads the digits eight bytes at a
// time and chooses between the two shapes with masks, not branches, since
// whether a score has a decimal is as random as the scores.
inline bool ReadShortItem(const char* p, std::size_t length, char decimalMark, double& x);

// The short form at p, if the text there starts with one: one to five
// digits, perhaps followed by the decimal mark and one digit. Stores its
// score in x and returns where the form ends (the caller decides whether the
// item ends there too); returns nullptr, with x untouched, otherwise.
const char* ReadShortScore(const char* p, const char* end, char decimalMark, double& x);

// The places of the tenths table: a short form's digits as one integer
// (85.5 is 855, 85 is 850).
inline constexpr std::uint32_t kTenthsLimit = 1000000;

// Where the table holds x, when it can: x is one of its filled scores, or a
// whole number below 100000, which is entered (its value is exact, so it is
// what the parse of its one-decimal text, "85.0", gives too).
inline bool TenthsIndexOf(double x, std::uint32_t& tenths);

// The score at a place of the table that TenthsIndexOf gave.
inline double TenthsScore(std::uint32_t tenths);

// The table itself, for the inline readers above.
namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each place is filled from the full parse of the first text met with its
// digits. Zero means not yet filled: a score is kept XOR a NaN pattern that
// no finite score has. It is zero-initialized static storage, so untouched
// parts of it cost no memory; a class's scores touch a few pages. Threads
// that read scores at once may fill the same place, always with the same
// value: each place is loaded and stored whole, as an atomic (which costs no
// more than a plain move).
inline constexpr std::uint64_t kFilled = 0x7ff8000000000001u;
extern std::uint64_t tenthsTable[kTenthsLimit]; // aligned for std::atomic_ref
double FillTenths(std::uint32_t tenths, std::string_view text, char decimalMark);

inline std::uint64_t TableEntry(std::uint32_t tenths)
{
    return std::atomic_ref<std::uint64_t>(tenthsTable[tenths]).load(std::memory_order_relaxed);
}
inline void SetTableEntry(std::uint32_t tenths, std::uint64_t entry)
{
    std::atomic_ref<std::uint64_t>(tenthsTable[tenths]).store(entry, std::memory_order_relaxed);
}

inline double OneDecimal(std::uint32_t tenths, std::string_view text, char decimalMark)
{
    const std::uint64_t kept = TableEntry(tenths);
    return kept ? std::bit_cast<double>(kept ^ kFilled) : FillTenths(tenths, text, decimalMark);
}

} // namespace detail

inline bool TenthsIndexOf(double x, std::uint32_t& tenths)
{
    if (!(x >= 0 && x < 100000))
        return false;
    const double scaled = x * 10 + 0.5;
    tenths = static_cast<std::uint32_t>(scaled);
    if (tenths >= kTenthsLimit)
        return false;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t entry = detail::TableEntry(tenths);
    if (entry == (bits ^ detail::kFilled))
        return true;
    const auto whole = static_cast<std::uint32_t>(x);
    if (bits != std::bit_cast<std::uint64_t>(static_cast<double>(whole)) || entry != 0)
        return false;
    detail::SetTableEntry(tenths, bits ^ detail::kFilled);
    return true;
}

inline double TenthsScore(std::uint32_t tenths)
{
    return std::bit_cast<double>(detail::TableEntry(tenths) ^ detail::kFilled);
}

[[gnu::always_inline]] inline bool ReadShortItem(const char* p, std::size_t length, char decimalMark, double& x)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each byte's digit value; a byte above 9 is no digit. Adding 0x76 sets
    // the top bit of exactly those bytes (a carry can only spoil the bytes
    // after the first non-digit, which are not looked at).
    const std::uint64_t values = word ^ 0x3030303030303030u;
    const std::uint64_t nonDigits = ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
    // Eight digits count as seven, which is as much too many.
    const auto count = static_cast<std::size_t>(__builtin_ctzll(nonDigits | (std::uint64_t{1} << 63)) >> 3);
    const bool fraction = (p[count] == decimalMark) & detail::IsDigit(p[count + 1]);
    // The form fills the item, or all of it but a CR before the line's LF:
    // one comparison, as a branch on the shape would be mispredicted.
    const std::size_t formEnd = count + 2 * static_cast<std::size_t>(fraction);
    if (length - formEnd != static_cast<std::size_t>(p[formEnd] == '\r') || count - 1 > 4)
        return false;
    // The digits moved to the top bytes behind leading zeros, then summed
    // in pairs, fours and eights.
    std::uint64_t v = values << (8 * (8 - count));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000ff000000ffu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000ff000000ffu) * (1 + (10000ull << 32)))) >> 32;
    const auto digits = static_cast<std::uint32_t>(v);

    const std::uint64_t useFraction = 0 - static_cast<std::uint64_t>(fraction);
    const auto tenths = static_cast<std::uint32_t>(
        useFraction & (digits * 10 + (static_cast<std::uint32_t>(static_cast<unsigned char>(p[count + 1])) - '0')));
    const std::uint64_t kept = detail::TableEntry(tenths);
    if (fraction && kept == 0) [[unlikely]] {
        x = detail::FillTenths(tenths, std::string_view(p, formEnd), decimalMark);
    } else {
        const std::uint64_t whole = std::bit_cast<std::uint64_t>(static_cast<double>(digits));
        x = std::bit_cast<double>(((kept ^ detail::kFilled) & useFraction) | (whole & ~useFraction));
    }
    return true;
}

} // namespace tallimer
