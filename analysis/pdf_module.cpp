// The PDF report as a module of its own: the report tool loads it, and Qt
// Gui with it, only when asked for a PDF file, so that its other runs
// start without them.

#include "analysis/analysis_record.h"
#include "analysis/pdf_file.h"
#include "analysis/pdf_module.h"
#include "analysis/pdf_write_error.h"
#include "base/module_answer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace tallimer::analysis {
namespace {

// QCoreApplication sets every category of the C library's locale from the
// environment; the caller's own choice (the report tool takes only the
// character type and the messages) comes back when the module is done.
class KeptLocale {
public:
    KeptLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~KeptLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    KeptLocale(const KeptLocale&) = delete;
    KeptLocale& operator=(const KeptLocale&) = delete;

private:
    std::string saved_;
};

// Qt's remarks on a run without a desktop ("XDG_RUNTIME_DIR not set") mean
// nothing to a user of the report tool, whose standard error is for its
// own messages; what Qt calls critical still gets through.
class QuietQt {
public:
    QuietQt() { previous_ = qInstallMessageHandler(&Pass); }
    ~QuietQt() { qInstallMessageHandler(previous_); }
    QuietQt(const QuietQt&) = delete;
    QuietQt& operator=(const QuietQt&) = delete;

private:
    static void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type != QtCriticalMsg && type != QtFatalMsg)
            return;
        if (previous_)
            previous_(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    }
    static inline QtMessageHandler previous_ = nullptr;
};

// The arguments of an application the module makes for itself: Qt keeps
// them for the application's life. Where the environment names no
// platform, the offscreen one, which needs no display: the report tool
// runs on servers and in scripts without one.
struct Arguments {
    Arguments()
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        count = platform && *platform ? 1 : 3;
    }
    char program[16] = "tallimer-report";
    char option[10] = "-platform";
    char offscreen[10] = "offscreen";
    char* values[4] = {program, option, offscreen, nullptr};
    int count;
};

void Write(const Analysis& analysis, const std::string& path)
{
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw PdfWriteError(PdfWriteMessage(path, "the program runs Qt Core without Qt Gui"));
        WritePdf(analysis, path);
        return;
    }
    const KeptLocale locale;
    const QuietQt quiet;
    Arguments arguments;
    QGuiApplication application(arguments.count, arguments.values);
    WritePdf(analysis, path);
}

} // namespace
} // namespace tallimer::analysis

void tallimer_write_pdf(const char* request, std::size_t size, void*, TallimerReply* reply) noexcept
{
    using namespace tallimer;
    using namespace tallimer::analysis;
    Answer(
        reply,
        [&] {
            std::string path;
            Analysis analysis;
            ReadReportRequest({request, size}, path, analysis);
            try {
                Write(analysis, path);
            } catch (const PdfWriteError& e) {
                throw ModuleFailure(kModuleFailed, e.what());
            } catch (const std::bad_alloc&) {
                throw ModuleFailure(kModuleFailed, PdfWriteMessage(path, "Out of memory"));
            } catch (const std::exception& e) {
                throw ModuleFailure(kModuleFailed, PdfWriteMessage(path, e.what()));
            }
            return std::string();
        },
        "Out of memory");
}

void tallimer_write_pdf_release(TallimerReply* reply) noexcept { tallimer::ReleaseAnswer(reply); }
