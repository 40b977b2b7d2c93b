#include "workbook/html_reader.h"

#include "base/messages.h"
#include "workbook/html_markup.h"
#include "workbook/limits.h"
#include "workbook/mapped_file.h"
#include "workbook/page_encoding.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <gumbo.h>
#include <memory>
#include <vector>

namespace tallimer::workbook {
namespace {

// Places (rows times columns) that a table's cells may cover with their
// rowspan and colspan, all cells together: placing a cell steps over each
// covered place once, so this bounds the work of laying out a hostile
// table. A table's own cells, one place each, are far fewer.
constexpr std::uint64_t kMaxSpannedPlaces = std::uint64_t{1} << 24;

struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

const GumboVector* ChildrenOf(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    return nullptr;
}

bool IsElement(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

const GumboNode* Child(const GumboVector& children, unsigned int i)
{
    return static_cast<const GumboNode*>(children.data[i]);
}

// The nodes under root, in document order, each handed to visit; an
// element that visit takes (returns true for) is not looked into. The
// tree is a few elements deep for each level of nested tables
// (html_markup.h), walked without recursion all the same.
template <class Visit>
void ForEachNode(const GumboNode* root, Visit&& visit)
{
    std::vector<std::pair<const GumboNode*, unsigned int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const GumboVector* children = ChildrenOf(node);
        if (!children || next >= children->length) {
            stack.pop_back();
            continue;
        }
        const GumboNode* child = Child(*children, next++);
        if (!visit(child) && child->type == GUMBO_NODE_ELEMENT)
            stack.emplace_back(child, 0);
    }
}

// The elements under root, as ForEachNode hands them out.
template <class Visit>
void ForEachElement(const GumboNode* root, Visit&& visit)
{
    ForEachNode(root, [&](const GumboNode* node) { return node->type != GUMBO_NODE_ELEMENT || visit(node); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A cell's text as a page shows it: its text with every run of blanks
// (no-break spaces among them, which pages write for an empty cell or
// between words) as one space, none at either end; a line break is a
// space. A table nested in the cell is a sheet of its own, not its text.
std::string CellText(const GumboNode* cell)
{
    std::string raw;
    ForEachNode(cell, [&](const GumboNode* child) {
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
            if (!AppendWithin(raw, child->v.text.text, kTextLimit))
                throw TooLarge("a cell of the sheet");
            return true;
        }
        if (IsElement(child, GUMBO_TAG_BR)) {
            raw += ' ';
            return true;
        }
        return IsElement(child, GUMBO_TAG_TABLE); // not looked into
    });
    std::string text;
    text.reserve(raw.size());
    bool blank = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (IsBlank(raw[i]) || (raw[i] == '\xC2' && i + 1 < raw.size() && raw[i + 1] == '\xA0')) {
            i += raw[i] == '\xC2';
            blank = true;
            continue;
        }
        if (blank && !text.empty())
            text += ' ';
        blank = false;
        text += raw[i];
    }
    return text;
}

struct PageTable {
    const GumboNode* node;
    std::string name;
};

// The page's tables in document order, nested ones after the table that
// holds them, each named by its caption; a page of one table without one
// by the page's title; else "Table 1", "Table 2"... by its place among
// all. The name is the page's own, in no language of ours: --sheet
// finds it the same in every locale, and a table is always found by its
// number too.
std::vector<PageTable> TablesOf(const GumboOutput& page)
{
    std::vector<PageTable> tables;
    std::string title;
    ForEachElement(page.document, [&](const GumboNode* node) {
        if (IsElement(node, GUMBO_TAG_TITLE) && title.empty()) {
            title = CellText(node);
            return true;
        }
        if (!IsElement(node, GUMBO_TAG_TABLE))
            return false;
        std::string name;
        const GumboVector& children = node->v.element.children;
        for (unsigned int i = 0; i < children.length && name.empty(); ++i)
            if (IsElement(Child(children, i), GUMBO_TAG_CAPTION))
                name = CellText(Child(children, i));
        tables.push_back({node, std::move(name)});
        return false;
    });
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (!tables[i].name.empty())
            continue;
        if (tables.size() == 1 && !title.empty()) {
            tables[i].name = title;
        } else {
            tables[i].name = "Table ";
            tables[i].name += std::to_string(i + 1);
        }
    }
    return tables;
}

// A table's rows, in the page's order, with the end of each one's group
// (thead, tbody, tfoot), the farthest a rowspan reaches.
struct TableRow {
    const GumboNode* node;
    std::size_t groupEnd; // one past the group's last row
};

std::vector<TableRow> RowsOf(const GumboNode* table)
{
    std::vector<TableRow> rows;
    const GumboVector& children = table->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const GumboNode* child = Child(children, i);
        const std::size_t start = rows.size();
        if (IsElement(child, GUMBO_TAG_TR)) {
            rows.push_back({child, 0});
        } else if (IsElement(child, GUMBO_TAG_THEAD) || IsElement(child, GUMBO_TAG_TBODY) ||
                   IsElement(child, GUMBO_TAG_TFOOT)) {
            const GumboVector& groupRows = child->v.element.children;
            for (unsigned int j = 0; j < groupRows.length; ++j)
                if (IsElement(Child(groupRows, j), GUMBO_TAG_TR))
                    rows.push_back({Child(groupRows, j), 0});
        }
        for (std::size_t r = start; r < rows.size(); ++r)
            rows[r].groupEnd = rows.size();
    }
    return rows;
}

std::uint64_t SpanAttribute(const GumboNode* cell, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&cell->v.element.attributes, name);
    if (!attribute)
        return 1;
    // Written by html_markup as a plain number within its bounds.
    std::uint64_t value = 0;
    for (const char* c = attribute->value; *c >= '0' && *c <= '9'; ++c)
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    return value;
}

