// Starts, shows one window, and ends as soon as the window is exposed:
// "tallimer" shows the real main window, "bare" an empty Qt window of the
// same size. Timed from outside (bench/window_startup.sh).

#include "window/application.h"
#include "window/tform1.h"

#include <QApplication>
#include <QTest>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->setFixedSize(792, 566);
    } else {
        tallimer::SetUpApplication(application);
        window = std::make_unique<TForm1>();
    }
    window->show();
    // As the program does, once shown: look for an earlier run's journal.
    if (!bare)
        static_cast<TForm1*>(window.get())->OfferRestore();
    return QTest::qWaitForWindowExposed(window.get()) ? 0 : 1;
}
