#include "window/record_file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace tallimer {

std::optional<std::string> RecordFileDialog::Ask(const std::string& startFrom, const QString& lastFile)
{
    if (!dialog_) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setObjectName("SaveDialog1");
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setNameFilter(QStringLiteral("记录文件(*.txt)"));
        dialog_->setDefaultSuffix(QStringLiteral("txt"));
        dialog_->setOption(QFileDialog::DontConfirmOverwrite); // an existing file keeps its content
        if (!lastFile.isEmpty() && QFileInfo(lastFile).dir().exists()) {
            dialog_->setDirectory(QFileInfo(lastFile).absolutePath());
            dialog_->selectFile(QFileInfo(lastFile).fileName());
        } else {
            dialog_->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
            // A name to take with Enter, for a first save in a hurry.
            dialog_->selectFile(QCoreApplication::translate("tallimer::RecordFileDialog", "成绩记录.txt"));
        }
    }
    if (!startFrom.empty())
        dialog_->selectFile(QString::fromStdString(startFrom));
    const bool chosen = dialog_->exec() == QDialog::Accepted && !dialog_->selectedFiles().isEmpty();
    const QString selected = chosen ? dialog_->selectedFiles().constFirst() : QString();
    // Enter on a name that the completion matched closes the dialog under
    // the completion's popup, a window of its own, which would then take
    // the next keys typed into the form.
    for (QCompleter* completer : dialog_->findChildren<QCompleter*>())
        completer->popup()->hide();
    if (!chosen)
        return std::nullopt;
    QString path = QFileInfo(selected).absoluteFilePath();
    // Not every dialog adds the default suffix to a typed name without one.
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'/'))
        path += u'.' + dialog_->defaultSuffix();
    return path.toStdString();
}

} // namespace tallimer
