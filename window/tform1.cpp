#include "window/tform1.h"

#include "base/build_settings.h"
#include "base/errors.h"
#include "base/gbk.h"
#include "sheet/paste.h"
#include "sheet/results.h"
#include "ui_tform1.h"
#include "window/application.h"
#include "window/band_bars.h"
#include "window/clock.h"
#include "window/report_actions.h"
#include "window/restore_offer.h"
#include "window/screen_fit.h"
#include "window/status_bar.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace tallimer;

namespace {

// The unit name's tooltip, when it holds nothing GBK lacks.
const char* const kUnitNameTip = QT_TRANSLATE_NOOP("TForm1", "保存时写入记录的单位（班级）名称");

// The remembered record file, across runs.
const QString kLastRecordFileKey = QStringLiteral("lastRecordFile");
// The full mark last chosen, across runs: a teacher marks the same paper
// for class after class.
const QString kFullMarkKey = QStringLiteral("fullMark");

QSettings Settings()
{
    return QSettings(QStringLiteral("tallimer"), QStringLiteral("tallimer"));
}

} // namespace

QString TForm1::DefaultJournalFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/journals");
}

TForm1::TForm1(Clock clock, SettingsReader readSettings, QString journalFolder, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), clock_(std::move(clock)),
      readSettings_(std::move(readSettings)), journalFolder_(std::move(journalFolder))
{
    ui_->setupUi(this);
    setObjectName("Form1");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(792, 566);
    SetUpFonts();
    FitLabelsToText();
    screenFit_ = std::make_unique<ScreenFit>(this, *ui_);

    settings_ = readSettings_();
    sheet_.decimalMark = settings_.decimalMark;
    bool remembered = false;
    const int fullMark = Settings().value(kFullMarkKey).toInt(&remembered);
    if (remembered && BandRule::IsValidFullMark(fullMark))
        sheet_.fullMark = fullMark;

    resultLabels_ = {ui_->ckrs, ui_->zf, ui_->pjf, ui_->jgl, ui_->zgf, ui_->zdf, ui_->fangcha, ui_->pingjuncha,
                     ui_->Labela, ui_->Labelb, ui_->Labelc, ui_->Labeld, ui_->Labele, ui_->Labelf};
    captionLabels_ = {ui_->Label1,  ui_->Label2, ui_->Label3, ui_->Label6, ui_->Label4,
                      ui_->Label5,  ui_->Label12, ui_->Label13, ui_->Label17, ui_->Label7,
                      ui_->Label8,  ui_->Label9, ui_->Label10, ui_->Label11};
    for (std::size_t i = 0; i < kResultCount; ++i)
        captionPlaces_[i] = captionLabels_[i]->geometry();
    statusBar_ = new StatusBar(ui_->StatusBar1);
    const QLabel* counts[6] = {ui_->Labela, ui_->Labelb, ui_->Labelc, ui_->Labeld, ui_->Labele, ui_->Labelf};
    std::array<int, 6> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = counts[i]->y() + counts[i]->height() / 2;
    bandBars_ = new BandBars(ui_->GroupBox1, counts[0]->x() + 56, rows,
                             ui_->Labela->palette().color(QPalette::WindowText));

    ui_->Memo1->setVisible(false);
    ShowRecord();
    SetUpAccessibility();
    SetUpConnections();
    SetUpReportActions();

    if (!journalFolder_.isEmpty()) {
        try {
            journal_ = std::make_unique<Journal>(journalFolder_.toStdString());
        } catch (const Error& e) {
            // The window works without it; the user is told once.
            QTimer::singleShot(0, this, [message = QString::fromStdString(e.what())] { ShowErrorBox(message); });
        }
    }
    ui_->Edit1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::SetUpFonts()
{
    // Unhinted glyphs look the same here (the Song face carries bitmaps at
    // the form's sizes) and load far faster than bytecode-hinted ones,
    // which is much of the window's start-up.
    // The program sets it for the whole application before the window is
    // made (SetUpApplication), so that no text is laid out hinted first.
    if (font().hintingPreference() == QFont::PreferNoHinting)
        return;
    QFont unhinted = font();
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    setFont(unhinted);
}

// What each control is for, for screen readers and as tooltips; the form's
// names (Button2, Edit1, ...) say nothing of it. A reader in another
// language is told in its own, while the form itself stays in Chinese.
void TForm1::SetUpAccessibility()
{
    const struct {
        QWidget* control;
        const char* name;
        const char* tip; // buttons and edit boxes
    } controls[] = {
        {ui_->Edit1, QT_TR_NOOP("学生成绩"), QT_TR_NOOP("输入一个成绩，按回车加入成绩列表；可粘贴一列或一行成绩")},
        {ui_->Edit2, QT_TR_NOOP("单位名称"), kUnitNameTip},
        {ui_->ListBox1, QT_TR_NOOP("成绩列表"), nullptr},
        {ui_->Button1, QT_TR_NOOP("清除数据"),
         QT_TR_NOOP("清空成绩列表，录入下一个单位；清除后立即按撤销最近可恢复")},
        {ui_->Button2, QT_TR_NOOP("撤销最近"), QT_TR_NOOP("撤销最近一次改动（录入、粘贴、删除、清除或满分），再按一次撤销更早的（Ctrl+Z）")},
        {ui_->Button3, QT_TR_NOOP("保存数据"), QT_TR_NOOP("把当前统计结果追加到记录文件")},
        {ui_->GroupBox1, QT_TR_NOOP("统计结果"), nullptr},
        {ui_->Panel1, QT_TR_NOOP("使用说明"), nullptr},
        {ui_->Label27, QT_TR_NOOP("Brisquell下载"), nullptr},
    };
    for (const auto& c : controls) {
        c.control->setAccessibleName(tr(c.name));
        if (c.tip)
            c.control->setToolTip(tr(c.tip));
    }
    ShowFullMark();
}

// The results area's page, printed or exported: the class as the window
// shows it, under its unit name, out of the paper's full mark.
void TForm1::SetUpReportActions()
{
    reportActions_ = new ReportActions(this, ui_->GroupBox1, [this] {
        tallimer::analysis::Analysis page;
        page.title = ui_->Edit2->text().trimmed().toStdString();
        page.stamp = FormatTimeStamp(clock_(), settings_);
        tallimer::analysis::Subject subject;
        subject.rule = BandRule(sheet_.fullMark);
        tallimer::analysis::ClassRow row;
        row.unit = page.title;
        row.figures = sheet_.figures;
        row.texts = sheet_.results;
        subject.rows.push_back(std::move(row));
        page.subjects.push_back(std::move(subject));
        return page;
    });
    reportActions_->SetStartFolder([this] {
        return record_.recordFileName.empty()
                   ? QString()
                   : QFileInfo(QString::fromStdString(record_.recordFileName)).absolutePath();
    });
    reportActions_->SetWritten([this](const QString& path) {
        statusBar_->ShowMessage(tr("已导出到 %1").arg(QDir::toNativeSeparators(path)));
    });
}

void TForm1::ShowFullMark()
{
    const ResultCaptions captions = CaptionsFor(BandRule(sheet_.fullMark));
    for (std::size_t i = 0; i < kResultCount; ++i) {
        QLabel* caption = captionLabels_[i];
        caption->setText(QString::fromStdString(captions.form[i]));
        const QRect& place = captionPlaces_[i];
        const int width = sheet_.fullMark == BandRule::kDefaultFullMark
                              ? place.width()
                              : std::max(place.width(), caption->sizeHint().width());
        caption->setGeometry(place.right() + 1 - width, place.y(), width, place.height());

        accessibleCaptions_[i] = QString::fromStdString(captions.accessible[i]);
        const QString figure = resultLabels_[i]->text();
        resultLabels_[i]->setAccessibleName(figure.isEmpty() ? accessibleCaptions_[i]
                                                             : accessibleCaptions_[i] + u' ' + figure);
    }
    statusBar_->SetFullMark(sheet_.fullMark);
}

void TForm1::SetUpConnections()
{
    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(10000);
    connect(timer1_, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(); }); });
    timer1_->start();

    connect(ui_->Button1, &QPushButton::clicked, this, [this] { RunHandler([this] { Button1Click(); }); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { RunHandler([this] { Button2Click(); }); });
    connect(ui_->Button3, &QPushButton::clicked, this, [this] { RunHandler([this] { Button3Click(); }); });
    QPushButton* fullMark = statusBar_->fullMarkField();
    connect(fullMark, &QPushButton::clicked, this, [this] { RunHandler([this] { ChooseFullMark(); }); });
    // Ctrl+Z outside a text box takes back the last change, as 撤销最近
    // does; in the entry box and the unit name it undoes their typing.
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] { RunHandler([this] { Button2Click(); }); });
    auto* fullMarkKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_M), this);
    connect(fullMarkKey, &QShortcut::activated, this, [this, fullMark] {
        fullMark->setFocus();
        RunHandler([this] { ChooseFullMark(); });
    });
    connect(ui_->Edit2, &QLineEdit::textChanged, this, [this](const QString& unit) {
        ShowWhatGbkLacks(unit);
        RunHandler([&] { KeepJournal({}, unit.toStdString(), true); });
    });
    // The unit named, the scores come next.
    connect(ui_->Edit2, &QLineEdit::returnPressed, this, [this] { FocusOn(ui_->Edit1); });
    // The context menu's paste reads the paste as every other paste does.
    ui_->Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->Edit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowEditMenu(at); });
    for (QWidget* watched : std::initializer_list<QWidget*>{ui_->Edit1, ui_->ListBox1, ui_->ListBox1->viewport(),
                                                           ui_->Label27, ui_->Button1, ui_->Button2, ui_->Button3,
                                                           fullMark})
        watched->installEventFilter(this);
    // A Chinese input method may stay on while the scores are typed: its
    // commits go through the filter (Edit1InputMethod).
    ui_->Edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (watched == ui_->Edit1 && event->type() == QEvent::InputMethod && !forwarding_) {
        bool consumed = false;
        RunHandler([&] { consumed = Edit1InputMethod(static_cast<QInputMethodEvent*>(event)); });
        return consumed;
    }
    if (watched == ui_->Edit1 && key) {
        if (key->matches(QKeySequence::Paste)) {
            RunHandler([this] { PasteScores(QClipboard::Clipboard); });
            return true;
        }
        bool consumed = false;
        RunHandler([&] { consumed = Edit1KeyPress(const_cast<QKeyEvent*>(key)); });
        return consumed;
    }
    if (watched == ui_->Edit1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        RunHandler([this] { PasteScores(QClipboard::Selection); });
        return true;
    }
    if (watched == ui_->Edit1 && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasText()) {
            const QString text = drop->mimeData()->text();
            drop->acceptProposedAction();
            RunHandler([&] { PasteText(text); });
        }
        return true;
    }
    if (watched == ui_->ListBox1 && key) {
        if (key->matches(QKeySequence::Paste)) {
            RunHandler([this] { PasteScores(QClipboard::Clipboard); });
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            RunHandler([this] { DeleteSelected(); });
            return true;
        }
    }
    if (watched == ui_->ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click of the double click has already selected the item.
        RunHandler([this] { ListBox1DblClick(); });
        return true;
    }
    if (watched == ui_->Label27 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunHandler([this] { Label27Click(); });
        return true;
    }
    // A score typed after a stray Tab, while a button or the list has the
    // focus: it goes to the entry box, and the focus with it, so that the
    // Enter after it commits the score instead of pressing the button.
    if (key && (qobject_cast<QPushButton*>(watched) || watched == ui_->ListBox1) && IsScoreKey(*key)) {
        FocusOn(ui_->Edit1);
        QKeyEvent typed(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        static_cast<quint16>(key->count()));
        QCoreApplication::sendEvent(ui_->Edit1, &typed);
        return true;
    }
    // Enter on a focused button presses it, as Space does: no digit can
    // have been typed since the focus reached it, as the digit would have
    // taken the focus to the entry box.
    if (key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            button->click();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::IsScoreKey(const QKeyEvent& event) const
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString text = Folded(event.text());
    if (text.size() != 1)
        return false;
    const char32_t key = text[0].unicode();
    return key == U'-' || (FilterKey(key, sheet_.decimalMark) != 0 && key >= 32);
}

