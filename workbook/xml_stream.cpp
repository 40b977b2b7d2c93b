#include "workbook/xml_stream.h"

#include "workbook/workbook_errors.h"

#include <cstring>
#include <expat.h>
#include <new>

namespace tallimer::workbook {
namespace {

XmlStream& StreamOf(void* data) { return *static_cast<XmlStream*>(data); }

} // namespace

// Once the handler has thrown, expat may still call it before it stops:
// those calls are dropped.
void XmlStream::OnStart(void* data, const char* name, const char** attributes)
{
    XmlStream& stream = StreamOf(data);
    if (stream.error_)
        return;
    try {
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
    XML_StopParser(stream.parser_, XML_FALSE);
}

void XmlStream::Fail()
{
    error_ = std::current_exception();
    XML_StopParser(parser_, XML_FALSE);
}

std::string_view LocalName(std::string_view name)
{
    const std::size_t cut = name.find_last_of(":|");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsName(std::string_view name, std::string_view qualifier, std::string_view local)
{
    return name.size() == qualifier.size() + local.size() && name.substr(qualifier.size()) == local &&
           name.substr(0, qualifier.size()) == qualifier;
}

const char* Attribute(const char** attributes, std::string_view local)
{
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

XmlStream::XmlStream(XmlHandler& handler, std::string part, bool namespaces)
    : parser_(namespaces ? XML_ParserCreateNS("UTF-8", kSeparator) : XML_ParserCreate("UTF-8")),
      handler_(handler), part_(std::move(part))
{
    if (!parser_)
        throw std::bad_alloc();
    handler_.stream_ = this;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
}

XmlStream::~XmlStream()
{
    handler_.stream_ = nullptr;
    XML_ParserFree(parser_);
}

void XmlHandler::StopParsing()
{
    if (stream_)
        stream_->Stop();
}

char* XmlStream::Buffer(std::size_t size)
{
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(size));
    if (!buffer)
        throw std::bad_alloc();
    return static_cast<char*>(buffer);
}

bool XmlStream::Parse(std::size_t size, bool last)
{
    if (stopped_)
        return false;
    const XML_Status status = XML_ParseBuffer(parser_, static_cast<int>(size), last);
    if (error_)
        std::rethrow_exception(error_);
    if (status == XML_STATUS_OK)
        return true;
    if (doctype_)
        throw Damaged(part_, "it holds a document type declaration");
    if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) {
        stopped_ = true;
        return false;
    }
    if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY)
        throw std::bad_alloc();
    std::string why = XML_ErrorString(XML_GetErrorCode(parser_));
    why += " at line ";
    why += std::to_string(XML_GetCurrentLineNumber(parser_));
    why += ", column ";
    why += std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
    throw Damaged(part_, why);
}

void XmlStream::Stop()
{
    if (!stopped_) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

} // namespace tallimer::workbook
