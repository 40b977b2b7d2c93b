/*
 * Streams the shared strings part through an XML handler and packs the texts end to end in one
 * string. Read drives the handler, which gathers the text of each si element and hands it to Add
 * as the element closes. Add checks the limits and notes where the text ends, so a string's number
 * is its place in the part. After "ab" and "cde" the ends are 2 and 5, and string 1 is bytes 2 to
 * 4.
 */
#include "workbook/shared_strings.h"

#include "base/messages.h"
#include "workbook/limits.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"
#include "workbook/xlsx_text.h"
#include "workbook/xml_stream.h"
#include "workbook/zip_archive.h"

#include <algorithm>
#include <charconv>

namespace tallimer::workbook {
namespace {

// Lets Add narrow the text's size to 32 bits without loss.
static_assert(kTextLimit <= UINT32_MAX, "the ends of the shared strings are 32-bit offsets");

class SharedStringsHandler final : public XmlHandler {
public:
    explicit SharedStringsHandler(SharedStrings& strings) : strings_(strings) {}

    void StartElement(std::string_view name, const char** attributes) override
    {
        const std::string_view local = LocalName(name);
        // The root is met at depth 0; the later tests see the raised depth, so an si directly
        // under it is at 2.
        if (depth_++ == 0) {
            // The count of strings, to make room at once; a count no
            // workbook can hold is not believed.
            if (const char* count = Attribute(attributes, "uniqueCount")) {
                std::size_t n = 0;
                // A count that does not parse leaves n at 0, which reserves nothing.
                std::from_chars(count, count + std::char_traits<char>::length(count), n);
                strings_.Reserve(std::min<std::size_t>(n, std::size_t{1} << 20));
            }
        } else if (depth_ == 2 && local == "si") {
            text_.Clear();
        } else if (depth_ > 2) {
            text_.Start(local);
        }
    }

    void EndElement(std::string_view name) override
    {
        const std::string_view local = LocalName(name);
        // Lowered before the test, so an si that opened at 2 closes at 1. One without text is
        // added too, or the strings after it would shift to wrong numbers.
        if (--depth_ == 1 && local == "si")
            strings_.Add(text_.Result());
        else if (depth_ > 1)
            text_.End(local);
    }

    void Text(std::string_view text) override { text_.Text(text); }

private:
    SharedStrings& strings_;
    XlsxTextCollector text_{kTextLimit};
    int depth_ = 0;
};

} // namespace

void SharedStrings::Read(const ZipArchive& archive, const std::string& part)
{
    if (part.empty() || !archive.Has(part))
        return;
    SharedStringsHandler handler(*this);
    archive.ParseXml(part, handler, false);
}

void SharedStrings::Add(std::string_view text)
{
    if (ends_.size() >= kMaxSharedStrings)
        throw PastLimit(Tr("the workbook has more than %1 shared strings", {std::to_string(kMaxSharedStrings)}));
    // The limit holds for all strings together, not for each.
    if (!AppendWithin(text_, text, kTextLimit))
        throw TooLarge("the workbook's shared strings");
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void SharedStrings::Reserve(std::size_t count) { ends_.reserve(count); }

} // namespace tallimer::workbook