QString TForm1::Folded(const QString& typed) const
{
    return QString::fromStdString(FoldFullWidth(typed.toStdString(), sheet_.decimalMark));
}

bool TForm1::Edit1KeyPress(QKeyEvent* event)
{
    // Keys without a character (arrows, Delete, Home) edit as usual, and Tab
    // moves the focus: neither is a typed character. Nor are the control
    // characters of the editing shortcuts (Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+Z):
    // only printable characters are filtered.
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (chord == Qt::ControlModifier)
        return false; // a shortcut, whatever character the platform gives it
    if (text.size() != 1)
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    // A full-width digit or point (a Chinese input method's) is typed as
    // its ASCII form.
    const QString folded = Folded(text);
    const char32_t key = folded[0].unicode();
    const char32_t becomes = FilterKey(key, sheet_.decimalMark);
    if (becomes == 0)
        return text[0].isPrint();
    if (becomes == 13) {
        std::string entry = ui_->Edit1->text().toStdString();
        if (!IsBlankItem(entry) && !questions_.AddOutOfRange({{std::string(TrimBlanks(entry)), 1, 1}}, sheet_.fullMark,
                                                               sheet_.decimalMark, false)) {
            // Most often a typo: the text stays to be mended, selected so
            // the next key replaces it.
            FocusOn(ui_->Edit1);
            ui_->Edit1->selectAll();
            return true;
        }
        try {
            RunListCommand([&] { return Commit(sheet_, entry); });
        } catch (const Error&) {
            // The text stays to be mended, selected so the next key
            // replaces it.
            ui_->Edit1->selectAll();
            throw;
        }
        ui_->Edit1->setText(QString::fromStdString(entry));
        // The figures of the score just typed, in view.
        screenFit_->ShowTypingView();
        return true;
    }
    if (becomes != text[0].unicode()) {
        ui_->Edit1->insert(QString(QChar(static_cast<char16_t>(becomes))));
        return true;
    }
    return false;
}

