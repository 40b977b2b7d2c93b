// The window's response with long lists, on the offscreen platform: from
// the Enter key to all fourteen labels updated and painted with 100,000
// scores in the list, and a paste of 10,000 scores into an empty list.

#include "window/tform1.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

QString Column(int count)
{
    std::mt19937 rng(1);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(rng() % 101) + (rng() % 2 ? QStringLiteral(".5\n") : QStringLiteral("\n"));
    return text;
}

// A window without a journal folder, so that the figures are the window's
// own; the journal's one write a change is measured apart.
std::unique_ptr<TForm1> ShownForm(QString journalFolder = QString())
{
    auto form = std::make_unique<TForm1>([] { return tallimer::LocalTime{2010, 7, 5, 8, 3, 9, 0}; },
                                         [] { return tallimer::RegionalSettings{}; }, std::move(journalFolder));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

void Paste(TForm1& form)
{
    QTest::keyClick(form.findChild<QLineEdit*>("Edit1"), Qt::Key_V, Qt::ControlModifier);
}

void BM_EnterWithLongList(benchmark::State& state)
{
    const std::unique_ptr<TForm1> form = ShownForm();
    if (!form) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    // The list as a teacher would have built it, pasted at once.
    QApplication::clipboard()->setText(Column(static_cast<int>(state.range(0))));
    Paste(*form);
    QApplication::processEvents();
    auto* edit = form->findChild<QLineEdit*>("Edit1");
    for (auto _ : state) {
        QTest::keyClicks(edit, QStringLiteral("85"));
        QTest::keyClick(edit, Qt::Key_Return);
        form->repaint();
        state.PauseTiming();
        form->Button2Click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (form->findChild<QLabel*>("ckrs")->text() != QString::number(state.range(0)))
        state.SkipWithError("the list did not keep its length");
}
BENCHMARK(BM_EnterWithLongList)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+V of a column of scores into an empty list, to the window painted;
// each round has a window of its own.
void BM_PasteIntoEmptyList(benchmark::State& state)
{
    QApplication::clipboard()->setText(Column(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<TForm1> form = ShownForm();
        if (!form) {
            state.SkipWithError("the window was never exposed");
            return;
        }
        QApplication::processEvents();
        state.ResumeTiming();
        Paste(*form);
        form->repaint();
        state.PauseTiming();
        if (form->findChild<QLabel*>("ckrs")->text() != QString::number(state.range(0)))
            state.SkipWithError("the paste did not add every score");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteIntoEmptyList)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One recalculation of the same list, the yardstick of the paste.
void BM_RecalculateOnce(benchmark::State& state)
{
    tallimer::Sheet sheet;
    std::mt19937 rng(1);
    for (int i = 0; i < state.range(0); ++i)
        sheet.items.push_back(std::to_string(rng() % 101) + (rng() % 2 ? ".5" : ""));
    for (auto _ : state) {
        tallimer::Recalculate(sheet);
        benchmark::DoNotOptimize(sheet.results);
    }
}
BENCHMARK(BM_RecalculateOnce)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The paste's own work on the sheet (splitting, checking every cell, one
// recalculation), without the list box.
void BM_PasteCellsIntoSheet(benchmark::State& state)
{
    const std::string text = Column(static_cast<int>(state.range(0))).toStdString();
    for (auto _ : state) {
        tallimer::Sheet sheet;
        tallimer::PasteCells(sheet, tallimer::SplitPastedText(text));
        benchmark::DoNotOptimize(sheet.results);
    }
}
BENCHMARK(BM_PasteCellsIntoSheet)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
