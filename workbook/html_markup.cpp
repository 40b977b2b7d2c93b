/*
 * Copies a page's tables into new, smaller markup in one pass from left to right. Run hands the
 * text before each '<' to Text and the rest to Markup, which skips comments and declarations or
 * has ReadTag parse a tag and Take decide what to write for it. They share the position at_, which
 * each step must move forward for the scan to end, and the stack of open tables, which decides
 * whether text and tags are kept. What is written as a tag goes through Emit, where the limit on
 * elements is kept.
 */
#include "workbook/html_markup.h"

#include "base/messages.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <vector>

namespace tallimer::workbook {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded, and only its ASCII letters, so lowered must already be in lower case.
bool SameLowered(std::string_view text, std::string_view lowered)
{
    return text.size() == lowered.size() &&
           std::equal(text.begin(), text.end(), lowered.begin(), [](char a, char b) { return Lower(a) == b; });
}

// A tag as the HTML tokenizer reads it, with the attributes kept here.
struct Tag {
    std::string name; // lowered; only the first 16 characters, no kept tag being longer
    bool end = false;
    std::string_view rowspan, colspan, charset, httpEquiv, content;
    // These tell a span that was given from one that was not, so that an empty first rowspan still
    // keeps a later one from being taken.
    bool hasRowspan = false, hasColspan = false;
};

// An HTML integer attribute ("3", " +3px"): leading blanks, a sign, the
// digits; fallback when there are none.
std::uint64_t SpanOf(std::string_view value, bool present, std::uint64_t fallback)
{
    if (!present)
        return fallback;
    std::size_t i = 0;
    while (i < value.size() && IsSpace(value[i]))
        ++i;
    if (i < value.size() && value[i] == '+')
        ++i;
    if (i == value.size() || value[i] < '0' || value[i] > '9')
        return fallback;
    std::uint64_t number = 0;
    // Capped at every digit, so a number of any length cannot overflow: the largest value before
    // the cap is 10000009.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(value[i] - '0'), 1000000);
    return number;
}

// The charset a meta element's content names: "text/html; charset=gbk".
std::optional<std::string_view> CharsetOfContent(std::string_view content)
{
    for (std::size_t at = 0; at + 7 <= content.size(); ++at) {
        if (!SameLowered(content.substr(at, 7), "charset"))
            continue;
        std::size_t i = at + 7;
        while (i < content.size() && IsSpace(content[i]))
            ++i;
        // The word without a '=' is passed over and the search goes on, so "charset charset=gbk"
        // gives gbk.
        if (i == content.size() || content[i] != '=')
            continue;
        ++i;
        while (i < content.size() && IsSpace(content[i]))
            ++i;
        if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
            const std::size_t close = content.find(content[i], i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            return content.substr(i + 1, close - i - 1);
        }
        std::size_t stop = i;
        while (stop < content.size() && !IsSpace(content[stop]) && content[stop] != ';')
            ++stop;
        return content.substr(i, stop - i);
    }
    return std::nullopt;
}

// Good for one Run, which moves the result out of the object.
class Cutter {
public:
    explicit Cutter(std::string_view page) : page_(page) {}

    TableMarkup Run()
    {
        if (page_.size() > kMaxPageBytes)
            throw PastLimit(Tr("the page is larger than %1 MiB", {std::to_string(kMaxPageBytes >> 20)}));
        while (at_ < page_.size()) {
            const std::size_t open = page_.find('<', at_);
            Text(page_.substr(at_, open == std::string_view::npos ? std::string_view::npos : open - at_));
            if (open == std::string_view::npos)
                break;
            at_ = open;
            Markup();
        }
        return std::move(out_);
    }

private:
    bool InTable() const { return !tables_.empty(); }

    void Text(std::string_view text)
    {
        if (InTable())
            out_.markup.append(text);
    }

    // At a '<'.
    void Markup()
    {
        const std::string_view rest = page_.substr(at_);
        if (rest.starts_with("<!--")) {
            const std::size_t close = page_.find("-->", at_ + 4);
            at_ = close == std::string_view::npos ? page_.size() : close + 3;
            return;
        }
        // An end tag needs a letter after the slash; "</3>" is skipped below as a comment.
        const bool endTag = rest.size() > 2 && rest[1] == '/' && IsLetter(rest[2]);
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?' || (rest[1] == '/' && !endTag))) {
            // A declaration, a processing instruction or a bogus comment.
            const std::size_t close = page_.find('>', at_ + 1);
            at_ = close == std::string_view::npos ? page_.size() : close + 1;
            return;
        }
        // A '<' that starts no tag is text, as in "a < b". It is written escaped so that the
        // parser reads it as text too, and only this one character is passed, leaving the rest to
        // the next round.
        if (rest.size() < 2 || (!endTag && !IsLetter(rest[1]))) {
            if (InTable())
                out_.markup += "&lt;";
            ++at_;
            return;
        }
        Tag tag;
        tag.end = endTag;
        if (!ReadTag(tag))
            return;
        Take(tag);
    }

