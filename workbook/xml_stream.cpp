/*
 * Drives one expat parser over XML handed in piece by piece and passes its elements and text to a
 * handler. The caller asks Buffer for room, fills it and calls Parse, over and over until the part
 * has ended, Parse returns false or it throws. During Parse expat calls the static On functions; a
 * failure there is noted in the stream and the parser stopped, and Parse acts on the note once
 * expat has returned. The allocation functions charge expat's memory to the stream at work, so
 * calls that may allocate or free are made under an AtWork.
 */
#include "workbook/xml_stream.h"

#include "base/messages.h"
#include "workbook/limits.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <new>
#include <string>

namespace tallimer::workbook {
namespace {

XmlStream& StreamOf(void* data) { return *static_cast<XmlStream*>(data); }

// expat's allocations carry no pointer back to their parser: the memory
// of the stream whose parser is at work is named here for the length of
// each call into expat, and each block keeps its size in front of it.
thread_local XmlParserMemory* tAtWork = nullptr;
// A full alignment unit, though only a size_t is stored, so that what follows stays aligned for
// any type as malloc's result is. With 16, a request for 1000 bytes takes 1016 and expat gets the
// address 16 past malloc's.
constexpr std::size_t kHeader = alignof(std::max_align_t);

class AtWork {
public:
    explicit AtWork(XmlParserMemory& memory) : saved_(tAtWork) { tAtWork = &memory; }
    ~AtWork() { tAtWork = saved_; }
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;

private:
    // Restored rather than cleared, so that a handler may run another stream inside its callback
    // and the outer parse goes on charging its own memory.
    XmlParserMemory* saved_;
};

std::size_t& SizeOf(void* block)
{
    return *static_cast<std::size_t*>(static_cast<void*>(static_cast<char*>(block) - kHeader));
}

// Whether grow more bytes would pass the limit; if so, the memory is full.
bool Refused(XmlParserMemory* memory, std::size_t grow)
{
    // Subtracting avoids the overflow that held + grow could meet, and relies on held never
    // passing the limit. With a limit of 100 and 90 held, 10 more pass and 11 are refused. With no
    // stream at work nothing is limited.
    if (!memory || grow <= kMaxParserMemory - memory->held)
        return false;
    memory->full = true;
    return true;
}

void* Allocate(std::size_t size)
{
    XmlParserMemory* memory = tAtWork;
    // A null result makes expat give up with its out-of-memory error; full then tells OutOfMemory
    // whether the limit or the system was the cause.
    if (Refused(memory, size) || size > SIZE_MAX - kHeader)
        return nullptr;
    char* block = static_cast<char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    if (memory)
        memory->held += size;
    SizeOf(block + kHeader) = size;
    return block + kHeader;
}

void* Reallocate(void* block, std::size_t size)
{
    if (!block)
        return Allocate(size);
    XmlParserMemory* memory = tAtWork;
    const std::size_t old = SizeOf(block);
    // Only growth is tested, so shrinking is never refused. On failure the old block, its stored
    // size and held all stay as they were, as realloc's contract requires.
    if ((size > old && Refused(memory, size - old)) || size > SIZE_MAX - kHeader)
        return nullptr;
    char* moved = static_cast<char*>(std::realloc(static_cast<char*>(block) - kHeader, size + kHeader));
    if (!moved)
        return nullptr;
    // Growing a block from 4096 to 8192 with 10000 held gives 10000 - 4096 + 8192 = 14096. The min
    // keeps the unsigned count from wrapping below zero.
    if (memory)
        memory->held = memory->held - std::min(old, memory->held) + size;
    SizeOf(moved + kHeader) = size;
    return moved + kHeader;
}

void Release(void* block)
{
    if (!block)
        return;
    if (XmlParserMemory* memory = tAtWork)
        memory->held -= std::min(SizeOf(block), memory->held);
    std::free(static_cast<char*>(block) - kHeader);
}

// expat's own words are English whatever the user's language: the faults
// a damaged or cut part shows are said in the catalogue's, the rare rest
// by expat's number. A part that ends with an element open was cut short;
// one that ends before any element holds none.
std::string Fault(XML_Error code, bool elementOpen)
{
    switch (code) {
    case XML_ERROR_INVALID_TOKEN:
        return Tr("its XML has a character out of place");
    case XML_ERROR_NO_ELEMENTS:
        if (!elementOpen)
            return Tr("it holds no XML element");
        return Tr("its XML ends before its elements are closed");
    case XML_ERROR_UNCLOSED_TOKEN:
        return Tr("its XML ends inside a tag");
    case XML_ERROR_PARTIAL_CHAR:
        return Tr("its XML ends inside a character");
    case XML_ERROR_TAG_MISMATCH:
        return Tr("its XML has an end tag that does not match its start tag");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return Tr("its XML gives an attribute twice in one tag");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return Tr("its XML goes on after its outermost element closes");
    case XML_ERROR_UNDEFINED_ENTITY:
        return Tr("its XML refers to an entity it does not define");
    case XML_ERROR_BAD_CHAR_REF:
        return Tr("its XML refers to a character number that XML does not allow");
    case XML_ERROR_MISPLACED_XML_PI:
        return Tr("its XML declaration is not at its start");
    case XML_ERROR_XML_DECL:
        return Tr("its XML declaration is not well-formed");
    case XML_ERROR_UNBOUND_PREFIX:
        return Tr("its XML uses a namespace prefix it does not declare");
    default:
        return Tr("the XML parser finds it not well-formed (error %1)",
                  {std::to_string(static_cast<int>(code))});
    }
}

XML_Parser CreateParser(XmlParserMemory& memory, bool namespaces)
{
    static const XML_Memory_Handling_Suite suite = {Allocate, Reallocate, Release};
    static const XML_Char separator[] = {XmlStream::kSeparator, '\0'};
    const AtWork atWork(memory);
    // Naming the encoding here overrides the one the part's XML declaration states. A null
    // separator leaves namespace processing off, so names arrive with their prefixes as written.
    return XML_ParserCreate_MM("UTF-8", &suite, namespaces ? separator : nullptr);
}

} // namespace

void XmlStream::CountElement()
{
    // Depth falls again in OnEnd, while the budget's count only grows and carries over to the next
    // part that shares it.
    if (++depth_ > kMaxDepth)
        throw Damaged(part_, Tr("it has more than %1 levels of nested elements", {std::to_string(kMaxDepth)}));
    if (++budget_.elements > kMaxElements)
        throw PastLimit(Tr("the workbook has more than %1 XML elements to read for the sheet",
                           {std::to_string(kMaxElements)}));
}

[[noreturn]] void XmlStream::OutOfMemory()
{
    // The shift turns bytes into MiB: 8388608 >> 20 is 8.
    if (memory_.full)
        throw Damaged(part_, Tr("it has a tag too large to read within %1 MiB", {std::to_string(kMaxParserMemory >> 20)}));
    throw std::bad_alloc();
}

// Once the handler has thrown, expat may still call it before it stops:
// those calls are dropped.
void XmlStream::OnStart(void* data, const char* name, const char** attributes)
{
    XmlStream& stream = StreamOf(data);
    if (stream.error_)
        return;
    try {
        // Inside the try because its limits throw too, and must reach Parse the same way as the
        // handler's exceptions.
        stream.CountElement();
        stream.handler_.StartElement(name, attributes);
    } catch (...) {
        stream.Fail();
    }
}

void XmlStream::OnEnd(void* data, const char* name)
{
    XmlStream& stream = StreamOf(data);
    if (stream.error_)
        return;
    --stream.depth_;
    try {
        stream.handler_.EndElement(name);
    } catch (...) {
        stream.Fail();
    }
}

void XmlStream::OnText(void* data, const char* text, int length)
{
    XmlStream& stream = StreamOf(data);
    if (stream.error_)
        return;
    try {
        stream.handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        stream.Fail();
    }
}

void XmlStream::OnDoctype(void* data, const char*, const char*, const char*, int)
{
    XmlStream& stream = StreamOf(data);
    stream.doctype_ = true;
    // Stopping as the declaration starts keeps expat from going on to the entity definitions it
    // may hold.
    XML_StopParser(stream.parser_, XML_FALSE);
}

void XmlStream::Fail()
{
    // Must run inside a catch block: elsewhere current_exception is null and Parse would take the
    // stop for one the handler asked for.
    error_ = std::current_exception();
    XML_StopParser(parser_, XML_FALSE);
}

std::string_view LocalName(std::string_view name)
{
    // The last separator counts because a namespace URI may itself hold colons: "urn:x|row" and
    // "x:row" both give "row", and a name with neither is returned whole.
    const std::size_t cut = name.find_last_of(":|");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsName(std::string_view name, std::string_view qualifier, std::string_view local)
{
    // The size test comes first, since substr throws when its start lies past the end of a name
    // shorter than the qualifier.
    return name.size() == qualifier.size() + local.size() && name.substr(qualifier.size()) == local &&
           name.substr(0, qualifier.size()) == qualifier;
}

const char* Attribute(const char** attributes, std::string_view local)
{
    // The first match in the array wins, so "id" finds "r:id" as well as a plain "id"; the
    // overload with a qualifier tells them apart. The value is expat's and lasts only for the
    // callback.
    for (; *attributes; attributes += 2)
        if (LocalName(attributes[0]) == local)
            return attributes[1];
    return nullptr;
}

const char* Attribute(const char** attributes, std::string_view qualifier, std::string_view local)
{
    for (; *attributes; attributes += 2)
        if (IsName(attributes[0], qualifier, local))
            return attributes[1];
    return nullptr;
}

XmlStream::XmlStream(XmlHandler& handler, std::string part, bool namespaces, XmlBudget& budget)
    : parser_(CreateParser(memory_, namespaces)), handler_(handler), part_(std::move(part)),
      budget_(budget)
{
    // Thrown before the handler is linked: the destructor does not run for a failed constructor,
    // and the handler would keep a pointer to a dead stream.
    if (!parser_)
        throw std::bad_alloc();
    // A handler holds one stream pointer, so it can serve only one stream at a time, and it must
    // outlive the stream, whose destructor clears the pointer.
    handler_.stream_ = this;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
}

XmlStream::~XmlStream()
{
    handler_.stream_ = nullptr;
    const AtWork atWork(memory_);
    XML_ParserFree(parser_);
}

void XmlHandler::StopParsing()
{
    if (stream_)
        stream_->Stop();
}

char* XmlStream::Buffer(std::size_t size)
{
    const AtWork atWork(memory_);
    // The size must fit an int. Expat also gives null once its parse has finished, so no buffer
    // may be asked for after Parse has returned false or thrown.
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(size));
    if (!buffer)
        OutOfMemory();
    return static_cast<char*>(buffer);
}

bool XmlStream::Parse(std::size_t size, bool last)
{
    if (stopped_)
        return false;
    XML_Status status;
    {
        const AtWork atWork(memory_);
        status = XML_ParseBuffer(parser_, static_cast<int>(size), last);
    }
    fed_ += size;
    // Tested before the status, because Fail stops the parser and expat then reports an abort,
    // just as it does for StopParsing. The doctype test precedes the abort test for the same
    // reason.
    if (error_)
        std::rethrow_exception(error_);
    if (status == XML_STATUS_OK)
        return true;
    if (doctype_)
        throw Damaged(part_, TrNoop("it holds a document type declaration"));
    if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) {
        stopped_ = true;
        return false;
    }
    if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY)
        OutOfMemory();
    throw Damaged(part_, Tr("%1 at line %2, column %3",
                            {Fault(XML_GetErrorCode(parser_), depth_ > 0),
                             std::to_string(XML_GetCurrentLineNumber(parser_)),
                             std::to_string(XML_GetCurrentColumnNumber(parser_) + 1)}));
}

std::size_t XmlStream::unparsed() const
{
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    // With 131072 bytes fed and the current token starting at byte 60000, 71072 are unparsed. A
    // negative index means expat has no position yet; that, or one past fed_, gives 0 instead of a
    // wrapped difference.
    return at < 0 || static_cast<std::uint64_t>(at) > fed_ ? 0 : static_cast<std::size_t>(fed_ - static_cast<std::uint64_t>(at));
}

void XmlStream::Stop()
{
    if (!stopped_) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

} // namespace tallimer::workbook
