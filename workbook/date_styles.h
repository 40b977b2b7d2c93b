#pragma once
// Which cell styles of an .xlsx workbook show numbers as dates or times,
// and which as percentages: the styles.xml part's cell formats (<cellXfs>, numbered from 0 as the
// cells' s attribute numbers them), each with its number format, built-in
// or defined in <numFmts>.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tallimer::workbook {

class ZipArchive;

class DateStyles {
public:
    // Reads the part; an empty name gives no date styles. Throws
    // WorkbookError.
    void Read(const ZipArchive& archive, const std::string& part);

    bool IsDate(std::size_t style) const { return style < dates_.size() && dates_[style]; }
    bool IsPercent(std::size_t style) const { return style < percents_.size() && percents_[style] >= 0; }
    // The decimals a percentage style shows.
    int PercentDecimals(std::size_t style) const { return IsPercent(style) ? percents_[style] : 0; }

private:
    std::vector<bool> dates_;
    std::vector<std::int8_t> percents_; // each style's decimals; -1 for no percentage
};

} // namespace tallimer::workbook
