#include "window/record_file_dialog.h"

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
        }
    }
    if (!startFrom.empty())
        dialog_->selectFile(QString::fromStdString(startFrom));
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return std::nullopt;
    QString path = QFileInfo(dialog_->selectedFiles().constFirst()).absoluteFilePath();
    // Not every dialog adds the default suffix to a typed name without one.
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'/'))
        path += u'.' + dialog_->defaultSuffix();
    return path.toStdString();
}

} // namespace tallimer
