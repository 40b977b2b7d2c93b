#include "workbook/zip_archive.h"

#include "base/messages.h"
#include "workbook/limits.h"
#include "workbook/workbook_errors.h"
#include "workbook/xml_stream.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <zip.h>

namespace tallimer::workbook {
namespace {

// Inflated text is handed to expat in pieces of this size: large enough
// that the calls cost nothing, small enough to stay in the cache.
constexpr std::size_t kPiece = 64 * 1024;

// libzip's own words are English whatever the user's language: each error
// a damaged or unreadable archive gives is said in the catalogue's, the
// system's reason in strerror's (which speaks the user's language). A
// read that fails in the system is no damage to mend by saving again.
WorkbookError ZipError(std::string_view what, const zip_error_t& error)
{
    const int code = zip_error_code_zip(&error);
    if (code == ZIP_ER_MEMORY)
        throw std::bad_alloc();
    if (code == ZIP_ER_NOENT)
        return SystemError(ENOENT);
    if (zip_error_system_type(&error) == ZIP_ET_SYS)
        return SystemError(zip_error_code_system(&error) != 0 ? zip_error_code_system(&error) : EIO);
    switch (code) {
    case ZIP_ER_NOZIP:
        return Damaged(what, TrNoop("it is no ZIP archive, or one cut short"));
    case ZIP_ER_MULTIDISK:
        return Damaged(what, TrNoop("it is one piece of a ZIP archive split into several files"));
    // libzip gives an invalid argument for an entry whose data the
    // directory places where it cannot be.
    case ZIP_ER_INCONS:
    case ZIP_ER_INVAL:
        return Damaged(what, TrNoop("its ZIP directory does not match its contents"));
    case ZIP_ER_CRC:
        return Damaged(what, TrNoop("its data does not match its checksum"));
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return Damaged(what, TrNoop("its compressed data is not valid"));
    case ZIP_ER_EOF:
        return Damaged(what, TrNoop("its data ends before its stated size"));
    case ZIP_ER_COMPNOTSUPP:
        return Damaged(what, TrNoop("it is compressed by a method that cannot be read"));
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return Damaged(what, TrNoop("it is encrypted"));
    default:
        return Damaged(what, Tr("the ZIP library cannot read it (error %1)", {std::to_string(code)}));
    }
}

WorkbookError OpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    WorkbookError said = ZipError("the workbook", error);
    zip_error_fini(&error);
    return said;
}

std::string PartName(const std::string& part)
{
    return Tr("the workbook's part %1", {part});
}

WorkbookError MissingPart(const std::string& part)
{
    return Damaged("the workbook", Tr("it has no part %1", {part}));
}

struct FileCloser {
    void operator()(zip_file* file) const { zip_fclose(file); }
};

} // namespace

ZipArchive::ZipArchive(const std::string& path)
{
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive_)
        throw OpenError(code);
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

bool ZipArchive::Has(const std::string& part) const
{
    return zip_name_locate(archive_, part.c_str(), ZIP_FL_NOCASE) >= 0;
}

void ZipArchive::ParseXml(const std::string& part, XmlHandler& handler, bool namespaces) const
{
    const zip_int64_t index = zip_name_locate(archive_, part.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        throw MissingPart(part);
    std::unique_ptr<zip_file, FileCloser> file(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw ZipError(PartName(part), *zip_get_error(archive_));
    XmlStream stream(handler, PartName(part), namespaces, budget_);
    for (;;) {
        // expat scans a tag that is not yet whole again from its start with
        // each piece: pieces as large as the tag so far keep a long tag's
        // scans to a few, instead of one each 64 KiB.
        const std::size_t piece = std::max(kPiece, stream.unparsed());
        char* buffer = stream.Buffer(piece);
        const zip_int64_t got = zip_fread(file.get(), buffer, piece);
        if (got < 0)
            throw ZipError(PartName(part), *zip_file_get_error(file.get()));
        budget_.bytes += static_cast<std::uint64_t>(got);
        if (budget_.bytes > kMaxMarkup)
            throw PastLimit(Tr("the workbook has more than %1 MiB of XML to read for the sheet",
                               {std::to_string(kMaxMarkup >> 20)}));
        if (!stream.Parse(static_cast<std::size_t>(got), got == 0) || got == 0)
            return;
    }
}

} // namespace tallimer::workbook
