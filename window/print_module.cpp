// The print dialog and the printing of a class's page, as a module of its
// own: Qt's printing support, and the printing system's libraries it
// loads, come in at the first print rather than at every start.

#include "window/print_module.h"

#include "analysis/report_pages.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

extern "C" bool tallimer_print_class(QWidget* parent, const tallimer::analysis::Analysis& analysis,
                                     std::string& error)
{
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QString::fromStdString(analysis.title));
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QCoreApplication::translate("tallimer::ReportActions", "打印"));
        if (dialog.exec() != QDialog::Accepted)
            return true;
        tallimer::analysis::PaintClass(printer, analysis);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