bool TForm1::Edit1InputMethod(QInputMethodEvent* event)
{
    // The commit string goes through the entry filter as typed keys do;
    // the text being composed is shown as the input method gives it.
    const QString commit = event->commitString();
    QString kept;
    for (const QChar c : Folded(commit)) {
        const char32_t becomes = FilterKey(c.unicode(), sheet_.decimalMark);
        if (becomes >= 32)
            kept += QChar(static_cast<char16_t>(becomes));
    }
    if (kept == commit)
        return false;
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    forwarding_ = true;
    QCoreApplication::sendEvent(ui_->Edit1, &filtered);
    forwarding_ = false;
    return true;
}

void TForm1::PasteScores(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    PasteText(clipboard->text(mode));
}

void TForm1::PasteText(const QString& text)
{
    const PasteReading reading = ReadPaste(text.toStdString(), sheet_.decimalMark);
    switch (reading.kind) {
    case PasteReading::Kind::Nothing:
        break;
    case PasteReading::Kind::Entry:
        ui_->Edit1->insert(QString::fromStdString(reading.entry));
        FocusOn(ui_->Edit1);
        break;
    case PasteReading::Kind::Scores:
        if (!questions_.AddOutOfRange(reading.scores, sheet_.fullMark, sheet_.decimalMark, true))
            break;
        RunListCommand([&] { return Paste(sheet_, reading.scores); });
        {
            QStringList skipped;
            if (reading.headerSkipped)
                skipped << tr("已跳过标题行 %1").arg(QString::fromStdString(reading.skippedHeader));
            // Students who did not sit the paper: the teacher sees how
            // many were passed over, to tell them from a score lost.
            if (reading.absentSkipped > 0)
                skipped << tr("已跳过 %n 个缺考", nullptr, PluralCount(reading.absentSkipped));
            if (!skipped.isEmpty())
                statusBar_->ShowMessage(skipped.join(tr("；")));
        }
        break;
    }
}

