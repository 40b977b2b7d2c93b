#pragma once
// The question of where the record file goes: the system's save dialog,
// made at the first save (a file dialog is costly to build, and most runs
// save once or never) and kept for the later ones.

#include <QString>

#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace tallimer {

class RecordFileDialog {
public:
    explicit RecordFileDialog(QWidget* parent) : parent_(parent) {}

    // The full path chosen, or nothing on cancel. The dialog opens on
    // startFrom (the file of a failed save) when given, else on lastFile
    // (the record file of an earlier run) when its folder still exists,
    // else in the documents folder. A name typed without a suffix gets
    // ".txt".
    std::optional<std::string> Ask(const std::string& startFrom, const QString& lastFile);

private:
    QWidget* parent_;
    QFileDialog* dialog_ = nullptr; // owned by parent_
};

} // namespace tallimer
