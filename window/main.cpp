// Starts the application and shows the one window.

#include "base/build_settings.h"
#include "window/application.h"
#include "window/tform1.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt gives up on a missing or unreachable display with an abort; say it in
// one line and exit instead.
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tallimer: cannot show the window: %s\n",
                     message.section(u'\n', 0, 0).toLocal8Bit().constData());
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // A record file past the file-size limit is a save error for the error
    // box, not a reason to lose the typed scores.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "tallimer: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    qInstallMessageHandler(OnQtMessage);
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromUtf8(tallimer::build::kVersion));
    tallimer::SetUpApplication(application);
    TForm1 Form1;
    Form1.show();
    // Once the window is up, it offers what an earlier run left unsaved.
    QTimer::singleShot(0, &Form1, [&Form1] { Form1.OfferRestore(); });
    return QApplication::exec();
}