void TForm1::ChooseFullMark()
{
    QPushButton* field = statusBar_->fullMarkField();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("FullMarkMenu"));
    for (const int mark : {100, 120, 150}) {
        QAction* choice = menu.addAction(QString::number(mark));
        choice->setCheckable(true);
        choice->setChecked(mark == sheet_.fullMark);
        choice->setData(mark);
    }
    QAction* other = menu.addAction(tr("其他…"));
    other->setData(0);
    const QAction* chosen = menu.exec(field->mapToGlobal(QPoint(0, -menu.sizeHint().height())));
    int mark = chosen ? chosen->data().toInt() : sheet_.fullMark;
    if (chosen == other) {
        QInputDialog input(this);
        input.setObjectName(QStringLiteral("FullMarkInput"));
        input.setWindowTitle(BoxTitle());
        input.setInputMode(QInputDialog::IntInput);
        input.setLabelText(tr("满分（%1 到 %2 的整数）：").arg(BandRule::kMinFullMark).arg(BandRule::kMaxFullMark));
        input.setIntRange(BandRule::kMinFullMark, BandRule::kMaxFullMark);
        input.setIntValue(sheet_.fullMark);
        mark = input.exec() == QDialog::Accepted ? input.intValue() : sheet_.fullMark;
    }
    SetFullMark(mark);
    // The scores come next.
    FocusOn(ui_->Edit1);
}

