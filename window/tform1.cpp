#include "window/tform1.h"

#include "record/build_settings.h"
#include "window/application.h"
#include "window/clock.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

using namespace tallimer;

// Brings the list box in line with the model after a command changed the
// list, whether the command finished or failed part-way: a command appends
// one item, removes one item at a known index, or empties the list.
class TForm1::ListMirror {
public:
    ListMirror(TForm1& form, int removable = -1)
        : form_(form), before_(form.sheet_.items.size()), removable_(removable) {}
    ~ListMirror()
    {
        const auto& items = form_.sheet_.items;
        QListWidget* list = form_.ListBox1;
        if (items.empty()) {
            list->clear();
        } else if (items.size() > before_) {
            for (std::size_t i = before_; i < items.size(); ++i)
                list->addItem(QString::fromStdString(items[i]));
        } else if (items.size() < before_ && removable_ >= 0) {
            delete list->takeItem(removable_);
        }
        form_.ShowResults();
    }
    ListMirror(const ListMirror&) = delete;
    ListMirror& operator=(const ListMirror&) = delete;

private:
    TForm1& form_;
    std::size_t before_;
    int removable_;
};

TForm1::TForm1(Clock clock, SettingsReader readSettings, QWidget* parent)
    : QWidget(parent), clock_(std::move(clock)), readSettings_(std::move(readSettings))
{
    // The form asks for SimSun; where it is missing, the Song faces that
    // Linux desktops carry take its place, so the Chinese texts never show
    // as boxes.
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")});
    setupUi(this);
    // Unhinted glyphs look the same here (the Song face carries bitmaps at
    // the form's sizes) and load far faster than bytecode-hinted ones,
    // which is much of the window's start-up.
    QFont unhinted = font();
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    setFont(unhinted);
    setObjectName("Form1");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(792, 566);

    settings_ = readSettings_();
    sheet_.decimalMark = settings_.decimalMark;

    resultLabels_ = {ckrs, zf, pjf, jgl, zgf, zdf, fangcha, pingjuncha,
                     Labela, Labelb, Labelc, Labeld, Labele, Labelf};

    // The status bar: the clock, the rights holder, the contact address, at
    // fixed extents (the window never changes its size), so they are placed
    // rather than left to the bar's own spacing.
    const QString panelTexts[3] = {
        QString(), QString::fromUtf8(build::kRightsText),
        QStringLiteral(" E-mail:") + QString::fromUtf8(build::kMakerEmail) + QStringLiteral(" "),
    };
    // The bar keeps the system's hint font; its Chinese characters come from
    // the window's Song face rather than from whatever fallback the system
    // would load besides.
    QFont hint = QToolTip::font();
    hint.setFamilies({QFontInfo(hint).family(), QStringLiteral("AR PL UMing CN")});
    hint.setHintingPreference(QFont::PreferNoHinting);
    StatusBar1->setFont(hint);
    const int edges[4] = {0, 200, 424, StatusBar1->width()};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(panelTexts[i], StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setGeometry(edges[i], 0, edges[i + 1] - edges[i], StatusBar1->height());
        StatusPanels[static_cast<std::size_t>(i)] = panel;
    }

    Memo1->setVisible(false);
    ShowRecord();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(); }); });
    Timer1->start();

    connect(Button1, &QPushButton::clicked, this, [this] { RunHandler([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunHandler([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { RunHandler([this] { Button3Click(); }); });
    Edit1->installEventFilter(this);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false); // composed text would skip the filter
    ListBox1->viewport()->installEventFilter(this);
    Label27->installEventFilter(this);
    Edit1->setFocus();
}

TForm1::~TForm1() = default;

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        bool consumed = false;
        RunHandler([&] { consumed = Edit1KeyPress(static_cast<QKeyEvent*>(event)); });
        return consumed;
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click of the double click has already selected the item.
        RunHandler([this] { ListBox1DblClick(); });
        return true;
    }
    if (watched == Label27 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunHandler([this] { Label27Click(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::Edit1KeyPress(QKeyEvent* event)
{
    // Keys without a character (arrows, Delete, Home) edit as usual, and Tab
    // moves the focus: neither is a typed character.
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    if (text.size() != 1)
        return true;
    const char32_t key = text[0].unicode();
    const char32_t becomes = FilterKey(key, sheet_.decimalMark);
    if (becomes == 0)
        return true;
    if (becomes == 13) {
        std::string entry = Edit1->text().toStdString();
        ListMirror mirror(*this);
        struct EntryBack {
            TForm1& form;
            std::string& entry;
            ~EntryBack() { form.Edit1->setText(QString::fromStdString(entry)); }
        } entryBack{*this, entry};
        CommitEntry(sheet_, entry);
        return true;
    }
    if (becomes != key) {
        Edit1->insert(QString(QChar(static_cast<char16_t>(becomes))));
        return true;
    }
    return false;
}

void TForm1::Button2Click()
{
    {
        ListMirror mirror(*this, static_cast<int>(sheet_.items.size()) - 1);
        TakeBackLast(sheet_);
    }
    Edit1->setFocus();
}

void TForm1::ListBox1DblClick()
{
    const int selected = ListBox1->selectedItems().isEmpty() ? -1 : ListBox1->currentRow();
    {
        ListMirror mirror(*this, selected);
        DeleteItem(sheet_, selected);
    }
    Edit1->setFocus();
}

void TForm1::Button1Click()
{
    {
        ListMirror mirror(*this);
        ClearSheet(sheet_, [this] { return AskSaveFirst(); }, [this] { Button3Click(); });
    }
    Edit1->setFocus();
}

void TForm1::Button3Click()
{
    // The time stamp is taken first, before any dialog.
    const ReportBlock block = MakeReportBlock(sheet_.results, Edit2->text().toStdString(),
                                              FormatTimeStamp(clock_(), settings_));
    SaveOutcome outcome = SaveOutcome::Cancelled;
    {
        struct RecordBack {
            TForm1& form;
            ~RecordBack() { form.ShowRecord(); }
        } recordBack{*this};
        outcome = SaveResults(record_, {&block, 1},
                              [this](const std::string& startFrom) { return AskFileName(startFrom); });
    }
    if (outcome == SaveOutcome::Saved) {
        sheet_.dataSaved = true;
        Edit2->setFocus();
    }
}

void TForm1::Label27Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(build::kDownloadUrl)));
}

void TForm1::Timer1Timer()
{
    // Three readings, as the date, weekday and time parts are taken.
    const LocalTime date = clock_();
    const LocalTime weekday = clock_();
    const LocalTime time = clock_();
    StatusPanels[0]->setText(
        QString::fromStdString(FormatClockText(date, weekday, time, settings_.timeSeparator)));
    sheet_.dataSaved = false;
}

std::optional<std::string> TForm1::AskFileName(const std::string& startFrom)
{
    // Made at the first save: a file dialog is costly to build, and most
    // runs save once or never.
    if (!SaveDialog1) {
        SaveDialog1 = new QFileDialog(this);
        SaveDialog1->setObjectName("SaveDialog1");
        SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog1->setFileMode(QFileDialog::AnyFile);
        SaveDialog1->setNameFilter(QStringLiteral("记录文件(*.txt)"));
        SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
        SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite); // an existing file keeps its content
    }
    if (!startFrom.empty())
        SaveDialog1->selectFile(QString::fromStdString(startFrom));
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return std::nullopt;
    QString path = QFileInfo(SaveDialog1->selectedFiles().constFirst()).absoluteFilePath();
    // Not every dialog adds the default suffix to a typed name without one.
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'/'))
        path += u'.' + SaveDialog1->defaultSuffix();
    return path.toStdString();
}

Answer TForm1::AskSaveFirst()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("清除之前保存数据吗?"), QMessageBox::NoButton, this);
    box.setObjectName("SaveQuestion");
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

void TForm1::ShowResults()
{
    for (std::size_t i = 0; i < kResultCount; ++i) {
        const QString text = QString::fromStdString(sheet_.results[i]);
        if (resultLabels_[i]->text() != text) {
            resultLabels_[i]->setText(text);
            resultLabels_[i]->adjustSize();
        }
    }
}

void TForm1::ShowRecord()
{
    QStringList lines;
    for (const std::string& line : record_.lines)
        lines << QString::fromStdString(line);
    Memo1->setPlainText(lines.join(u'\n'));
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!shownBefore_) {
        shownBefore_ = true;
        RunHandler([this] { Timer1Timer(); });
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->geometry();
            const QSize frame = frameGeometry().size();
            move(area.x() + std::max(0, (area.width() - frame.width()) / 2),
                 area.y() + std::max(0, (area.height() - frame.height()) / 2));
        }
    }
    QWidget::showEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        settings_ = readSettings_();
        sheet_.decimalMark = settings_.decimalMark;
    }
    QWidget::changeEvent(event);
}
