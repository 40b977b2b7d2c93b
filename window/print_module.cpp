// The print dialog and the printing of a class's page, as a module of its
// own: Qt's printing support, and the printing system's libraries it
// loads, come in at the first print rather than at every start.

#include "window/print_module.h"

#include "analysis/analysis_record.h"
#include "analysis/report_pages.h"
#include "base/module_answer.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>

void tallimer_print_class(const char* request, std::size_t size, void* parent, TallimerReply* reply) noexcept
{
    using namespace tallimer;
    Answer(
        reply,
        [&] {
            analysis::Analysis analysis;
            flat::Unrecord({request, size}, analysis);
            QPrinter printer(QPrinter::HighResolution);
            printer.setDocName(QString::fromStdString(analysis.title));
            QPrintDialog dialog(&printer, static_cast<QWidget*>(parent));
            dialog.setWindowTitle(QCoreApplication::translate("tallimer::ReportActions", "打印"));
            if (dialog.exec() == QDialog::Accepted)
                analysis::PaintClass(printer, analysis);
            return std::string();
        },
        "out of memory");
}

void tallimer_print_class_release(TallimerReply* reply) noexcept { tallimer::ReleaseAnswer(reply); }