void TForm1::SetFullMark(int fullMark)
{
    // Scores above a lower full mark would count past its top band, as a
    // typed score above it would: it is asked first, as that score is.
    if (BandRule::IsValidFullMark(fullMark) && fullMark < sheet_.fullMark &&
        !questions_.LowerFullMark(sheet_.items, fullMark, sheet_.decimalMark))
        return;
    RunListCommand([&] { return ChangeFullMark(sheet_, fullMark); });
    ShowFullMark();
    Settings().setValue(kFullMarkKey, sheet_.fullMark);
}

void TForm1::ShowEditMenu(const QPoint& at)
{
    std::unique_ptr<QMenu> menu(ui_->Edit1->createStandardContextMenu());
    // The paste command is the action connected to the box's paste (Qt
    // names none of them); it is connected by name in some Qt versions.
    for (QAction* action : menu->actions())
        if (QObject::disconnect(action, &QAction::triggered, ui_->Edit1, &QLineEdit::paste) ||
            QObject::disconnect(action, SIGNAL(triggered()), ui_->Edit1, SLOT(paste())))
            connect(action, &QAction::triggered, this,
                    [this] { RunHandler([this] { PasteScores(QClipboard::Clipboard); }); });
    menu->setObjectName(QStringLiteral("Edit1Menu"));
    menu->exec(ui_->Edit1->mapToGlobal(at));
}

