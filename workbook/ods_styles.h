#pragma once
// Which cell styles of an OpenDocument spreadsheet show a number as a
// percentage. LibreOffice types such a cell "percentage"; Gnumeric types
// it "float" and names a cell style (among content.xml's automatic styles)
// whose data style is a percentage style (in styles.xml), so a number is a
// percentage by its cell style too.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallimer::workbook {

class OdsPercentStyles {
public:
    // One element of either part as it streams by; style and number are
    // the qualifiers ("URI|" or "prefix:") of the style and data style
    // namespaces.
    void Element(std::string_view name, const char** attributes, std::string_view style, std::string_view number);

    // Settles which cell styles are percentages, once the styles have
    // streamed by; then IsPercent answers.
    void Settle();
    bool IsPercent(std::string_view cellStyle) const;
    bool empty() const { return percentCells_.empty(); }

private:
    bool Keep(std::size_t bytes);

    std::set<std::string, std::less<>> percentData_;
    std::vector<std::pair<std::string, std::string>> cellStyles_; // name, data style
    std::set<std::string, std::less<>> percentCells_;
    std::size_t kept_ = 0; // bytes of the names kept
};

} // namespace tallimer::workbook