    // Reads the tag at at_ up to its '>'; false for one the page ends in.
    bool ReadTag(Tag& tag)
    {
        std::size_t i = at_ + (tag.end ? 2 : 1);
        const std::size_t n = page_.size();
        const std::size_t nameStart = i;
        while (i < n && !IsSpace(page_[i]) && page_[i] != '/' && page_[i] != '>')
            ++i;
        for (std::size_t j = nameStart; j < std::min(i, nameStart + 16); ++j)
            tag.name += Lower(page_[j]);
        if (i - nameStart > 16)
            tag.name += '?'; // a longer name is none kept here
        for (;;) {
            while (i < n && (IsSpace(page_[i]) || page_[i] == '/'))
                ++i;
            if (i >= n) {
                // A tag the page ends in is dropped whole, and moving to the end stops Run's loop.
                at_ = n;
                return false;
            }
            if (page_[i] == '>')
                break;
            // The first character is taken whatever it is, even a '=', so each round moves on by
            // at least one.
            const std::size_t nameAt = i++;
            while (i < n && !IsSpace(page_[i]) && page_[i] != '/' && page_[i] != '>' && page_[i] != '=')
                ++i;
            const std::string_view name = page_.substr(nameAt, i - nameAt);
            while (i < n && IsSpace(page_[i]))
                ++i;
            std::string_view value;
            if (i < n && page_[i] == '=') {
                ++i;
                while (i < n && IsSpace(page_[i]))
                    ++i;
                if (i < n && (page_[i] == '"' || page_[i] == '\'')) {
                    // Only the same quote ends the value, so a '>' inside it does not end the tag.
                    const std::size_t close = page_.find(page_[i], i + 1);
                    if (close == std::string_view::npos) {
                        at_ = n;
                        return false;
                    }
                    value = page_.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const std::size_t valueAt = i;
                    // A slash belongs to an unquoted value: "colspan=2/>" gives "2/", which SpanOf
                    // reads as 2.
                    while (i < n && !IsSpace(page_[i]) && page_[i] != '>')
                        ++i;
                    value = page_.substr(valueAt, i - valueAt);
                }
            }
            Keep(tag, name, value);
        }
        at_ = i + 1;
        return true;
    }

    // The attributes read here; the first of a name counts, as in HTML.
    static void Keep(Tag& tag, std::string_view name, std::string_view value)
    {
        if (SameLowered(name, "rowspan") && !tag.hasRowspan) {
            tag.rowspan = value;
            tag.hasRowspan = true;
        } else if (SameLowered(name, "colspan") && !tag.hasColspan) {
            tag.colspan = value;
            tag.hasColspan = true;
        } else if (SameLowered(name, "charset") && tag.charset.empty()) {
            tag.charset = value;
        } else if (SameLowered(name, "http-equiv") && tag.httpEquiv.empty()) {
            tag.httpEquiv = value;
        } else if (SameLowered(name, "content") && tag.content.empty()) {
            tag.content = value;
        }
    }

    // Counts start tags, end tags, line breaks and the title alike, and throws at the first one
    // past the limit. Text between tags is not counted.
    void Emit(std::string_view text)
    {
        if (++elements_ > kMaxPageElements)
            throw PastLimit(Tr("the page has more than %1 elements of tables", {std::to_string(kMaxPageElements)}));
        out_.markup.append(text);
    }

