#pragma once
// The main window.
//
// Data flow: the form owns the model, a tallimer::Sheet (the score list,
// the fourteen result texts, the saved mark) and a tallimer::Record (the
// record text and its file), the journal that keeps the unsaved sheet on
// disk, plus the regional settings and the clock it was given. Its controls
// come from tform1.ui (private; tests find them by their object names) and
// only show the model: each handler forwards its event to a command of
// sheet/ or record/, then calls ShowListChange, which copies what changed
// back into the controls (the list box item by item, so a long list is
// never rebuilt; the result labels; the band bars) and into the journal.
// Every handler runs through RunHandler, which shows an error in the error
// box; the model has by then kept whatever the command did before failing.

#include "record/journal.h"
#include "record/record.h"
#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/session.h"
#include "sheet/sheet.h"
#include "window/question_boxes.h"
#include "window/record_file_dialog.h"

#include <QClipboard>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QTimer;

namespace Ui {
class TForm1;
}

namespace tallimer {
class BandBars;
class ReportActions;
class ScreenFit;
class StatusBar;
} // namespace tallimer

class TForm1 : public QWidget {
    Q_OBJECT

public:
    using SettingsReader = std::function<tallimer::RegionalSettings()>;

    // journalFolder: where the unsaved sheet is kept; empty keeps none.
    explicit TForm1(tallimer::Clock clock = tallimer::NowLocal,
                    SettingsReader readSettings = tallimer::ReadRegionalSettings,
                    QString journalFolder = DefaultJournalFolder(), QWidget* parent = nullptr);
    ~TForm1() override;

    static QString DefaultJournalFolder();

    const tallimer::Sheet& sheet() const { return sheet_; }
    tallimer::ReportActions* reportActions() const { return reportActions_; }
    const tallimer::Record& record() const { return record_; }

    // At start: when a window that is no longer running left scores
    // unsaved, asks whether to bring them back (see RestoreOffer).
    // Returns whether it asked.
    bool OfferRestore();

    // Fits the window into a screen's available area, given the size its
    // frame adds (see ScreenFit).
    void FitScreenArea(const QRect& available, const QSize& frame);
    bool scrolls() const;

public slots:
    bool Edit1KeyPress(QKeyEvent* event);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ListBox1DblClick();
    void Label27Click();
    void Timer1Timer();
    // Ctrl+V, Shift+Insert, the middle button, the context menu's paste or
    // a drop: a column, a row or a block of scores goes into the list at
    // once; a single score goes into the entry box as it is (see
    // sheet/paste.h for how a paste is read).
    void PasteScores(QClipboard::Mode mode);
    void PasteText(const QString& text);
    // The full-mark field (click, Enter on it, or Alt+M): 100, 120, 150 or
    // another whole number from 10 to 1000. The choice recalculates at once
    // and is remembered for the next run.
    void ChooseFullMark();
    void SetFullMark(int fullMark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetUpFonts();
    void SetUpAccessibility();
    void SetUpConnections();
    void SetUpReportActions();
    // The band captions, the result labels' accessible names and the
    // full-mark field, for the sheet's full mark.
    void ShowFullMark();
    // A digit, the decimal mark or "-": a score being typed.
    bool IsScoreKey(const QKeyEvent& event) const;
    // Full-width digits and points as ASCII, the points as the decimal mark.
    QString Folded(const QString& typed) const;
    // An input method's commit into the entry box, filtered as typed keys
    // are; true: it was replaced by its filtered form.
    bool Edit1InputMethod(QInputMethodEvent* event);
    // Before a save: a unit name already saved for another list in this
    // run (left from the last class), or one that is only a number (a score
    // typed into it), is asked about; false: not saved, the name selected.
    bool UnitNameIsMeant(const QString& unit);
    // Marks the unit name's field, and says in the status bar, when it holds
    // characters a GBK record file cannot hold.
    void ShowWhatGbkLacks(const QString& unit);
    void ShowToolTipsFrom(std::size_t from);
    // A list a window no longer running left unsaved, back on the sheet
    // with its unit name and full mark.
    void RestoreList(const tallimer::JournalSheet& kept, std::int64_t typedAt);

    // Runs a list command, then shows its change in the list box, the
    // results and the journal; a command that fails has changed nothing
    // but what ifFailed says.
    void RunListCommand(const std::function<tallimer::ListChange()>& command, tallimer::ListChange ifFailed = {});
    void ShowListChange(const tallimer::ListChange& change);
    void ShowResults();
    void ShowRecord();
    void KeepJournal(const tallimer::ListChange& change);
    void KeepJournal(const tallimer::ListChange& change, const std::string& unit, bool unitChanged);
    void DeleteSelected();
    void ShowEditMenu(const QPoint& at);
    void FocusOn(QWidget* control);
    // A label whose text is taller or wider than the form's place for it
    // (the Song face's line is taller than the original's font height) is
    // given room for it, centred on its row, so that no text is cut at any
    // scale.
    void FitLabelsToText();
    std::optional<std::string> AskFileName(const std::string& startFrom);

    std::unique_ptr<Ui::TForm1> ui_;
    // A member, not a child: it and its handler of focus changes end with
    // the form's members, before the controls are deleted, which moves
    // the focus.
    std::unique_ptr<tallimer::ScreenFit> screenFit_;
    tallimer::StatusBar* statusBar_ = nullptr;
    tallimer::BandBars* bandBars_ = nullptr;
    tallimer::ReportActions* reportActions_ = nullptr;
    QTimer* timer1_ = nullptr;
    tallimer::RecordFileDialog saveDialog1_{this};
    tallimer::QuestionBoxes questions_{this};
    std::array<QLabel*, tallimer::kResultCount> resultLabels_{};
    std::array<QString, tallimer::kResultCount> accessibleCaptions_;
    std::array<QLabel*, tallimer::kResultCount> captionLabels_{};
    // Where the form places each caption: a longer one (135-150分：) keeps
    // its right edge, so the colons stay in their column.
    std::array<QRect, tallimer::kResultCount> captionPlaces_{};

    tallimer::Sheet sheet_;
    tallimer::Record record_;
    tallimer::Clock clock_;
    SettingsReader readSettings_;
    tallimer::RegionalSettings settings_;
    QString journalFolder_;
    std::unique_ptr<tallimer::Journal> journal_;
    bool shownBefore_ = false;
    bool forwarding_ = false; // a filtered input-method commit on its way to the entry box
    // Which list of the run is on the sheet (a clear starts the next), and
    // the list each unit name was last saved for.
    int listNumber_ = 0;
    // What a save that failed was made from: its block waits in the record
    // for the next save.
    struct SavedState {
        std::vector<std::string> items;
        std::string unit;
        int fullMark = 0;
        bool operator==(const SavedState&) const = default;
    };
    std::optional<SavedState> stranded_;
    std::map<QString, int> savedUnits_;
};
