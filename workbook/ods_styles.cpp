#include "workbook/ods_styles.h"

#include "workbook/limits.h"
#include "workbook/xml_stream.h"

namespace tallimer::workbook {
namespace {

// The names a document's styles may take together: a writer's styles
// come to a few hundred names of a few bytes; past this, the rest are
// left out rather than a part of hostile names kept.
constexpr std::size_t kMaxStyleNames = std::size_t{1} << 20;

} // namespace

bool OdsPercentStyles::Keep(std::size_t bytes)
{
    if (kept_ + bytes > kMaxStyleNames || percentData_.size() + cellStyles_.size() >= kMaxEntries)
        return false;
    kept_ += bytes;
    return true;
}

void OdsPercentStyles::Element(std::string_view name, const char** attributes, std::string_view style,
                               std::string_view number)
{
    if (IsName(name, number, "percentage-style")) {
        const char* styleName = Attribute(attributes, style, "name");
        if (styleName && Keep(std::char_traits<char>::length(styleName)))
            percentData_.emplace(styleName);
    } else if (IsName(name, style, "style")) {
        const char* family = Attribute(attributes, style, "family");
        const char* styleName = Attribute(attributes, style, "name");
        const char* dataStyle = Attribute(attributes, style, "data-style-name");
        if (!family || std::string_view(family) != "table-cell" || !styleName || !dataStyle)
            return;
        if (Keep(std::char_traits<char>::length(styleName) + std::char_traits<char>::length(dataStyle)))
            cellStyles_.emplace_back(styleName, dataStyle);
    }
}

void OdsPercentStyles::Settle()
{
    percentCells_.clear();
    for (const auto& [cellStyle, dataStyle] : cellStyles_)
        if (percentData_.contains(dataStyle))
            percentCells_.insert(cellStyle);
}

bool OdsPercentStyles::IsPercent(std::string_view cellStyle) const
{
    return percentCells_.find(cellStyle) != percentCells_.end();
}

} // namespace tallimer::workbook
