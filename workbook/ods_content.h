#pragma once
// The content.xml part of an OpenDocument spreadsheet (.ods), read as it
// streams by: its tables are the sheets; the one asked for goes, row by
// row, to a builder. Repeated rows and cells that hold nothing (LibreOffice
// ends each sheet with a row repeated up to the grid's last row) are
// counted, not made.

#include "workbook/ods_styles.h"
#include "workbook/sheet_request.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/xml_stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

class OdsContentHandler final : public XmlHandler {
public:
    // With namespaces, the stream resolves them. Without, names are matched
    // by the prefixes the document's root element declares, which takes
    // expat half the time; a document that declares a namespace on any
    // other element, or one of its namespaces as the default, throws
    // PrefixesMoved, to be read again with namespaces resolved.
    struct PrefixesMoved {};
    // styles: those of styles.xml, to which the part's own are added.
    OdsContentHandler(const SheetRequest& request, bool namespaces, OdsPercentStyles styles);

    void StartElement(std::string_view name, const char** attributes) override;
    void EndElement(std::string_view name) override;
    void Text(std::string_view text) override;

    // After the part: the sheet asked for, or nullopt; the names of all the
    // sheets met (all of the workbook's when none was found).
    std::optional<SheetText> TakeSheet() { return std::move(chosen_); }
    const std::vector<std::string>& names() const { return names_; }

private:
    struct PendingCell {
        std::uint64_t column;
        std::uint64_t repeat;
        std::size_t offset; // of its text in rowText_
        std::size_t length;
        std::optional<CellNote> note;
        int decimals; // a percentage's
    };
    struct PendingMerge {
        std::uint64_t column, rows, columns;
    };
    enum class ValueType : std::uint8_t { None, Number, Date, Time, Boolean, String };

    void TakePrefixes(const char** attributes);
    void StyleElement(std::string_view name, const char** attributes);
    void StartTable(const char** attributes);
    void EndTable();
    void StartRow(const char** attributes);
    void EndRow();
    void StartCell(const char** attributes, bool covered);
    void EndCell();
    void StartCellContent(std::string_view name, const char** attributes);
    void AppendToParagraph(std::string_view text);

    const SheetRequest& request_;
    bool namespaces_;
    bool rootSeen_ = false;
    // Each namespace's qualifier: "URI|" or "prefix:".
    std::string office_;
    std::string table_;
    std::string text_;
    std::string calcext_;
    std::string style_;
    std::string number_;
    std::string tableStyle_;                // the table style being read
    std::vector<std::string> hiddenStyles_; // table styles that hide their sheet
    OdsPercentStyles percentStyles_;
    bool stylesSettled_ = false;
    std::vector<std::string> names_;
    std::size_t namesText_ = 0; // the bytes of names_
    std::optional<SheetText> chosen_;
    bool chosenByName_ = false;

    std::optional<SheetTextBuilder> builder_; // the table being read
    int tables_ = 0;                          // open table:table elements
    bool inRow_ = false;
    int cellDepth_ = 0;                       // elements open inside the cell, itself included
    int skipDepth_ = 0;                       // inside content that is no cell text (a comment, a drawing)
    int paragraphDepth_ = 0;

    std::uint64_t row_ = 1;
    std::uint64_t rowRepeat_ = 1;
    std::uint64_t column_ = 0;
    std::string rowText_;
    std::vector<PendingCell> rowCells_;
    std::vector<PendingMerge> rowMerges_;

    bool covered_ = false;
    std::uint64_t cellRepeat_ = 1;
    std::uint64_t rowsSpanned_ = 1;
    std::uint64_t columnsSpanned_ = 1;
    ValueType valueType_ = ValueType::None;
    bool error_ = false;
    bool percent_ = false;
    std::string formula_;    // the formula attribute's text, empty for a plain cell
    std::string value_;      // the value attribute's text
    std::string paragraphs_; // the cell's text:p paragraphs, joined by "\n"
    int paragraphCount_ = 0;
};

// "PT14H30M00S" (an ISO 8601 duration, as office:time-value holds a time)
// as "14:30:00"; nullopt for text of another form.
std::optional<std::string> OdsTimeText(std::string_view duration);

} // namespace tallimer::workbook
