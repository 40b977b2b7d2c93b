/*
 * Paints a report into memory as a PDF and then writes the bytes through a FileReplacement. Both
 * public functions share Write and differ only in the painter they hand it. System errors and
 * painting errors alike become a PdfWriteError that names the path.
 */
#include "analysis/pdf_file.h"

#include "analysis/file_replacement.h"
#include "analysis/pdf_write_error.h"
#include "analysis/report_pages.h"
#include "analysis/title_text.h"
#include "base/build_settings.h"
#include "base/file_io.h"

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>

#include <cerrno>
#include <fcntl.h>
#include <string_view>

namespace tallimer::analysis {
namespace {

using Painter = void (*)(QPagedPaintDevice&, const Analysis&);

QByteArray PdfBytes(const Analysis& analysis, Painter paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::fromStdString(TitleText(analysis.title)));
    writer.setCreator(QStringLiteral("Tallimer ") + QString::fromUtf8(build::kVersion));
    paint(writer, analysis);
    return bytes;
}

void Write(const Analysis& analysis, const std::string& path, Painter paint)
{
    try {
        // Painted before the FileReplacement exists, so that a failure in painting comes before a
        // file is made.
        const QByteArray bytes = PdfBytes(analysis, paint);
        FileReplacement file(path);
        {
            // The inner block ends the descriptor's life before Commit runs.
            FileDescriptor out(open(file.temporaryPath().c_str(), O_WRONLY | O_CLOEXEC));
            if (!out)
                throw SystemError(errno);
            WriteAll(out.get(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        file.Commit();
    } catch (const SystemError& e) {
        throw PdfWriteError(PdfWriteMessage(path, e.what()));
    } catch (const EWriteError& e) {
        // Painting reports its failures without a path; the message is built anew here to add it.
        throw PdfWriteError(PdfWriteMessage(path, e.what()));
    }
}

} // namespace

void WritePdf(const Analysis& analysis, const std::string& path)
{
    Write(analysis, path, PaintAnalysis);
}

void WriteClassPdf(const Analysis& analysis, const std::string& path)
{
    Write(analysis, path, PaintClass);
}

} // namespace tallimer::analysis
