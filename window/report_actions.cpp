/*
 * Puts printing and PDF export behind two actions shared by the window and its area. Each run asks
 * current_ for the class anew, so no copy is held between runs. Printing passes that class as a
 * flat record to a module loaded on demand, while export asks for a path and writes the file
 * itself. Exceptions from loading the module or writing the PDF end in an error box.
 */
#include "window/report_actions.h"

#include "analysis/analysis_record.h"
#include "analysis/pdf_file.h"
#include "base/module.h"
#include "window/application.h"
#include "window/print_module.h"

#include <QAction>
#include <QDir>
#include <QStandardPaths>
#include <QFileDialog>
#include <QWidget>

#include <exception>

namespace tallimer {

ReportActions::ReportActions(QWidget* window, QWidget* area, CurrentClass current)
    : QObject(window), window_(window), current_(std::move(current))
{
    print_ = new QAction(tr("打印…"), window);
    print_->setShortcut(QKeySequence::Print);
    export_ = new QAction(tr("导出 PDF…"), window);
    export_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    for (QAction* action : {print_, export_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        area->addAction(action);
    }
    // This policy builds the menu from the area's own action list, which is why the actions are
    // added to area as well as to the window.
    area->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(print_, &QAction::triggered, this, &ReportActions::Print);
    connect(export_, &QAction::triggered, this, &ReportActions::ExportPdf);
    choose_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(window_, tr("导出 PDF"), suggested, tr("PDF 文件 (*.pdf)"));
    };
}

void ReportActions::Print()
{
    try {
        // Loaded once and shared by later prints. Should LoadModule throw, the static stays
        // uninitialised and the next Print tries again.
        static const Module module =
            LoadModule(kPrintModuleFromProgram, kPrintModuleEntry, tr("打印功能无法载入").toStdString());
        const ModuleReply reply(module, flat::Record(current_()), window_);
        if (!reply.done())
            ShowErrorBox(tr("无法打印：%1").arg(QString::fromStdString(reply.message())));
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromStdString(e.what()));
    }
}

void ReportActions::ExportPdf()
{
    // Taken once, before the dialog opens, so that the suggested name and the written page belong
    // to the same class.
    const analysis::Analysis page = current_();
    QString suggested = QString::fromStdString(page.title);
    if (suggested.isEmpty())
        suggested = tr("成绩");
    // Beside the record when there is one, else with the user's documents;
    // never wherever the program happened to be started.
    QString folder = startFolder_ ? startFolder_() : QString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = choose_(QDir(folder).filePath(suggested + QStringLiteral(".pdf")));
    if (path.isEmpty())
        return;
    try {
        analysis::WriteClassPdf(page, path.toStdString());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromStdString(e.what()));
        return;
    }
    // A cancelled or failed export has returned by now; the callback itself is optional.
    if (written_)
        written_(path);
}

} // namespace tallimer
