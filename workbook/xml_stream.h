#pragma once
// An XML part parsed by expat as it is read, piece by piece, without the
// whole part in memory. Names reach the handler as "URI|local" when the
// stream resolves namespaces, else as they stand ("prefix:local").

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace tallimer::workbook {

// The local part of a name as the handler gets it: what follows its last
// '|' or ':'.
std::string_view LocalName(std::string_view name);

// Whether name is qualifier (a namespace's "URI|" or "prefix:") and local.
bool IsName(std::string_view name, std::string_view qualifier, std::string_view local);

// The value of the attribute whose local name is local, or nullptr.
// attributes are expat's: name, value, ..., nullptr.
const char* Attribute(const char** attributes, std::string_view local);

// The value of the attribute qualifier + local (see IsName), or nullptr.
const char* Attribute(const char** attributes, std::string_view qualifier, std::string_view local);

class XmlStream;

// What one stream's expat holds now: its allocations are counted here, and
// refused past kMaxParserMemory (full is then set).
struct XmlParserMemory {
    std::size_t held = 0;
    bool full = false;
};

// What the parts read for one sheet have taken so far, counted across
// them against kMaxMarkup and kMaxElements.
struct XmlBudget {
    std::uint64_t bytes = 0;
    std::uint64_t elements = 0;
};

// A handler may throw from its calls: the stream stops the parse and
// throws the same from Parse, so that no exception crosses expat's frames.
class XmlHandler {
public:
    virtual void StartElement(std::string_view name, const char** attributes) = 0;
    virtual void EndElement(std::string_view name) = 0;
    // Text, in as many pieces as expat hands it out.
    virtual void Text(std::string_view text) = 0;

protected:
    ~XmlHandler() = default;
    // No more events: the rest of the part is not read.
    void StopParsing();

private:
    friend class XmlStream;
    XmlStream* stream_ = nullptr;
};

class XmlStream {
public:
    static constexpr char kSeparator = '|';

    // part names the part in messages ("the workbook's part xl/workbook.xml");
    // budget is shared by the parts read for one sheet.
    XmlStream(XmlHandler& handler, std::string part, bool namespaces, XmlBudget& budget);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // A buffer of size bytes to read the next piece into, then parsed by
    // Parse(bytes read, whether the part ended). Parse returns false once
    // the handler has stopped the stream. Throws what the handler threw,
    // or WorkbookError (Damaged) for text that is not well-formed XML or
    // holds a document type declaration, which no spreadsheet program
    // writes and which could make the parser's work grow without bound;
    // Damaged too past kMaxDepth levels of elements or kMaxParserMemory
    // held by expat, Unreadable past the budget's limits.
    char* Buffer(std::size_t size);
    bool Parse(std::size_t size, bool last);

    // The bytes parsed so far that expat holds as a token not yet whole.
    std::size_t unparsed() const;

private:
    friend class XmlHandler;
    void Stop();
    void Fail();
    void CountElement();
    [[noreturn]] void OutOfMemory();

    static void OnStart(void* data, const char* name, const char** attributes);
    static void OnEnd(void* data, const char* name);
    static void OnText(void* data, const char* text, int length);
    static void OnDoctype(void* data, const char* name, const char* system, const char* pub, int internal);

    XmlParserMemory memory_;
    XML_ParserStruct* parser_;
    XmlHandler& handler_;
    std::string part_;
    XmlBudget& budget_;
    int depth_ = 0;
    std::uint64_t fed_ = 0; // bytes handed to Parse
    bool stopped_ = false;
    bool doctype_ = false;
    std::exception_ptr error_; // what the handler threw
};

} // namespace tallimer::workbook
