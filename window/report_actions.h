#pragma once
// Printing and exporting the current class's results: the page of the
// printed analysis for one class, to a printer through the print dialog
// or to a PDF file. The print dialog and Qt's printing support come from
// a module loaded at the first print, so that the window starts without
// them (and the printing system's libraries behind them).

#include "analysis/analysis.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace tallimer {

class ReportActions : public QObject {
    Q_OBJECT

public:
    // The class as the window shows it now.
    using CurrentClass = std::function<analysis::Analysis()>;
    // Where to export, asked of the user: empty for none.
    using ChoosePath = std::function<QString(const QString& suggested)>;

    // The actions are the window's (their shortcuts work anywhere in it)
    // and make up the context menu of area.
    ReportActions(QWidget* window, QWidget* area, CurrentClass current);

    QAction* printAction() const { return print_; }
    QAction* exportAction() const { return export_; }

    // Replaces the save dialog, for tests.
    void SetChoosePath(ChoosePath choose) { choose_ = std::move(choose); }
    // The folder the export starts in (empty: the documents folder), and
    // what to tell once a PDF is written, with its path.
    void SetStartFolder(std::function<QString()> folder) { startFolder_ = std::move(folder); }
    void SetWritten(std::function<void(const QString& path)> written) { written_ = std::move(written); }

    void Print();
    void ExportPdf();

private:
    QWidget* window_;
    CurrentClass current_;
    ChoosePath choose_;
    std::function<QString()> startFolder_;
    std::function<void(const QString&)> written_;
    QAction* print_ = nullptr;
    QAction* export_ = nullptr;
};

} // namespace tallimer
