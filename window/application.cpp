#include "window/application.h"

#include "base/errors.h"
#include "base/messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <langinfo.h>
#include <string_view>

namespace tallimer {
namespace {

// The translator InstallOwnTexts put in, for the next call to take out.
// (A test may delete the application's translators itself.)
QPointer<QTranslator> installedOwnTexts;

} // namespace

std::unique_ptr<QTranslator> LoadOwnTexts(const QLocale& locale)
{
    if (locale.language() == QLocale::Chinese || locale.language() == QLocale::C)
        return nullptr;
    // Known before there is an application, unlike its applicationDirPath.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                           QStringLiteral("/" TALLIMER_TRANSLATIONS_FROM_PROGRAM);
    auto texts = std::make_unique<QTranslator>();
    // The locale's own language where a translation into it is made; else
    // English, which more readers understand than Chinese.
    if (texts->load(locale, QStringLiteral("tallimer"), QStringLiteral("_"), folder) ||
        texts->load(QStringLiteral("tallimer_en"), folder))
        return texts;
    return nullptr;
}

void InstallOwnTexts(const QLocale& locale)
{
    if (installedOwnTexts) {
        QCoreApplication::removeTranslator(installedOwnTexts);
        delete installedOwnTexts;
    }
    std::unique_ptr<QTranslator> texts = LoadOwnTexts(locale);
    if (!texts)
        return;
    texts->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(texts.get());
    installedOwnTexts = texts.release();
}

QString ConsoleText(const char* source)
{
    static const std::unique_ptr<QTranslator> texts = LoadOwnTexts(QLocale());
    const QString translated = texts ? texts->translate("main", source) : QString();
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

void SetUpApplication(QApplication& application)
{
    // The form asks for SimSun; where it is missing, the Song faces that
    // Linux desktops carry take its place, so the Chinese texts never show
    // as boxes.
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")});
    // Unhinted glyphs look the same in the Song face (it carries bitmaps at
    // the form's sizes) and load far faster than bytecode-hinted ones. Set
    // before any widget is made, no text is laid out twice.
    QFont unhinted = QApplication::font();
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(unhinted);
    // Qt's own texts (the file dialog, context menus, standard buttons) in
    // the user's language, where Debian's translations are installed.
    auto* qtTexts = new QTranslator(&application);
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    InstallOwnTexts(QLocale());
    // The desktop entry's id: task bars and docks match the running window
    // to its menu entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tallimer"));
    QApplication::setWindowIcon(ApplicationIcon());
}

QIcon ApplicationIcon()
{
    // The sizes the build made from the program's SVG, carried inside it.
    // Not the icon theme's: looking it up parses every installed theme's
    // index, which cost the window a sixth of its start; desktops draw
    // menus and task bars from the installed theme by the desktop entry.
    // Read as PNG, the format not guessed: a guess (QIcon::addFile's too)
    // asks every image plugin whether it can read the file, which loads
    // three of them and libjpeg.
    QIcon built;
    for (const int size : kWindowIconSizes) {
        QImageReader reader(QStringLiteral(":/icons/tallimer-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            built.addPixmap(QPixmap::fromImage(image));
    }
    return built;
}

QString ApplicationTitle(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

bool ChineseDesktop()
{
    return QLocale().language() == QLocale::Chinese;
}

void FollowLanguageInMessages(const QLocale& locale)
{
    static const bool bound = [] {
        const std::filesystem::path beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString();
        const std::filesystem::path folder = beside.parent_path() / "share" / "locale";
        bindtextdomain(kTextDomain, folder.c_str());
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        return true;
    }();
    (void)bound;
    if (locale.language() != QLocale::Chinese)
        return;
    const auto chinese = [](const char* name) { return name && std::string_view(name).starts_with("zh"); };
    if (chinese(std::setlocale(LC_MESSAGES, "")))
        return;
    // The catalogue is read for LANGUAGE under any locale but C itself,
    // and libc's own messages (the reasons) need a UTF-8 character set.
    const std::string language = locale.name().toStdString();
    if (chinese(std::setlocale(LC_MESSAGES, (language + ".UTF-8").c_str())))
        return;
    if (!std::setlocale(LC_CTYPE, "") || std::string_view(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
    setenv("LANGUAGE", language.c_str(), 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
}

QString BoxTitle()
{
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

namespace {

// The box's text for a message in the desktop's language: a Chinese text
// ends with the Chinese full stop, not the one the box adds.
QString InLanguage(const QString& message)
{
    QString text = QString::fromStdString(ErrorBoxTextInLanguage(message.toStdString()));
    if (!ChineseDesktop() || text.size() < 2 || !text.endsWith(u'.') || text.at(text.size() - 2).unicode() < 0x2E80)
        return text;
    text.replace(text.size() - 1, 1, QStringLiteral("。"));
    return text;
}

void ShowBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, BoxTitle(), text, QMessageBox::Ok);
    // Qt's own word for it where its translations are installed; the
    // teacher's language where they are not.
    if (ChineseDesktop())
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void ShowErrorBox(const QString& message)
{
    ShowBox(InLanguage(message));
}

void ShowErrorBox(const QString& message, const QString& note)
{
    ShowBox(InLanguage(message) + u'\n' + note);
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromStdString(e.what()));
    }
}

} // namespace tallimer
