#pragma once
// Application-wide pieces of the window: its title, the error box, and the
// one place where a handler's error is caught and shown.

#include <QIcon>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

class QApplication;
class QLocale;
class QTranslator;
class QWidget;

namespace tallimer {

// What the whole process needs before the window is made: the Song faces
// that stand in for SimSun, Qt's own texts and the program's own in the
// user's language, the desktop entry's id and the window icon.
void SetUpApplication(QApplication& application);

// The texts this program added to the original's (its questions, notes,
// tooltips, accessible names and console messages) are written in Chinese
// and translated into English. A Chinese desktop keeps them as written, and
// so does the C locale: the program has always spoken Chinese there. Every
// other language gets English. The translations are looked for in
// share/tallimer/translations above the program's own folder, where the
// package installs them and the build puts them. Returns nullptr when the
// texts stay as written (or no translation is found).
std::unique_ptr<QTranslator> LoadOwnTexts(const QLocale& locale);

// The application's own texts in locale's language (see LoadOwnTexts), in
// place of the language they were in.
void InstallOwnTexts(const QLocale& locale);

// One of the program's own texts, marked with QT_TRANSLATE_NOOP("main",
// ...), in the desktop's language: for what is said before there is an
// application to install a translator in (--help, a missing display).
QString ConsoleText(const char* source);

// Whether the desktop speaks Chinese: the original's English texts (the
// error box's messages, the clear question's caption and buttons) are then
// said in Chinese too, so that a teacher reads one language, and every box
// has the one title of ApplicationTitle. Under C and other languages they
// stay as the original has them.
bool ChineseDesktop();

// The messages of the layers below the window (the score and record
// errors) in locale's language, from the report tool's catalogue: found in
// share/locale above the program's folder, as the tool finds it. A Chinese
// desktop whose Chinese locale is not generated reads the catalogue all
// the same. Called before the application is made (it may set LANGUAGE),
// and by tests.
void FollowLanguageInMessages(const QLocale& locale);

// The title of every box of the program on a Chinese desktop, and of the
// boxes it added elsewhere: the application title.
QString BoxTitle();

// A count for tr()'s plural forms, which take an int.
inline int PluralCount(std::size_t n)
{
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

// The sizes of the icon, in pixels, that the package installs and the
// program carries.
inline constexpr std::array<int, 7> kIconSizes = {16, 24, 32, 48, 64, 128, 256};

// The sizes the window itself carries: title bars and task switchers draw
// 16 to 64 pixels, and the larger views take the installed icon by the
// desktop entry. Each size is decoded before the window first shows (the X
// window's icon property holds them all), and the two largest were nine
// tenths of those pixels.
inline constexpr std::array<int, 5> kWindowIconSizes = {16, 24, 32, 48, 64};

// The application's window icon: the sizes above, built from its SVG and
// carried in the program.
QIcon ApplicationIcon();

// The title derived from the program file's name: without its folder, cut
// at its first ".", every character after the first in lower case.
QString ApplicationTitle(const QString& programFile);

// The modal error box: critical icon, OK, the application title as caption,
// the message with a full stop added as the error box adds it, in the
// desktop's language (ErrorBoxTextInLanguage; on a Chinese desktop the
// full stop after Chinese text and the OK button are Chinese too).
void ShowErrorBox(const QString& message);
// The same with a note of the window's own below the message: what became
// of the command that failed.
void ShowErrorBox(const QString& message, const QString& note);

// Runs one event handler. An error it raises ends it where it stands and is
// shown in the error box; the event loop then goes on. Every handler of the
// window runs through here and nothing else catches errors. (The errors are
// not let through Qt's own frames to QApplication::notify, which Qt does not
// support.)
void RunHandler(const std::function<void()>& handler);

} // namespace tallimer
