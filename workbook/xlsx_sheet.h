#pragma once
// The XML of one .xlsx worksheet, read as it streams by: each cell of
// <sheetData> to the builder as the text it shows, and the merged ranges
// of <mergeCells>.

#include "workbook/xlsx_text.h"
#include "workbook/xml_stream.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>

namespace tallimer::workbook {

class DateStyles;
class SharedStrings;
class SheetTextBuilder;

class XlsxSheetHandler final : public XmlHandler {
public:
    // stale: the workbook asks for every formula to be computed again as it
    // opens, so no formula's stored value is its value.
    XlsxSheetHandler(SheetTextBuilder& builder, const SharedStrings& strings, const DateStyles& styles,
                     bool date1904, bool stale = false);

    void StartElement(std::string_view name, const char** attributes) override;
    void EndElement(std::string_view name) override;
    void Text(std::string_view text) override;

private:
    // The cell's t attribute.
    enum class Type : std::uint8_t { Number, Shared, Inline, Formula, Boolean, Error, Date };

    void StartRow(const char** attributes);
    void StartCell(const char** attributes);
    void AddMerge(const char** attributes);
    void EndCell();
    void AddNumber();
    void AddShared();
    void AddUncalculated();
    void StartFormula(const char** attributes);
    bool RangeSummary();
    static constexpr std::size_t kMaxSharedFormulas = 1 << 16;

    SheetTextBuilder& builder_;
    const SharedStrings& strings_;
    const DateStyles& styles_;
    bool date1904_;
    bool stale_;

    int depth_ = 0;
    bool inSheetData_ = false;
    bool inMerges_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    bool hasInline_ = false;
    bool inFormula_ = false;
    bool hasFormula_ = false;
    bool hasValue_ = false;

    std::uint64_t row_ = 0;        // the row being read; 0 before the first
    std::uint64_t cellRow_ = 0;    // the cell's
    std::uint64_t column_ = 0;     // the cell's, from 0
    bool rowHasCell_ = false;      // whether column_ belongs to this row
    Type type_ = Type::Number;
    std::uint32_t style_ = 0;
    std::string value_;            // the text of <v>, reused cell after cell
    std::string formula_;          // the text of <f>
    // A shared formula's cells after its first hold only its number: what
    // the first's formula is, by that number.
    std::optional<std::uint32_t> shared_;
    std::unordered_map<std::uint32_t, bool> sharedSummaries_;
    XlsxTextCollector inline_;     // the text of <is>
};

} // namespace tallimer::workbook