SheetText ReadTable(const PageTable& table, std::size_t index)
{
    SheetTextBuilder builder;
    const std::vector<TableRow> rows = RowsOf(table.node);
    // The row each column is covered through (one past), by cells above
    // that span rows.
    std::vector<std::uint64_t> coveredUntil;
    std::uint64_t spanned = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint64_t sheetRow = r + 1;
        std::uint64_t column = 0;
        const GumboVector& cells = rows[r].node->v.element.children;
        for (unsigned int i = 0; i < cells.length; ++i) {
            const GumboNode* cell = Child(cells, i);
            if (!IsElement(cell, GUMBO_TAG_TD) && !IsElement(cell, GUMBO_TAG_TH))
                continue;
            while (column < coveredUntil.size() && coveredUntil[column] > r)
                ++column;
            const std::uint64_t columns = SpanAttribute(cell, "colspan");
            std::uint64_t rowsSpanned = SpanAttribute(cell, "rowspan");
            const std::uint64_t rowsLeft = rows[r].groupEnd - r;
            if (rowsSpanned == 0 || rowsSpanned > rowsLeft)
                rowsSpanned = rowsLeft;
            if (column + columns > kMaxColumns)
                throw OutsideTheGrid(sheetRow);
            spanned += rowsSpanned * columns;
            if (spanned > kMaxSpannedPlaces)
                throw PastLimit(Tr("the page's table has cells that span more than %1 places",
                                   {std::to_string(kMaxSpannedPlaces)}));
            const std::string text = CellText(cell);
            builder.AddCell(sheetRow, column, text);
            if (rowsSpanned > 1) {
                if (coveredUntil.size() < column + columns)
                    coveredUntil.resize(column + columns, 0);
                std::fill(coveredUntil.begin() + static_cast<std::ptrdiff_t>(column),
                          coveredUntil.begin() + static_cast<std::ptrdiff_t>(column + columns), r + rowsSpanned);
            }
            // The covered cells take the text, as a merged range's do.
            if ((rowsSpanned > 1 || columns > 1) && !text.empty())
                builder.AddMerge({{sheetRow, column}, {sheetRow + rowsSpanned - 1, column + columns - 1}});
            column += columns;
        }
    }
    SheetText text = builder.Finish(table.name);
    text.index = index;
    return text;
}

WorkbookError NoTable()
{
    return WorkbookError(WorkbookError::Kind::Damaged,
                         Tr("the page holds no table; open it in a web browser or a spreadsheet program and save "
                            "the scores as a workbook"));
}

} // namespace

SheetText ReadHtmlBytes(std::string_view page, const SheetRequest& request)
{
    const bool marked = page.starts_with(kUtf8Mark);
    if (marked)
        page.remove_prefix(kUtf8Mark.size());
    TableMarkup markup = CutToTables(page);
    std::optional<std::string> named;
    if (marked)
        named = "UTF-8";
    else if (markup.charset)
        named = EncodingOfLabel(*markup.charset);
    if (markup.tables == 0)
        throw NoTable();
    std::string text = ToUtf8(markup.markup, ChooseEncoding(markup.markup, named));
    markup.markup = {};
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size()));
    if (!output)
        throw std::bad_alloc();
    const std::vector<PageTable> tables = TablesOf(*output);
    if (tables.empty())
        throw NoTable();
    std::vector<SheetEntry> entries;
    std::vector<std::string> names;
    for (const PageTable& table : tables) {
        entries.push_back({table.name, false});
        names.push_back(table.name);
    }
    const std::optional<std::size_t> chosen = request.Choose(entries);
    if (!chosen)
        throw request.NotFound(names);
    return ReadTable(tables[*chosen], *chosen);
}

SheetText ReadHtmlSheet(const std::string& path, const SheetRequest& request)
{
    const MappedFile file(path);
    return ReadHtmlBytes(file.bytes(), request);
}

} // namespace tallimer::workbook