void TForm1::Button2Click()
{
    std::optional<UndoStep> undone;
    RunListCommand([&] { return Undo(sheet_, &undone); });
    FocusOn(ui_->Edit1);
    if (!undone)
        return;
    const auto first = [&] { return undone->items.empty() ? QString() : QString::fromStdString(undone->items.front()); };
    QString what;
    switch (undone->kind) {
    case UndoStep::Kind::Typed:
        what = tr("录入 %1").arg(first());
        break;
    case UndoStep::Kind::Pasted:
        what = tr("粘贴的 %n 个成绩", nullptr, PluralCount(undone->items.size()));
        break;
    case UndoStep::Kind::Deleted:
        what = tr("删除 %1").arg(first());
        break;
    case UndoStep::Kind::Cleared:
        what = tr("清除 %n 个成绩", nullptr, PluralCount(undone->items.size()));
        --listNumber_; // the list of before the clear is back
        break;
    case UndoStep::Kind::FullMark:
        what = tr("满分改为 %1").arg(undone->count);
        ShowFullMark();
        Settings().setValue(kFullMarkKey, sheet_.fullMark);
        break;
    }
    statusBar_->ShowMessage(tr("已撤销：%1").arg(what));
}

void TForm1::ListBox1DblClick()
{
    DeleteSelected();
}

void TForm1::DeleteSelected()
{
    // The current item, selected or not: Tab into the list makes the first
    // item current without selecting it, and shows it with the focus frame.
    const int current = ui_->ListBox1->currentRow();
    RunListCommand([&] { return Delete(sheet_, current); });
    FocusOn(ui_->Edit1);
}

void TForm1::Button1Click()
{
    bool cleared = false;
    RunListCommand([&] {
        const ListChange change = Clear(sheet_, [this] { return questions_.SaveFirst(); },
                                        [this] {
                                            Button3Click();
                                            return sheet_.dataSaved;
                                        });
        cleared = change.kind == ListChange::Kind::Replaced;
        return change;
    });
    if (cleared)
        ++listNumber_; // another list: its unit name is asked about at its save
    // The next class's scores are typed straight on; a unit name left from
    // the last class is asked about when it would be saved again.
    FocusOn(ui_->Edit1);
}

namespace {

// The characters of text that a GBK record file cannot hold ("𠮷", "✓"),
// each once: the record would show "?" for them.
QString CharactersGbkLacks(const QString& text)
{
    QString lacking;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (c != U'?' && EncodeGbk(one.toStdString()) == "?" && !lacking.contains(one))
            lacking += one;
    }
    return lacking;
}

} // namespace

void TForm1::ShowWhatGbkLacks(const QString& unit)
{
    const QString lacking = CharactersGbkLacks(unit);
    QLineEdit* field = ui_->Edit2;
    if (lacking.isEmpty()) {
        field->setPalette(QPalette());
        field->setToolTip(tr(kUnitNameTip));
        return;
    }
    // Marked as it is typed, before any save writes "?" for them.
    QPalette marked = field->palette();
    marked.setColor(QPalette::Base, QColor(0xff, 0xe0, 0xe0));
    field->setPalette(marked);
    const QString said = tr("单位名称中的“%1”无法写入 GBK 记录文件，保存时将写成“?”").arg(lacking);
    field->setToolTip(said);
    statusBar_->ShowMessage(said);
}

bool TForm1::UnitNameIsMeant(const QString& unit)
{
    const QString name = unit.trimmed();
    if (name.isEmpty())
        return true;
    const auto used = savedUnits_.find(name);
    const bool savedForAnotherList = used != savedUnits_.end() && used->second != listNumber_;
    if (questions_.SaveUnitName(name, CharactersGbkLacks(name), savedForAnotherList, sheet_.decimalMark))
        return true;
    FocusOn(ui_->Edit2);
    ui_->Edit2->selectAll();
    return false;
}

