#include "analysis/pdf_file.h"

#include "analysis/pdf_write_error.h"
#include "analysis/report_pages.h"
#include "base/build_settings.h"
#include "base/file_io.h"

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace tallimer::analysis {
namespace {

QByteArray PdfBytes(const Analysis& analysis)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::fromStdString(analysis.title));
    writer.setCreator(QStringLiteral("Tallimer ") + QString::fromUtf8(build::kVersion));
    PaintAnalysis(writer, analysis);
    return bytes;
}

// A name beside path that nobody else uses, made with the modes a new
// file gets (not mkstemp's 0600: the report is as readable as any file
// the user writes).
std::string MakeTemporary(const std::filesystem::path& path, FileDescriptor& file)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string hidden(1, '.');
    hidden += path.filename().string();
    hidden += '.';
    std::string base = (folder / hidden).string();
    base += std::to_string(getpid());
    for (int attempt = 0;; ++attempt) {
        std::string name = base;
        name += '.';
        name += std::to_string(attempt);
        file.reset(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file)
            return name;
        if (errno != EEXIST || attempt == 100)
            throw SystemError(errno);
    }
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    FileDescriptor file;
    const std::string temporary = MakeTemporary(path, file);
    try {
        WriteAll(file.get(), bytes);
        SyncData(file.get());
        if (close(file.release()) != 0)
            throw SystemError(errno);
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            throw SystemError(errno);
    } catch (...) {
        file.reset();
        unlink(temporary.c_str());
        throw;
    }
}

} // namespace

void WritePdf(const Analysis& analysis, const std::string& path)
{
    try {
        const QByteArray bytes = PdfBytes(analysis);
        WriteFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const SystemError& e) {
        throw PdfWriteError(PdfWriteMessage(path, e.what()));
    } catch (const EWriteError& e) {
        throw PdfWriteError(PdfWriteMessage(path, e.what()));
    }
}

} // namespace tallimer::analysis
