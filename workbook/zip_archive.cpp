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

WorkbookError OpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const int system = zip_error_code_system(&error);
    const std::string what = zip_error_strerror(&error);
    zip_error_fini(&error);
    switch (code) {
    case ZIP_ER_NOENT:
        return SystemError(ENOENT);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return SystemError(system != 0 ? system : EIO);
    case ZIP_ER_MEMORY:
        throw std::bad_alloc();
    default:
        return Damaged("the workbook", what);
    }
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
        throw Damaged(PartName(part), zip_error_strerror(zip_get_error(archive_)));
    XmlStream stream(handler, PartName(part), namespaces, budget_);
    for (;;) {
        // expat scans a tag that is not yet whole again from its start with
        // each piece: pieces as large as the tag so far keep a long tag's
        // scans to a few, instead of one each 64 KiB.
        const std::size_t piece = std::max(kPiece, stream.unparsed());
        char* buffer = stream.Buffer(piece);
        const zip_int64_t got = zip_fread(file.get(), buffer, piece);
        if (got < 0)
            throw Damaged(PartName(part), zip_error_strerror(zip_file_get_error(file.get())));
        budget_.bytes += static_cast<std::uint64_t>(got);
        if (budget_.bytes > kMaxMarkup)
            throw PastLimit(Tr("the workbook has more than %1 MiB of XML to read for the sheet",
                               {std::to_string(kMaxMarkup >> 20)}));
        if (!stream.Parse(static_cast<std::size_t>(got), got == 0) || got == 0)
            return;
    }
}

} // namespace tallimer::workbook