void TForm1::Button3Click()
{
    // The time stamp is taken first, before any dialog.
    const ReportBlock block = MakeReportBlock(sheet_.results, ui_->Edit2->text().toStdString(),
                                              FormatTimeStamp(clock_(), settings_), BandRule(sheet_.fullMark));
    if (!UnitNameIsMeant(ui_->Edit2->text()))
        return;
    // A block a failed save left in the record is written by the next save.
    // When neither the list, the unit name nor the full mark has changed
    // since, it already says what this save would: it is written alone, so
    // that one save is not recorded twice.
    const SavedState now{sheet_.items, ui_->Edit2->text().toStdString(), sheet_.fullMark};
    const bool strandedAlone = stranded_ && *stranded_ == now;
    SaveOutcome outcome = SaveOutcome::Cancelled;
    try {
        outcome = SaveResults(record_, strandedAlone ? std::span<const ReportBlock>() : std::span(&block, 1),
                              [this](const std::string& startFrom) { return AskFileName(startFrom); });
    } catch (const std::exception& e) {
        ShowRecord();
        statusBar_->ClearSavedTo();
        stranded_ = now;
        ShowErrorBox(QString::fromStdString(e.what()), tr("这次的成绩已留在记录中，下次保存时写入记录文件。"));
        return;
    }
    ShowRecord();
    if (outcome != SaveOutcome::Saved)
        return;
    stranded_.reset();
    MarkSaved(sheet_);
    if (const QString unit = ui_->Edit2->text().trimmed(); !unit.isEmpty())
        savedUnits_[unit] = listNumber_;
    const QString path = QString::fromStdString(record_.recordFileName);
    statusBar_->ShowSavedTo(QFileInfo(path).fileName());
    ui_->Button3->setToolTip(tr("保存数据：追加到 %1").arg(QDir::toNativeSeparators(path)));
    Settings().setValue(kLastRecordFileKey, path);
    KeepJournal({});
    // The next scores are typed where the last ones were.
    FocusOn(ui_->Edit1);
}

void TForm1::Label27Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(build::kDownloadUrl)));
}

void TForm1::Timer1Timer()
{
    // Three readings, as the date, weekday and time parts are taken. The
    // saved mark is left alone: only a change of the list makes a save
    // out of date.
    const LocalTime date = clock_();
    const LocalTime weekday = clock_();
    const LocalTime time = clock_();
    statusBar_->SetClockText(
        QString::fromStdString(FormatClockText(date, weekday, time, settings_.timeSeparator)));
}

bool TForm1::OfferRestore()
{
    return RestoreOffer(this, journalFolder_, statusBar_).Offer([this](const JournalSheet& kept, std::int64_t typedAt) {
        RestoreList(kept, typedAt);
    });
}

void TForm1::RestoreList(const JournalSheet& kept, std::int64_t typedAt)
{
    ui_->Edit2->setText(QString::fromStdString(kept.unit));
    // The list comes back with the full mark it was typed at.
    if (BandRule::IsValidFullMark(kept.fullMark)) {
        sheet_.fullMark = kept.fullMark;
        ShowFullMark();
        Settings().setValue(kFullMarkKey, sheet_.fullMark);
    }
    RunListCommand([&] { return Restore(sheet_, kept.items, kept.savedBefore); }, {ListChange::Kind::Replaced, 0});
    // The restore wrote the list again; it was typed back then.
    if (journal_)
        journal_->TypedAt(typedAt);
}

void TForm1::RunListCommand(const std::function<ListChange()>& command, ListChange ifFailed)
{
    ListChange change;
    try {
        change = command();
    } catch (...) {
        ShowListChange(ifFailed);
        throw;
    }
    ShowListChange(change);
}

void TForm1::ShowListChange(const ListChange& change)
{
    const auto& items = sheet_.items;
    QListWidget* list = ui_->ListBox1;
    const auto addFrom = [&](std::size_t from) {
        QStringList added;
        for (std::size_t i = from; i < items.size(); ++i)
            added << QString::fromStdString(items[i]);
        list->addItems(added);
        ShowToolTipsFrom(from);
        list->scrollToBottom(); // the newest score in sight
    };
    switch (change.kind) {
    case ListChange::Kind::Added:
        addFrom(change.index);
        break;
    case ListChange::Kind::Removed:
        for (std::size_t i = 0; i < change.count; ++i)
            delete list->takeItem(static_cast<int>(change.index));
        break;
    case ListChange::Kind::Inserted:
        list->insertItem(static_cast<int>(change.index), QString::fromStdString(items[change.index]));
        ShowToolTipsFrom(change.index);
        list->setCurrentRow(static_cast<int>(change.index));
        list->scrollToItem(list->item(static_cast<int>(change.index)));
        break;
    case ListChange::Kind::Replaced:
        list->clear();
        addFrom(0);
        break;
    case ListChange::Kind::None:
        break;
    }
    ShowResults();
    KeepJournal(change);
}