    void Take(const Tag& tag)
    {
        const std::string& name = tag.name;
        // Meta and the raw text elements are handled before the test for an open table, since the
        // charset and the title usually come ahead of any table. The first charset found stays,
        // and a meta's own charset attribute goes before its content.
        if (name == "meta" && !tag.end) {
            if (!out_.charset && !tag.charset.empty())
                out_.charset = std::string(tag.charset);
            else if (!out_.charset && SameLowered(tag.httpEquiv, "content-type"))
                if (const auto charset = CharsetOfContent(tag.content))
                    out_.charset = std::string(*charset);
            return;
        }
        if (!tag.end && (name == "script" || name == "style" || name == "xmp" || name == "iframe" ||
                         name == "noembed" || name == "noframes" || name == "textarea" || name == "title")) {
            // What such an element holds is not markup: a "<table>" in a script's string must not
            // be taken for a table.
            RawText(name);
            return;
        }
        if (!tag.end && name == "plaintext") {
            at_ = page_.size();
            return;
        }
        if (name == "table") {
            TableTag(tag.end);
            return;
        }
        if (!InTable())
            return;
        if (name == "br") {
            Emit("<br>");
            return;
        }
        const bool cell = name == "td" || name == "th";
        if (!cell && name != "tr" && name != "thead" && name != "tbody" && name != "tfoot" && name != "caption")
            return;
        // True only just after a cell's start tag; a row, group or caption tag, or a cell's end
        // tag, closes the cell. TableTag relies on this to tell a nested table from one that ends
        // the table around it.
        tables_.back() = cell && !tag.end;
        std::string text = tag.end ? "</" : "<";
        text += name;
        if (cell && !tag.end) {
            // As browsers take them: colspan from 1 to 1000, rowspan to
            // 65534, where 0 reaches the end of its rows' group.
            const std::uint64_t columns = std::clamp<std::uint64_t>(SpanOf(tag.colspan, tag.hasColspan, 1), 1, 1000);
            const std::uint64_t rows = std::min<std::uint64_t>(SpanOf(tag.rowspan, tag.hasRowspan, 1), 65534);
            // A span of 1 is left out, as the reader takes a missing attribute for 1. A rowspan of
            // 0 is written, while a colspan of 0 has become 1 and one of 5000 has become 1000.
            if (columns != 1) {
                text += " colspan=";
                text += std::to_string(columns);
            }
            if (rows != 1) {
                text += " rowspan=";
                text += std::to_string(rows);
            }
        }
        text += '>';
        Emit(text);
    }

    // A table inside a cell nests; one in a table outside any cell ends
    // that table first, as the HTML parser takes it.
    void TableTag(bool end)
    {
        if (end) {
            if (!InTable())
                return;
            // The outer table's flag is untouched, so after a nested table ends the cell around it
            // is still open.
            tables_.pop_back();
            Emit("</table>");
            return;
        }
        // In "<table><tr><table>" the first table is popped and the depth stays 1; in
        // "<table><tr><td><table>" it grows to 2. No end tag is written for the popped table,
        // because the parser closes it itself at the new start tag.
        if (InTable() && !tables_.back())
            tables_.pop_back();
        // Tested before the push, so 32 open tables are accepted and the next one nested in them
        // throws.
        if (tables_.size() >= static_cast<std::size_t>(kMaxTableNesting))
            throw PastLimit(Tr("the page has tables nested more than %1 deep", {std::to_string(kMaxTableNesting)}));
        tables_.push_back(false);
        ++out_.tables;
        Emit("<table>");
    }

    // The text of an element that holds no markup, up to its end tag: left
    // out, but for the page's first title.
    void RawText(const std::string& name)
    {
        std::size_t close = at_;
        for (;;) {
            close = page_.find("</", close);
            if (close == std::string_view::npos) {
                close = page_.size();
                break;
            }
            const std::size_t after = close + 2 + name.size();
            // The name must end here, so "</scripts>" does not close a script. Name is already in
            // lower case, as SameLowered needs.
            if (after <= page_.size() && SameLowered(page_.substr(close + 2, name.size()), name) &&
                (after == page_.size() || IsSpace(page_[after]) || page_[after] == '/' || page_[after] == '>'))
                break;
            close += 2;
        }
        if (name == "title" && !titled_) {
            titled_ = true;
            std::string text = "<title>";
            // Only '<' is escaped; '&' is left alone so that the parser still decodes the title's
            // character references.
            for (const char c : page_.substr(at_, close - at_)) {
                if (c == '<')
                    text += "&lt;";
                else
                    text += c;
            }
            text += "</title>";
            Emit(text);
        }
        if (close == page_.size()) {
            at_ = close;
            return;
        }
        const std::size_t end = page_.find('>', close);
        at_ = end == std::string_view::npos ? page_.size() : end + 1;
    }

    std::string_view page_;
    std::size_t at_ = 0;
    TableMarkup out_;
    std::vector<bool> tables_; // the open tables, innermost last: whether a cell of it is open
    std::size_t elements_ = 0;
    bool titled_ = false;
};

} // namespace

// The result holds its own copies, so page need only last through the call.
TableMarkup CutToTables(std::string_view page) { return Cutter(page).Run(); }

} // namespace tallimer::workbook
