/*
 * Finds how each cell style shows its numbers in one pass over the styles part. The handler
 * gathers the workbook's own formats by number and the format number of each cell style in order,
 * and matches the two only after parsing, so it does not matter which comes first in the part. The
 * two results have one entry for each style, at the same index.
 */
#include "workbook/date_styles.h"

#include "workbook/limits.h"
#include "workbook/number_format.h"
#include "workbook/workbook_errors.h"
#include "workbook/xml_stream.h"
#include "workbook/zip_archive.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <string_view>

namespace tallimer::workbook {
namespace {

// A missing attribute, or one from_chars cannot read or fit, leaves the 0 it started from.
std::uint32_t NumberAttribute(const char** attributes, std::string_view local)
{
    std::uint32_t value = 0;
    if (const char* text = Attribute(attributes, local))
        std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

class StylesHandler final : public XmlHandler {
public:
    void StartElement(std::string_view name, const char** attributes) override
    {
        const std::string_view local = LocalName(name);
        ++depth_;
        // Tested at every element before anything is added, so neither container grows past
        // kMaxEntries.
        if (customDates_.size() >= kMaxEntries || formats_.size() >= kMaxEntries)
            throw TooManyEntries();
        // Depth 1 is the root, 2 its sections, 3 their entries. Each section sets the flag anew,
        // so an xf in a section other than cellXfs is not counted and the style numbers do not
        // shift.
        if (depth_ == 2) {
            inCellFormats_ = local == "cellXfs";
        } else if (depth_ == 3 && local == "numFmt" && Attribute(attributes, "formatCode")) {
            const std::uint32_t id = NumberAttribute(attributes, "numFmtId");
            const char* code = Attribute(attributes, "formatCode");
            customDates_[id] = IsDateFormatCode(code);
            customPercents_[id] = IsPercentFormatCode(code) ? PercentDecimals(code) : -1;
        } else if (depth_ == 3 && inCellFormats_ && local == "xf")
            formats_.push_back(NumberAttribute(attributes, "numFmtId"));
    }
    void EndElement(std::string_view) override { --depth_; }
    void Text(std::string_view) override {}

    // A format the workbook defines takes the place of a built-in one of
    // the same number.
    std::vector<bool> Dates() const
    {
        std::vector<bool> dates;
        dates.reserve(formats_.size());
        for (const std::uint32_t format : formats_) {
            const auto custom = customDates_.find(format);
            dates.push_back(custom != customDates_.end() ? custom->second : IsBuiltInDateFormat(format));
        }
        return dates;
    }
    // Each style's decimals, -1 for a style that is no percentage.
    std::vector<std::int8_t> Percents() const
    {
        std::vector<std::int8_t> percents;
        percents.reserve(formats_.size());
        for (const std::uint32_t format : formats_) {
            const auto custom = customPercents_.find(format);
            const int decimals = custom != customPercents_.end() ? custom->second
                                 : IsBuiltInPercentFormat(format) ? BuiltInPercentDecimals(format)
                                                                  : -1;
            percents.push_back(static_cast<std::int8_t>(decimals));
        }
        return percents;
    }

private:
    int depth_ = 0;
    bool inCellFormats_ = false;
    std::map<std::uint32_t, bool> customDates_;
    std::map<std::uint32_t, int> customPercents_; // decimals, -1 for none
    std::vector<std::uint32_t> formats_;
};

} // namespace

void DateStyles::Read(const ZipArchive& archive, const std::string& part)
{
    if (part.empty() || !archive.Has(part))
        return;
    StylesHandler handler;
    archive.ParseXml(part, handler, false);
    // Reached only once the whole part has parsed, so an error thrown by ParseXml leaves the
    // earlier styles as they were.
    dates_ = handler.Dates();
    percents_ = handler.Percents();
}

} // namespace tallimer::workbook
