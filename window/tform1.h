#pragma once
// The main window.
//
// Data flow: the form owns the model, a tallimer::Sheet (the score list,
// the fourteen result texts, the saved mark) and a tallimer::Record (the
// record text and its file), plus the regional settings and the clock it
// was given. Its controls come from tform1.ui and only show the model:
// each handler forwards its event to a command of sheet/ or record/, then
// copies what changed back into the controls (the list box item by item,
// so a long list is never rebuilt; the result labels; the hidden memo).
// Every handler runs through RunHandler, which shows an error in the error
// box; the model has by then kept whatever the command did before failing.

#include "record/record.h"
#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/sheet.h"
#include "ui_tform1.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QFileDialog;
class QKeyEvent;
class QLabel;
class QTimer;

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    using SettingsReader = std::function<tallimer::RegionalSettings()>;

    explicit TForm1(tallimer::Clock clock = tallimer::NowLocal,
                    SettingsReader readSettings = tallimer::ReadRegionalSettings,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    QTimer* Timer1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr; // made at the first save
    std::array<QLabel*, 3> StatusPanels{};

    const tallimer::Sheet& sheet() const { return sheet_; }
    const tallimer::Record& record() const { return record_; }

public slots:
    bool Edit1KeyPress(QKeyEvent* event);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ListBox1DblClick();
    void Label27Click();
    void Timer1Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class ListMirror;
    friend struct TForm1Access; // the benchmarks prepare long lists through it

    std::optional<std::string> AskFileName(const std::string& startFrom);
    tallimer::Answer AskSaveFirst();
    void ShowResults();
    void ShowRecord();

    tallimer::Sheet sheet_;
    tallimer::Record record_;
    tallimer::Clock clock_;
    SettingsReader readSettings_;
    tallimer::RegionalSettings settings_;
    std::array<QLabel*, tallimer::kResultCount> resultLabels_{};
    bool shownBefore_ = false;
};
