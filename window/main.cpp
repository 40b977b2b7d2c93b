// Starts the application and shows the one window.

#include "base/build_settings.h"
#include "window/application.h"
#include "window/tform1.h"

#include <QApplication>
#include <QLocale>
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
        const QString said =
            tallimer::ConsoleText(QT_TRANSLATE_NOOP("main", "无法显示窗口：%1")).arg(reason.section(u'\n', 0, 0));
        std::fprintf(stderr, "tallimer: %s\n", said.toLocal8Bit().constData());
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

const char* const kHelp = QT_TRANSLATE_NOOP("main",
    "用法：tallimer [Qt 选项]\n"
    "打开 Tallimer 窗口：精确统计录入的考试成绩，并保存到记录文件。\n"
    "\n"
    "  -h, --help     显示本说明，然后退出\n"
    "  --version      显示版本和许可，然后退出\n"
    "  -platform 名称、-display 显示器，以及每个 Qt 程序都有的其他选项\n"
    "\n"
    "退出状态：关闭窗口后为 0；没有可以显示窗口的显示器时为 1。\n");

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
            std::fputs(tallimer::ConsoleText(kHelp).toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tallimer (Tallimer) %s\n%s\n%s\n", tallimer::build::kVersion, tallimer::build::kRightsText,
                        tallimer::build::kLicenseText);
            return 0;
        }
    }
    if (!platformGiven && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "tallimer: %s\n",
                     tallimer::ConsoleText(QT_TRANSLATE_NOOP("main", "没有可以显示窗口的显示器（未设置 DISPLAY）"))
                         .toLocal8Bit()
                         .constData());
        return 1;
    }
    // Before there is an application, and the threads it may start.
    tallimer::FollowLanguageInMessages(QLocale());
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
