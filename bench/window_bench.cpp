// The window's response with a long list: from the Enter key to all
// fourteen labels updated and painted, with 100,000 scores in the list.

#include "window/tform1.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <random>

struct TForm1Access {
    static tallimer::Sheet& Sheet(TForm1& form) { return form.sheet_; }
};

namespace {

void BM_EnterWithLongList(benchmark::State& state)
{
    TForm1 form([] { return tallimer::LocalTime{2010, 7, 5, 8, 3, 9, 0}; },
                [] { return tallimer::RegionalSettings{}; });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    form.Timer1->stop();

    // The list as a teacher would have built it, put in place at once.
    std::mt19937 rng(1);
    tallimer::Sheet& sheet = TForm1Access::Sheet(form);
    QStringList texts;
    for (int i = 0; i < state.range(0); ++i) {
        sheet.items.push_back(std::to_string(rng() % 101));
        texts << QString::fromStdString(sheet.items.back());
    }
    form.ListBox1->addItems(texts);
    tallimer::Recalculate(sheet);
    QApplication::processEvents();

    for (auto _ : state) {
        QTest::keyClicks(form.Edit1, QStringLiteral("85"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        form.repaint();
        state.PauseTiming();
        form.Button2Click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (form.ckrs->text() != QString::number(state.range(0)))
        state.SkipWithError("the list did not keep its length");
}
BENCHMARK(BM_EnterWithLongList)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