// The list is narrow: a score too long for it ("888888") would show cut
// short, so its item tells it whole as a tooltip.
void TForm1::ShowToolTipsFrom(std::size_t from)
{
    QListWidget* list = ui_->ListBox1;
    const QFontMetrics metrics(list->font());
    // The room beside a vertical scroll bar, less the item's margins.
    const int room = list->width() - 2 * list->frameWidth() -
                     list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) - 8;
    // Only a text that could be wider than the room is measured: a long
    // list of short scores costs nothing.
    const int widest = metrics.maxWidth();
    for (int row = static_cast<int>(from); row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const QString text = item->text();
        if (text.size() * widest > room && metrics.horizontalAdvance(text) > room)
            item->setToolTip(text);
    }
}

void TForm1::KeepJournal(const ListChange& change)
{
    KeepJournal(change, ui_->Edit2->text().toStdString(), false);
}

void TForm1::KeepJournal(const ListChange& change, const std::string& unit, bool unitChanged)
{
    if (journal_)
        journal_->Follow(sheet_, unit, change, unitChanged);
}

std::optional<std::string> TForm1::AskFileName(const std::string& startFrom)
{
    std::optional<std::string> path = saveDialog1_.Ask(startFrom, Settings().value(kLastRecordFileKey).toString());
    // However the dialog was left, the next key typed is a score.
    FocusOn(ui_->Edit1);
    if (path && !questions_.AppendToFile(QString::fromStdString(*path)))
        return std::nullopt;
    return path;
}

void TForm1::ShowResults()
{
    for (std::size_t i = 0; i < kResultCount; ++i) {
        const QString text = QString::fromStdString(sheet_.results[i]);
        if (resultLabels_[i]->text() != text) {
            resultLabels_[i]->setText(text);
            resultLabels_[i]->adjustSize();
            // Its name is what a screen reader says of it: the caption
            // alone would never tell the figure.
            resultLabels_[i]->setAccessibleName(text.isEmpty() ? accessibleCaptions_[i]
                                                               : accessibleCaptions_[i] + u' ' + text);
        }
    }
    bandBars_->SetCounts(sheet_.figures.bands, sheet_.figures.n);
}

void TForm1::ShowRecord()
{
    QStringList lines;
    for (const std::string& line : record_.lines)
        lines << QString::fromStdString(line);
    ui_->Memo1->setPlainText(lines.join(u'\n'));
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!shownBefore_) {
        shownBefore_ = true;
        RunHandler([this] { Timer1Timer(); });
        screenFit_->PlaceAtFirstShow();
    }
    QWidget::showEvent(event);
}

void TForm1::FocusOn(QWidget* control)
{
    control->setFocus();
    screenFit_->ShowFocusTarget(control);
}

void TForm1::FitLabelsToText()
{
    for (QLabel* label : ui_->client->findChildren<QLabel*>()) {
        if (label->wordWrap() || label->text().isEmpty())
            continue;
        const QSize text = label->sizeHint();
        const QRect place = label->geometry();
        if (text.width() <= place.width() && text.height() <= place.height())
            continue;
        const int height = std::max(place.height(), text.height());
        label->setGeometry(place.x(), place.y() - (height - place.height()) / 2, std::max(place.width(), text.width()),
                           height);
    }
}

void TForm1::FitScreenArea(const QRect& available, const QSize& frame)
{
    screenFit_->FitScreenArea(available, frame);
}

bool TForm1::scrolls() const
{
    return screenFit_->scrolls();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        settings_ = readSettings_();
        sheet_.decimalMark = settings_.decimalMark;
    }
    QWidget::changeEvent(event);
}
