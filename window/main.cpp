// Starts the application and shows the one window.

#include "base/build_settings.h"
#include "window/application.h"
#include "window/tform1.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Qt gives up on a missing or unreachable display with an abort, after a
// few lines that end in a hint to reinstall. Its messages are held back
// until the application stands, so that such a failure is said in one
// line, with the first of them as the reason, and the program exits.
bool starting = true;
QStringList heldBack;

void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        const QString reason = starting && !heldBack.isEmpty() ? heldBack.first() : message;
        std::fprintf(stderr, "tallimer: cannot show the window: %s\n",
                     reason.section(u'\n', 0, 0).toLocal8Bit().constData());
        std::_Exit(1);
    }
    if (starting)
        heldBack.append(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// A variable that is set to something: an empty DISPLAY names no display.
bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

const char kHelp[] = R"(Usage: tallimer [Qt options]
Opens the Tallimer window: exact statistics of the exam scores typed in,
saved to a record file.

  -h, --help     this text, then exit
  --version      the version and the licence, then exit
  -platform NAME, -display DISPLAY, and the other options of every Qt program

Exit status: 0 when the window is closed; 1 when there is no display to
show it on.
)";

} // namespace

int main(int argc, char** argv)
{
    // A record file past the file-size limit is a save error for the error
    // box, not a reason to lose the typed scores.
    std::signal(SIGXFSZ, SIG_IGN);
    // The two options that need no window are answered before Qt looks for
    // a display; the rest are Qt's.
    bool platformGiven = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        platformGiven = platformGiven || std::strcmp(argv[i], "-platform") == 0;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tallimer (Tallimer) %s\n%s\n%s\n", tallimer::build::kVersion, tallimer::build::kRightsText,
                        tallimer::build::kLicenseText);
            return 0;
        }
    }
    if (!platformGiven && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "tallimer: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    qInstallMessageHandler(OnQtMessage);
    QApplication application(argc, argv);
    starting = false;
    for (const QString& message : std::exchange(heldBack, {}))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    QApplication::setApplicationVersion(QString::fromUtf8(tallimer::build::kVersion));
    tallimer::SetUpApplication(application);
    TForm1 Form1;
    Form1.show();
    // Once the window is up, it offers what an earlier run left unsaved.
    QTimer::singleShot(0, &Form1, [&Form1] { Form1.OfferRestore(); });
    return QApplication::exec();
}
