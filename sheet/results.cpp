/*
 * Turns the caption patterns of the results table into finished texts for one full mark.
 * CaptionsFor works out each band's limits with BandLimitText, puts them into the four patterns
 * with Fill, then uses Columns to pad the record captions of the bands to one width.
 */
#include "sheet/results.h"

#include <string>

namespace tallimer {

std::string BandLimitText(const BandRule& rule, std::size_t band)
{
    // Counted in tenths of a mark to stay in integers: full mark 75 and band 3 give 7 * 75 = 525,
    // shown as "52.5".
    const int tenths = (10 - static_cast<int>(band)) * rule.fullMark();
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) {
        // Appended piece by piece: g++'s Release build warns of an
        // overlapping copy in "." + std::to_string(...).
        text += '.';
        text += static_cast<char>('0' + tenths % 10);
    }
    return text;
}

namespace {

std::string Fill(std::string_view pattern, const std::string& lo, const std::string& hi)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.substr(i, 4) == "{lo}" || pattern.substr(i, 4) == "{hi}") {
            out += pattern[i + 1] == 'l' ? lo : hi;
            i += 4;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// Columns on a fixed-width screen or in GBK bytes: two for a character
// beyond ASCII.
std::size_t Columns(std::string_view utf8)
{
    std::size_t columns = 0;
    for (const char c : utf8) {
        // Unsigned, since a negative char would pass the ASCII test below. A lead byte counts two
        // and continuation bytes nothing.
        const auto byte = static_cast<unsigned char>(c);
        columns += byte < 0x80 ? 1 : (byte & 0xC0) == 0xC0 ? 2 : 0;
    }
    return columns;
}

} // namespace

ResultCaptions CaptionsFor(const BandRule& rule)
{
    ResultCaptions captions;
    const auto firstBand = static_cast<std::size_t>(kFirstBand);
    std::size_t bandWidth = 0;
    for (std::size_t i = 0; i < kResultCount; ++i) {
        const ResultDescription& result = kResultDescriptions[i];
        std::string lo, hi;
        if (i >= firstBand) {
            const std::size_t band = i - firstBand;
            // The last band has no lower limit of its own and borrows the one above: for 100, band
            // 4 is 60-70 and band 5 is below 60.
            lo = band < kBandCount - 1 ? BandLimitText(rule, band) : BandLimitText(rule, band - 1);
            hi = band > 0 ? BandLimitText(rule, band - 1) : lo;
        }
        captions.form[i] = Fill(result.caption, lo, hi);
        captions.record[i] = Fill(result.recordCaption, lo, hi);
        captions.summary[i] = Fill(result.summaryCaption, lo, hi);
        captions.accessible[i] = Fill(result.accessibleName, lo, hi);
        if (i >= firstBand)
            bandWidth = std::max(bandWidth, Columns(captions.record[i]));
    }
    // A second pass, because the widest band caption is known only after the first.
    for (std::size_t i = 0; i < kResultCount; ++i) {
        if (i >= firstBand)
            captions.record[i].append(bandWidth - Columns(captions.record[i]), ' ');
        captions.record[i] += "：";
    }
    return captions;
}

} // namespace tallimer
