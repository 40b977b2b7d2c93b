// How the window presents itself to the desktop: the desktop entry's id
// that task bars match it by, and its icon in every installed size.

#include "window/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QSettings>

namespace tallimer {
namespace {

class DesktopIdentityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tallimer";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        SetUpApplication(*application_);
    }
    static void TearDownTestSuite()
    {
        delete application_;
        application_ = nullptr;
    }
    static QApplication* application_;
};
QApplication* DesktopIdentityTest::application_ = nullptr;

TEST_F(DesktopIdentityTest, DesktopFileNameIsTheEntrysId)
{
    // The entry is installed under its id; the running program names it.
    const QString entry = QStringLiteral(TALLIMER_DESKTOP_ENTRY);
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_EQ(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), entry.section(u'/', -1));
    // The window's WM_CLASS is the program's name: the entry says so, so
    // that a task bar on X matches the window to it too.
    QSettings desktop(entry, QSettings::IniFormat);
    EXPECT_EQ(desktop.value(QStringLiteral("Desktop Entry/StartupWMClass")).toString(),
              QCoreApplication::applicationName());
    EXPECT_EQ(desktop.value(QStringLiteral("Desktop Entry/Icon")).toString(), QStringLiteral("tallimer"));
}

TEST_F(DesktopIdentityTest, WindowIconInEverySize)
{
    if (!QFile::exists(QStringLiteral(":/icons/tallimer-16.png")))
        GTEST_SKIP() << "the build made no PNG icons: rsvg-convert (librsvg2-bin) is missing";
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : kWindowIconSizes) {
        SCOPED_TRACE(size);
        // Each size is drawn for that size, not scaled from another.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_TRUE(pixmap.toImage().pixelColor(size / 2, size - size / 8).alpha() > 0);
    }
}

} // namespace
} // namespace tallimer
