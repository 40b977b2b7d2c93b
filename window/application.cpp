#include "window/application.h"

#include "base/errors.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <exception>

namespace tallimer {

void SetUpApplication(QApplication& application)
{
    // The form asks for SimSun; where it is missing, the Song faces that
    // Linux desktops carry take its place, so the Chinese texts never show
    // as boxes.
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")});
    // Qt's own texts (the file dialog, context menus, standard buttons) in
    // the user's language, where Debian's translations are installed.
    auto* qtTexts = new QTranslator(&application);
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    // The desktop entry's id: task bars and docks match the running window
    // to its menu entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tallimer"));
    QApplication::setWindowIcon(ApplicationIcon());
}

QIcon ApplicationIcon()
{
    // The installed icon theme's own first (a theme may draw its own); else
    // the sizes the build made from the program's SVG, carried inside it.
    QIcon built;
    for (const int size : kIconSizes) {
        const QString file = QStringLiteral(":/icons/tallimer-%1.png").arg(size);
        if (QFileInfo::exists(file))
            built.addFile(file, QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("tallimer"), built);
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

void ShowErrorBox(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                    QString::fromStdString(ErrorBoxText(message.toStdString())), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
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
