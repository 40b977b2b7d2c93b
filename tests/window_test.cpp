// The real window on Qt's offscreen platform, driven by key and mouse
// events as a teacher drives it.

#include "base/build_settings.h"
#include "base/errors.h"
#include "base/gbk.h"
#include "base/module.h"
#include "sheet/results.h"
#include "record/record.h"
#include "window/application.h"
#include "window/band_bars.h"
#include "window/clock.h"
#include "window/print_module.h"
#include "window/question_boxes.h"
#include "window/report_actions.h"
#include "window/tform1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstring>
#include <algorithm>
#include <array>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <memory>
#include <vector>

using namespace tallimer;

namespace {

LocalTime FixedTime() { return {2010, 7, 5, 8, 3, 9, 0}; }

RegionalSettings PointSettings() { return ChinesePrcSettings(); }

RegionalSettings CommaSettings()
{
    RegionalSettings settings = ChinesePrcSettings();
    settings.decimalMark = ',';
    settings.timeSeparator = std::string(1, '.');
    return settings;
}

// The answers set up for modal widgets yet to open (or being answered
// now), each with the kind of widget it takes.
struct ExpectedModal {
    QTimer* poll;
    bool (*takes)(const QWidget*);
};
std::vector<ExpectedModal> expectedModals;

// Answers the next modal widget of kind T that opens, from inside its own
// event loop.
template <class T>
void WhenModalOpens(std::function<void(T*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    expectedModals.push_back({poll, [](const QWidget* modal) { return qobject_cast<const T*>(modal) != nullptr; }});
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
            std::erase_if(expectedModals, [poll](const ExpectedModal& expected) { return expected.poll == poll; });
        }
    });
    poll->start();
}

// A modal widget that no answer of the test expects would wait for a click
// until the test run is killed: it is closed at once and fails the test,
// naming what it said.
void CloseUnexpectedModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    for (const ExpectedModal& expected : expectedModals)
        if (expected.takes(modal))
            return;
    const auto* box = qobject_cast<const QMessageBox*>(modal);
    const QString said = modal->windowTitle() + QStringLiteral(": ") + (box ? box->text() : modal->objectName());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    QTest::qFail(qPrintable(QStringLiteral("an unexpected modal window: ") + said), __FILE__, __LINE__);
}

// Answers left over by a test whose modal widget never opened: they must
// not answer a later test's.
void ForgetExpectedModals()
{
    for (const ExpectedModal& expected : expectedModals)
        delete expected.poll;
    expectedModals.clear();
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
    QStringList buttons; // the visible ones
};

// Records the message box that opens next and presses its button named
// buttonText (empty: the OK of an error box).
std::shared_ptr<SeenBox> PressInNextBox(const QString& buttonText)
{
    auto seen = std::make_shared<SeenBox>();
    WhenModalOpens<QMessageBox>([seen, buttonText](QMessageBox* box) {
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (const QAbstractButton* button : box->buttons())
            if (button->isVisible())
                seen->buttons << button->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText || (buttonText.isEmpty() && box->buttonRole(button) == QMessageBox::AcceptRole))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    return seen;
}

// Chooses the entry named choice in the next popup menu, with the keys a
// user presses: the arrows to it, then Enter.
void ChooseInNextMenu(const QString& choice)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    expectedModals.push_back({poll, [](const QWidget*) { return false; }});
    QObject::connect(poll, &QTimer::timeout, poll, [poll, choice] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        std::erase_if(expectedModals, [poll](const ExpectedModal& expected) { return expected.poll == poll; });
        const QList<QAction*> actions = menu->actions();
        QTest::keyClick(menu, Qt::Key_Down);
        for (int i = 0; i < actions.size() && menu->activeAction() && menu->activeAction()->text() != choice; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        if (!menu->activeAction() || menu->activeAction()->text() != choice) {
            menu->close();
            QTest::qFail(qPrintable(QStringLiteral("the menu has no ") + choice), __FILE__, __LINE__);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
}

// The program's own texts in a locale's language while it lives; then as
// written again, as the other tests (run in the C locale) expect them.
struct SpeakingIn {
    explicit SpeakingIn(const QString& locale) { InstallOwnTexts(QLocale(locale)); }
    ~SpeakingIn() { InstallOwnTexts(QLocale::c()); }
    SpeakingIn(const SpeakingIn&) = delete;
    SpeakingIn& operator=(const SpeakingIn&) = delete;
};

// A Chinese desktop while it lives, for Qt (QLocale) and for the messages
// of the layers below (LC_MESSAGES, as the program sets it at start); then
// the C locale of the other tests again.
class ChineseDesktopHere {
public:
    ChineseDesktopHere()
        : messages_(std::setlocale(LC_MESSAGES, nullptr)), ctype_(std::setlocale(LC_CTYPE, nullptr)),
          language_(qgetenv("LANGUAGE")), hadLanguage_(qEnvironmentVariableIsSet("LANGUAGE"))
    {
        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        FollowLanguageInMessages(QLocale(QStringLiteral("zh_CN")));
    }
    ~ChineseDesktopHere()
    {
        QLocale::setDefault(before_);
        if (hadLanguage_)
            qputenv("LANGUAGE", language_);
        else
            qunsetenv("LANGUAGE");
        std::setlocale(LC_CTYPE, ctype_.c_str());
        std::setlocale(LC_MESSAGES, messages_.c_str());
    }
    ChineseDesktopHere(const ChineseDesktopHere&) = delete;
    ChineseDesktopHere& operator=(const ChineseDesktopHere&) = delete;

private:
    QLocale before_;
    std::string messages_;
    std::string ctype_;
    QByteArray language_;
    bool hadLanguage_;
};

// Every text of the form's labels, buttons and group boxes, each named by
// its widget, and the window's title.
QStringList TextsOf(const QWidget* form)
{
    QStringList texts{form->windowTitle()};
    for (const QLabel* label : form->findChildren<QLabel*>())
        texts << label->objectName() + u'=' + label->text();
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
        texts << button->objectName() + u'=' + button->text();
    for (const QGroupBox* group : form->findChildren<QGroupBox*>())
        texts << group->objectName() + u'=' + group->title();
    return texts;
}

// What a teacher typing scores cannot see or read whole: the entry box,
// a figure or its caption, or the list's first row out of the form's view,
// and any text that does not fit its label, each named.
QStringList HiddenWhileTyping(const TForm1& form)
{
    QStringList hidden;
    const auto* client = form.findChild<QWidget*>(QStringLiteral("client"));
    const auto* area = form.findChild<QScrollArea*>(QStringLiteral("FormScrollArea"));
    const QWidget* viewport = area ? area->viewport() : nullptr;
    // The part of the form in view, in the form's own places.
    const QRect shown = viewport ? QRect(client->mapFrom(viewport, QPoint(0, 0)), viewport->size())
                                 : client->rect() & QRect(client->mapFrom(&form, QPoint(0, 0)), form.size());
    const auto inView = [&](const QWidget* widget, QRect part = {}) {
        if (!widget) {
            hidden << QStringLiteral("a control missing");
            return;
        }
        if (part.isNull())
            part = widget->rect();
        if (!shown.contains(QRect(widget->mapTo(client, part.topLeft()), part.size())))
            hidden << widget->objectName() + QStringLiteral(" out of view");
    };
    inView(form.findChild<QWidget*>(QStringLiteral("Edit1")));
    for (const char* name : {"Label1", "Label2", "Label3", "Label6", "Label4", "Label5", "Label12", "Label13", "Label17",
                             "Label7", "Label8", "Label9", "Label10", "Label11"})
        inView(form.findChild<QWidget*>(QString::fromLatin1(name)));
    for (std::string_view name : kResultNames)
        inView(form.findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
    const auto* list = form.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    if (list->count() > 0)
        inView(list->viewport(), list->visualItemRect(list->item(0)));
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&form) || label->text().isEmpty())
            continue;
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width() &&
                                                  label->sizeHint().height() <= label->height();
        if (!fits)
            hidden << label->objectName() + QStringLiteral(" cut");
    }
    // Every control within the form (or its scrolled part), and no two
    // rows of the right-hand column over each other.
    for (const QWidget* widget : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget->isVisibleTo(&form) && !client->rect().contains(widget->geometry()))
            hidden << widget->objectName() + QStringLiteral(" beyond the form");
    const QWidget* column[] = {form.findChild<QWidget*>(QStringLiteral("Edit2")),
                               form.findChild<QWidget*>(QStringLiteral("Panel1")),
                               form.findChild<QWidget*>(QStringLiteral("Button1")),
                               form.findChild<QWidget*>(QStringLiteral("Edit1"))};
    for (const QWidget* a : column)
        for (const QWidget* b : column)
            if (a != b && a->geometry().intersects(b->geometry()) && a->objectName() < b->objectName())
                hidden << a->objectName() + QStringLiteral(" over ") + b->objectName();
    return hidden;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    // The form's controls, found by their object names.
    template <class T>
    T* Find(const char* name) const
    {
        T* found = form_->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("the window has no %s", name);
        return found;
    }
    QPushButton* Button1() const { return Find<QPushButton>("Button1"); }
    QPushButton* Button2() const { return Find<QPushButton>("Button2"); }
    QPushButton* Button3() const { return Find<QPushButton>("Button3"); }
    QLineEdit* Edit1() const { return Find<QLineEdit>("Edit1"); }
    QLineEdit* Edit2() const { return Find<QLineEdit>("Edit2"); }
    QLabel* Label20() const { return Find<QLabel>("Label20"); }
    QLabel* Label27() const { return Find<QLabel>("Label27"); }
    QListWidget* ListBox1() const { return Find<QListWidget>("ListBox1"); }
    QPlainTextEdit* Memo1() const { return Find<QPlainTextEdit>("Memo1"); }
    QStatusBar* StatusBar1() const { return Find<QStatusBar>("StatusBar1"); }
    QTimer* Timer1() const { return Find<QTimer>("Timer1"); }
    QLabel* ckrs() const { return Find<QLabel>("ckrs"); }
    QLabel* pjf() const { return Find<QLabel>("pjf"); }
    QLabel* zf() const { return Find<QLabel>("zf"); }
    QPushButton* FullMarkField() const { return Find<QPushButton>("FullMarkField"); }
    QLabel* StatusPanel(int i) const { return Find<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(i))); }

    void Type(const QString& keys) { QTest::keyClicks(Edit1(), keys); }
    // Keys typed without looking at the screen: each goes to an open popup
    // if there is one, else to the control that has the window's focus
    // when it is pressed.
    QWidget* KeysGoTo() const
    {
        QWidget* popup = QApplication::activePopupWidget();
        return popup ? popup : form_->focusWidget();
    }
    void TypeBlind(const QString& keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(KeysGoTo(), c.toLatin1());
        QTest::keyClick(KeysGoTo(), Qt::Key_Return);
    }
    void Enter() { QTest::keyClick(Edit1(), Qt::Key_Return); }
    void Commit(const QString& score)
    {
        Type(score);
        Enter();
    }
    QStringList ListItems() const
    {
        QStringList items;
        for (int i = 0; i < ListBox1()->count(); ++i)
            items << ListBox1()->item(i)->text();
        return items;
    }
    QStringList Results() const
    {
        QStringList texts;
        for (std::string_view name : kResultNames)
            texts << form_->findChild<QLabel*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))->text();
        return texts;
    }
    static QStringList ResultsOf(std::vector<std::string> items, int fullMark = BandRule::kDefaultFullMark)
    {
        Sheet sheet;
        sheet.fullMark = fullMark;
        sheet.items = std::move(items);
        Recalculate(sheet);
        QStringList texts;
        for (const std::string& text : sheet.results)
            texts << QString::fromStdString(text);
        return texts;
    }
    void NewForm(TForm1::SettingsReader settings = PointSettings)
    {
        form_.reset();
        form_ = std::make_unique<TForm1>(FixedTime, std::move(settings), journals_->path());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        Timer1()->stop(); // the tests tick the clock themselves
        QApplication::setActiveWindow(form_.get());
    }
    // Puts text on the clipboard and presses Ctrl+V in the entry box.
    void Paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(Edit1(), Qt::Key_V, Qt::ControlModifier);
    }
    // Saves through the dialog into folder/name.
    void SaveTo(const QString& folder, const QString& name)
    {
        WhenModalOpens<QFileDialog>([=](QFileDialog* dialog) {
            dialog->setDirectory(folder);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
    }

    // The captions beside the fourteen figures, in the results' order.
    QStringList Captions() const
    {
        QStringList texts;
        for (const char* name : {"Label1", "Label2", "Label3", "Label6", "Label4", "Label5", "Label12", "Label13",
                                 "Label17", "Label7", "Label8", "Label9", "Label10", "Label11"})
            texts << Find<QLabel>(name)->text();
        return texts;
    }
    // What the form shows, and what a screen reader is told, for a full
    // mark: the captions, and each figure's name beginning with its caption.
    void ShowsTheFullMark(int fullMark)
    {
        const ResultCaptions expected = CaptionsFor(BandRule(fullMark));
        QStringList captions;
        for (const std::string& caption : expected.form)
            captions << QString::fromStdString(caption);
        QCOMPARE(Captions(), captions);
        for (std::size_t i = 0; i < kResultCount; ++i) {
            const std::string_view name = kResultNames[i];
            const auto* figure =
                form_->findChild<QLabel*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            QVERIFY(figure->accessibleName().startsWith(QString::fromStdString(expected.accessible[i])));
        }
        QCOMPARE(FullMarkField()->text(), QStringLiteral("满分：%1").arg(fullMark));
        QCOMPARE(form_->sheet().fullMark, fullMark);
    }

    // Starts a window in a process of its own, lets it take steps (see
    // JournalChild), kills it with SIGKILL, and dates its journal to
    // typedAt, local time.
    void KillAWindowAfter(const QStringList& steps, const QDateTime& typedAt)
    {
        const QStringList before = QDir(journals_->path()).entryList({QStringLiteral("*.log")}, QDir::Files);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--journal-child"), journals_->path()} + steps);
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readAll(), QByteArray("ready\n"));
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished());
        for (const QString& name : QDir(journals_->path()).entryList({QStringLiteral("*.log")}, QDir::Files)) {
            if (before.contains(name))
                continue;
            const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(typedAt.toSecsSinceEpoch()), 0}};
            QCOMPARE(utimensat(AT_FDCWD, qPrintable(journals_->filePath(name)), times, 0), 0);
        }
    }

    // Answers the next message box as a user would: a button by its text,
    // Esc, or the close box.
    std::shared_ptr<SeenBox> AnswerNextBox(const QString& how)
    {
        if (how != QStringLiteral("Esc") && how != QStringLiteral("close"))
            return PressInNextBox(how);
        auto seen = std::make_shared<SeenBox>();
        WhenModalOpens<QMessageBox>([seen, how](QMessageBox* box) {
            seen->seen = true;
            seen->text = box->text();
            if (how == QStringLiteral("Esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        return seen;
    }

    std::unique_ptr<QTemporaryDir> journals_;

    QTimer modalGuard_;

private slots:
    void initTestCase()
    {
        modalGuard_.setInterval(50);
        connect(&modalGuard_, &QTimer::timeout, this, &CloseUnexpectedModal);
        modalGuard_.start();
    }
    void init()
    {
        journals_ = std::make_unique<QTemporaryDir>();
        QSettings(QStringLiteral("tallimer"), QStringLiteral("tallimer")).clear();
        NewForm();
    }
    void cleanup()
    {
        form_.reset();
        journals_.reset();
        ForgetExpectedModals();
    }

    void layoutMatchesTheForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        const struct {
            const char* name;
            QRect geometry;
            const char* text;
        } controls[] = {
            {"Label18", {408, 32, 60, 15}, "成绩列表"},
            {"ListBox1", {408, 56, 65, 481}, ""},
            {"Label16", {504, 40, 60, 15}, "单位名称"},
            {"Edit2", {504, 64, 265, 21}, ""},
            {"Panel1", {504, 104, 265, 337}, ""},
            {"Button1", {504, 456, 75, 25}, "清除数据"},
            {"Button2", {600, 456, 75, 25}, "撤销最近"},
            {"Button3", {688, 456, 75, 25}, "保存数据"},
            // Sized to its text, whose line in the Song face is taller
            // than the original's font height, on the same row.
            {"Label15", {496, 495, 145, 31}, "学生成绩："},
            {"Edit1", {640, 496, 121, 27}, ""},
            {"GroupBox1", {24, 24, 361, 513}, "信息"},
            {"StatusBar1", {0, 547, 792, 19}, ""},
            {"Memo1", {16, 0, 329, 49}, ""},
            {"Label1", {32, 32, -1, -1}, "参考人数："},
            {"Label2", {30, 56, -1, -1}, "总    分："},
            {"Label3", {31, 80, -1, -1}, "平 均 分："},
            {"Label6", {31, 106, -1, -1}, "及 格 率："},
            {"Label4", {31, 138, -1, -1}, "最 高 分："},
            {"Label5", {31, 170, -1, -1}, "最 低 分："},
            {"Label12", {30, 200, -1, -1}, "方    差："},
            {"Label13", {31, 232, -1, -1}, "标 准 差："},
            {"Label14", {22, 272, -1, -1}, "分数段"},
            {"Label17", {8, 304, -1, -1}, "100分及以上："},
            {"Label7", {29, 336, -1, -1}, "90-100分："},
            {"Label8", {37, 368, -1, -1}, "80-90分："},
            {"Label9", {37, 398, -1, -1}, "70-80分："},
            {"Label10", {37, 430, -1, -1}, "60-70分："},
            {"Label11", {31, 462, -1, -1}, "60分以下："},
            {"ckrs", {120, 32, -1, -1}, ""},
            {"zf", {120, 56, -1, -1}, ""},
            {"pjf", {120, 80, -1, -1}, ""},
            {"jgl", {120, 106, -1, -1}, ""},
            {"zgf", {120, 138, -1, -1}, ""},
            {"zdf", {120, 170, -1, -1}, ""},
            {"fangcha", {120, 200, -1, -1}, ""},
            {"pingjuncha", {120, 232, -1, -1}, ""},
            {"Labela", {120, 304, -1, -1}, ""},
            {"Labelb", {120, 336, -1, -1}, ""},
            {"Labelc", {120, 368, -1, -1}, ""},
            {"Labeld", {120, 398, -1, -1}, ""},
            {"Labele", {120, 430, -1, -1}, ""},
            {"Labelf", {120, 462, -1, -1}, ""},
            {"Label19", {8, 8, 48, 12}, "使用说明"},
            {"Label20", {8, 32, 240, 24}, "1.依次录入学生成绩、每个成绩以回车确认，系统将自动计算相关数值。"},
            {"Label21", {8, 64, 84, 12}, "2.录入错误处理"},
            {"Label22", {16, 80, 228, 24}, "最近一个成绩错误直接点击撤销最近  按钮删除最后成绩。"},
            {"Label23", {16, 120, 216, 24}, "其他成绩错误，双击成绩列表对应分数删除该成绩。"},
            {"Label24", {8, 152, 240, 36}, "3.清除数据，某单位数据录入结束，录入其他单位数据时使用，不会影响已保存数据，建议清除前保存数据。"},
            {"Label25", {8, 200, 240, 48}, "4.保存数据，追加当前信息到记录文件中，如是第一次保存会提示保存位置，注意填写单位名称以便于区分，保存记录不会影响以前保存的记录，只是将当前记录追加到文件中。"},
            {"Label26", {8, 256, 240, 36}, "5.此工具仅用来进行考试成绩的简单计算，如需更强大的功能，请使用Brisquell"},
            {"Label27", {40, 312, 168, 12}, "Brisquell下载"},
        };
        for (const auto& c : controls)
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << c.geometry << QString::fromUtf8(c.text);
    }

    void layoutMatchesTheForm()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto* widget = form_->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->pos(), geometry.topLeft());
        if (geometry.width() >= 0)
            QCOMPARE(widget->size(), geometry.size());
        if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), text);
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            QCOMPARE(button->text(), text);
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(group->title(), text);
    }

    void windowFontsColoursAndFocus()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tallimer V1.1"));
        QCOMPARE(form_->size(), QSize(792, 566));
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(form_->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!Memo1()->isVisible());
        QCOMPARE(Memo1()->toPlainText().split(u'\n').first(), QStringLiteral("Tallimer"));
        QCOMPARE(Memo1()->toPlainText().split(u'\n').size(), 4);
        QVERIFY(!StatusBar1()->isSizeGripEnabled());
        QCOMPARE(QApplication::focusWidget(), Edit1());

        const struct {
            const char* name;
            int pixelSize;
        } fonts[] = {{"Label18", 15}, {"ckrs", 15}, {"Label20", 12}, {"Label27", 12}, {"Label15", 29}, {"Edit1", 21}};
        for (const auto& f : fonts) {
            auto* widget = form_->findChild<QWidget*>(f.name);
            const QFontInfo shown(widget->font());
            QCOMPARE(shown.pixelSize(), f.pixelSize);
            QVERIFY2(shown.family() == QStringLiteral("SimSun") || shown.family() == QStringLiteral("AR PL UMing CN"),
                     qPrintable(shown.family()));
        }
        for (std::string_view name : kResultNames) {
            auto* label = form_->findChild<QLabel*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        QCOMPARE(Label27()->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(Label27()->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(Label20()->wordWrap());
        QVERIFY(!Label27()->wordWrap());

        // The status bar's three panels: 0-200, 200-424, 424 to the edge.
        QCOMPARE(StatusPanel(0)->geometry().left(), 0);
        QCOMPARE(StatusPanel(0)->geometry().right() + 1, 200);
        QCOMPARE(StatusPanel(1)->geometry().left(), 200);
        QCOMPARE(StatusPanel(1)->geometry().right() + 1, 424);
        QCOMPARE(StatusPanel(2)->geometry().left(), 424);
        QCOMPARE(StatusPanel(2)->geometry().right() + 1, 792);
        QVERIFY(StatusPanel(2)->text().startsWith(QStringLiteral(" E-mail:")));

        // The tab order, from Edit1 round to Edit1.
        const QWidget* order[] = {Button1(), Button2(), Button3(), Edit2(),
                                  ListBox1(), Edit1()};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void typingCommitsAScoreAndShowsTheResults()
    {
        Type(QStringLiteral("85"));
        QCOMPARE(Edit1()->text(), QStringLiteral("85"));
        Enter();
        QCOMPARE(Edit1()->text(), QString());
        QCOMPARE(ListItems(), QStringList{"85"});
        QCOMPARE(Results(), ResultsOf({"85"}));
        Commit(QStringLiteral("90.5"));
        Commit(QStringLiteral("77"));
        QCOMPARE(Results(), ResultsOf({"85", "90.5", "77"}));
        QCOMPARE(ckrs()->text(), QStringLiteral("3"));
        QCOMPARE(pjf()->text(), QStringLiteral("84.1666666666667"));
    }

    void theFilterDropsWhatIsNoScore()
    {
        Type(QStringLiteral("a-5 ,E+8"));
        QCOMPARE(Edit1()->text(), QStringLiteral("58"));
        QTest::keyClick(Edit1(), Qt::Key_Backspace);
        QCOMPARE(Edit1()->text(), QStringLiteral("5"));
        QTest::keyClick(Edit1(), Qt::Key_Left); // keys without a character still edit
        Type(QStringLiteral("1"));
        QCOMPARE(Edit1()->text(), QStringLiteral("15"));
        Edit1()->clear();
        Enter(); // empty: nothing happens
        QCOMPARE(ListBox1()->count(), 0);
        QCOMPARE(ckrs()->text(), QString());
    }

    void aTypedPointBecomesTheRegionalMark()
    {
        NewForm(CommaSettings);
        Type(QStringLiteral("59.9"));
        QCOMPARE(Edit1()->text(), QStringLiteral("59,9"));
        Enter();
        Commit(QStringLiteral("60,"));
        QCOMPARE(ListItems(), (QStringList{"59,9", "60,"}));
        QCOMPARE(zf()->text(), QStringLiteral("119,9"));
    }

    void anInvalidEntryShowsTheErrorBoxAndStaysInTheBox()
    {
        Commit(QStringLiteral("85"));
        const QStringList before = Results();
        // Text that bypasses the key filter, as a paste into the box does.
        Edit1()->setText(QStringLiteral("1.2.3"));
        auto seen = PressInNextBox(QString());
        Enter();
        QVERIFY(seen->seen);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->title, ApplicationTitle(QCoreApplication::applicationFilePath()));
        QCOMPARE(seen->text, QStringLiteral("'1.2.3' is not a valid floating point value."));
        QCOMPARE(ListItems(), QStringList{"85"});
        QCOMPARE(Results(), before);
        QCOMPARE(Edit1()->text(), QStringLiteral("1.2.3"));
        QCOMPARE(Edit1()->selectedText(), QStringLiteral("1.2.3"));

        // The next key replaces it, and the sheet goes on as if it had never
        // been typed.
        Commit(QStringLiteral("90"));
        QCOMPARE(ListItems(), (QStringList{"85", "90"}));
        QCOMPARE(Results(), ResultsOf({"85", "90"}));
        QTest::mouseClick(Button2(), Qt::LeftButton);
        QCOMPARE(ListItems(), QStringList{"85"});
        QCOMPARE(form_->focusWidget(), Edit1());
    }

    void takeBackAndDoubleClickDelete()
    {
        QTest::mouseClick(Button2(), Qt::LeftButton); // empty list: nothing
        QCOMPARE(ListBox1()->count(), 0);
        QTest::mouseDClick(ListBox1()->viewport(), Qt::LeftButton, {}, QPoint(20, 200));
        QCOMPARE(ListBox1()->count(), 0);

        for (const char* score : {"60", "70", "80"})
            Commit(QString::fromLatin1(score));
        const QRect second = ListBox1()->visualItemRect(ListBox1()->item(1));
        QTest::mouseClick(ListBox1()->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(ListBox1()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(ListItems(), (QStringList{"60", "80"}));
        QCOMPARE(Results(), ResultsOf({"60", "80"}));
        QCOMPARE(form_->focusWidget(), Edit1());

        // Take back undoes the deletion, then the scores typed last.
        QTest::mouseClick(Button2(), Qt::LeftButton);
        QCOMPARE(ListItems(), (QStringList{"60", "70", "80"}));
        QCOMPARE(Results(), ResultsOf({"60", "70", "80"}));
        QTest::mouseClick(Button2(), Qt::LeftButton);
        QCOMPARE(ListItems(), (QStringList{"60", "70"}));
        QCOMPARE(Results(), ResultsOf({"60", "70"}));
    }

    void deletingTheFirstScoreTakesTheFirstRow()
    {
        for (const char* score : {"60", "70", "80"})
            Commit(QString::fromLatin1(score));
        QListWidget* list = ListBox1();
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(ListItems(), (QStringList{"70", "80"}));
        QCOMPARE(Results(), ResultsOf({"70", "80"}));

        // The row the next delete picks holds the score it deletes.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(ListItems(), QStringList{"70"});
        QCOMPARE(form_->sheet().items, std::vector<std::string>{"70"});
    }

    void theClearQuestion_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("withScore");
        QTest::newRow("No at start, empty list") << "No" << false;
        QTest::newRow("No") << "No" << true;
        QTest::newRow("Esc") << "Esc" << true;
        QTest::newRow("close box") << "close" << true;
        QTest::newRow("Yes, dialog cancelled") << "Yes" << true;
    }

    void theClearQuestion()
    {
        QFETCH(QString, how);
        QFETCH(bool, withScore);
        if (withScore)
            Commit(QStringLiteral("85"));
        auto seen = std::make_shared<SeenBox>();
        bool dialogShown = false;
        WhenModalOpens<QMessageBox>([&, seen](QMessageBox* box) {
            seen->seen = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("&Yes"));
            // Esc and the close box answer neither Yes nor No.
            QVERIFY(box->escapeButton() && !box->escapeButton()->isVisible());
            if (how == "Yes") {
                WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
                    dialogShown = true;
                    dialog->reject();
                });
                QTest::keyClick(box, Qt::Key_Return); // the default button
            } else if (how == "No") {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("&No"))
                        QTest::mouseClick(button, Qt::LeftButton);
            } else if (how == "Esc") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->close();
            }
        });
        QTest::mouseClick(Button1(), Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Information"));
        QCOMPARE(seen->text, QStringLiteral("清除之前保存数据吗?"));
        QCOMPARE(seen->icon, QMessageBox::Information);
        QCOMPARE(dialogShown, how == "Yes");
        // Asked to save first and then cancelled, or the question closed
        // unanswered (not now): the whole clear is off.
        const bool kept = how != "No" && withScore;
        QCOMPARE(ListItems(), kept ? QStringList{"85"} : QStringList{});
        QCOMPARE(Results(), kept ? ResultsOf({"85"}) : ResultsOf({}));
        QCOMPARE(form_->record().lines.size(), 4u);
        // Cleared or not, the scores go on.
        QCOMPARE(form_->focusWidget(), Edit1());
    }

    void savingThroughTheDialogWritesTheRecordFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Commit(QStringLiteral("85"));
        Commit(QStringLiteral("90.5"));
        Edit2()->setText(QStringLiteral("一班"));

        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            QCOMPARE(dialog->nameFilters(), QStringList{"记录文件(*.txt)"});
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QTest::keyClicks(name, QStringLiteral("record")); // the suffix comes from the dialog
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        QCOMPARE(QString::fromStdString(form_->record().recordFileName), path);
        QVERIFY(form_->sheet().dataSaved);
        QCOMPARE(form_->focusWidget(), Edit1()); // the next score goes where the last went

        // The second save asks nothing and appends.
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.count("\r\n"), 4 + 2 * 22);
        QVERIFY(bytes.contains(QByteArray("\xb5\xa5\xce\xbb\xc3\xfb\xb3\xc6\xa3\xba\xd2\xbb\xb0\xe0"))); // 单位名称：一班
        QCOMPARE(Memo1()->toPlainText().split(u'\n').size(), 4 + 2 * 22);

        // A clock tick leaves the saved mark, so the clear right after a save
        // asks nothing and cannot write the block twice.
        form_->Timer1Timer();
        QVERIFY(form_->sheet().dataSaved);
        QTest::mouseClick(Button1(), Qt::LeftButton);
        QCOMPARE(ListBox1()->count(), 0);
        QCOMPARE(QFileInfo(path).size(), bytes.size());
    }

    // The first save of a first run offers a name, to be taken with Enter.
    void theFirstSaveSuggestsAName()
    {
        QTemporaryDir folder;
        Commit(QStringLiteral("85"));
        QString offered;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            offered = name->text();
            dialog->setDirectory(folder.path());
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QCOMPARE(offered, QStringLiteral("成绩记录.txt"));
        QCOMPARE(QString::fromStdString(form_->record().recordFileName), folder.filePath(QStringLiteral("成绩记录.txt")));
        QVERIFY(form_->sheet().dataSaved);
    }

    // At the first save a typed name that matches an existing file brings
    // up the dialog's name completion; once the dialog has closed none of
    // it may stay over the form, or the next digit typed would go to it.
    void theSaveDialogLeavesNothingBehind()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        {
            QFile existing(path);
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        Commit(QStringLiteral("70"));
        // Cancelled, the dialog leaves the focus where the scores go.
        WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QCOMPARE(form_->focusWidget(), Edit1());
        bool completed = false;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QApplication::setActiveWindow(dialog); // as the window manager does
            name->setFocus();
            // The folder is read in the background; the completion shows
            // once it is, at the next key.
            QTest::keyClicks(name, QStringLiteral("rec"));
            const bool read = QTest::qWaitFor([&] { return name->completer()->completionCount() > 0; }, 5000);
            QVERIFY(read);
            for (const QChar c : QStringLiteral("ord.txt")) {
                QWidget* popup = QApplication::activePopupWidget();
                completed = completed || popup;
                QTest::keyClick(popup ? popup : name, c.toLatin1());
            }
            QWidget* popup = QApplication::activePopupWidget();
            completed = completed || popup;
            QTest::keyClick(popup ? popup : name, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(completed);
        QCOMPARE(QString::fromStdString(form_->record().recordFileName), path);
        QTest::qWait(200); // a completion the folder's reading would bring back late
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(form_->focusWidget(), Edit1());
        TypeBlind(QStringLiteral("85"));
        TypeBlind(QStringLiteral("77"));
        QCOMPARE(ListItems(), (QStringList{"70", "85", "77"}));
    }

    void aFailingSaveShowsTheErrorAndAsksAgainNextTime()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        Commit(QStringLiteral("85"));

        // A file-size limit makes the write fail part-way, as a full disk does.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 100;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        std::shared_ptr<SeenBox> seen;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            seen = PressInNextBox(QString()); // the error box opens once the dialog is gone
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(name, QStringLiteral("record.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(seen && seen->seen);
        QCOMPARE(seen->text, QStringLiteral("Stream write error.\n这次的成绩已留在记录中，下次保存时写入记录文件。"));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!form_->sheet().dataSaved);
        QCOMPARE(form_->record().lines.size(), 4u + 22u);
        QCOMPARE(Memo1()->toPlainText().split(u'\n').size(), 4 + 22);

        // The next save asks again, starting from the failed file, and writes
        // the stranded block with the new one of the changed list.
        Commit(QStringLiteral("90"));
        bool askedAgain = false;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            askedAgain = true;
            QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QCOMPARE(name->text(), QStringLiteral("record.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(askedAgain);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 4 + 2 * 22);
    }

    // A file that is no record file, chosen at the first save, would get
    // GBK blocks after its own text and be readable in no encoding: it is
    // asked about first, naming why.
    void aFileThatIsNoRecordFileIsAskedAbout_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("why"); // empty: nothing asked
        QTest::addColumn<QString>("answer");
        const std::vector<std::string> header = RecordHeader();
        std::vector<std::string> record = header;
        const ReportBlock block = MakeReportBlock({}, "一班", "2010-7-5 8:03:09");
        record.insert(record.end(), block.begin(), block.end());
        const QByteArray recordFile = QByteArray::fromStdString(RecordFileBytes(record));
        const QByteArray utf8 = QStringLiteral("姓名\t成绩\n张三\t85\n").toUtf8();
        const QByteArray notes = QByteArray::fromStdString(EncodeGbk("初二(3)班 期中\r\n"));
        const QString utf8Why = QStringLiteral("它是 UTF-8 编码的文本，记录文件是 GBK 编码");
        const QString endWhy = QStringLiteral("它不以成绩记录块结尾");
        QTest::newRow("a record file") << recordFile << "" << "";
        QTest::newRow("an empty file") << QByteArray() << "" << "";
        QTest::newRow("UTF-8 text, 否") << utf8 << utf8Why << "否";
        QTest::newRow("UTF-8 text, 是") << utf8 << utf8Why << "是";
        QTest::newRow("GBK text without a block, 否") << notes << endWhy << "否";
        QTest::newRow("a record file cut short, 是") << recordFile.left(recordFile.size() - 2) << endWhy << "是";
    }

    void aFileThatIsNoRecordFileIsAskedAbout()
    {
        QFETCH(QByteArray, held);
        QFETCH(QString, why);
        QFETCH(QString, answer);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        {
            QFile existing(path);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write(held);
        }
        Commit(QStringLiteral("85"));
        std::shared_ptr<SeenBox> seen = why.isEmpty() ? std::make_shared<SeenBox>() : PressInNextBox(answer);
        SaveTo(folder.path(), QStringLiteral("record.txt"));
        QCOMPARE(seen->seen, !why.isEmpty());
        if (seen->seen)
            QCOMPARE(seen->text, QStringLiteral("“%1”不是成绩记录文件：%2。仍然把成绩追加到它的末尾吗？").arg(path, why));
        const bool appended = answer != QStringLiteral("否");
        QCOMPARE(form_->sheet().dataSaved, appended);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        QVERIFY(after.startsWith(held));
        QCOMPARE(after.count("\r\n") - held.count("\r\n"), appended ? 4 + 22 : 0);
        QCOMPARE(form_->focusWidget(), Edit1());
    }

    // A unit name with characters GBK cannot hold would be saved with "?"
    // for them: the field is marked and the status bar names them as they
    // are typed, and a save asks before writing them.
    void aUnitNameGbkCannotHoldIsMarkedAndAskedAbout_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("lacking"); // empty: GBK holds it all
        QTest::addColumn<QString>("recorded");
        QTest::newRow("a rare character and a tick") << "初二𠮷班✓" << "𠮷✓" << "初二?班?";
        QTest::newRow("twice the same") << "✓一班✓" << "✓" << "?一班?";
        QTest::newRow("all in GBK") << "初二(3)班·甲" << "" << "初二(3)班·甲";
    }

    void aUnitNameGbkCannotHoldIsMarkedAndAskedAbout()
    {
        QFETCH(QString, unit);
        QFETCH(QString, lacking);
        QFETCH(QString, recorded);
        const QColor plain = Edit2()->palette().color(QPalette::Base);
        QInputMethodEvent typed;
        typed.setCommitString(unit); // as an input method types it
        QCoreApplication::sendEvent(Edit2(), &typed);
        QCOMPARE(Edit2()->text(), unit);
        const QString said = QStringLiteral("单位名称中的“%1”无法写入 GBK 记录文件，保存时将写成“?”").arg(lacking);
        QCOMPARE(Edit2()->palette().color(QPalette::Base) != plain, !lacking.isEmpty());
        if (!lacking.isEmpty())
            QCOMPARE(StatusPanel(1)->text(), said);
        Commit(QStringLiteral("85"));

        QTemporaryDir folder;
        std::shared_ptr<SeenBox> seen;
        if (!lacking.isEmpty()) {
            seen = PressInNextBox(QStringLiteral("否"));
            QTest::mouseClick(Button3(), Qt::LeftButton);
            QVERIFY(seen->seen);
            QCOMPARE(seen->text,
                     QStringLiteral("单位名称中的“%1”无法写入 GBK 记录文件，将写成“?”，仍然保存吗？").arg(lacking));
            QCOMPARE(form_->record().lines.size(), 4u);
            QCOMPARE(form_->focusWidget(), Edit2());
            seen = PressInNextBox(QStringLiteral("是"));
        }
        SaveTo(folder.path(), QStringLiteral("record.txt"));
        QVERIFY(!seen || seen->seen);
        QFile file(folder.filePath(QStringLiteral("record.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(QByteArray::fromStdString(EncodeGbk("单位名称：" + recorded.toStdString() + "\r\n"))));

        // A name GBK holds takes the mark away.
        Edit2()->setText(QStringLiteral("一班"));
        QCOMPARE(Edit2()->palette().color(QPalette::Base), plain);
    }

    // A save that failed leaves its block in the record for the next save.
    // When nothing it was made from has changed since, the next save writes
    // that block alone: two failed tries and a good one are one save.
    void aFailedSaveIsRecordedOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("blocks");
        QTest::newRow("nothing changed") << "" << 1;
        QTest::newRow("a score added") << "score" << 2;
        QTest::newRow("the unit renamed") << "unit" << 2;
        QTest::newRow("the full mark changed") << "full mark" << 2;
    }

    void aFailedSaveIsRecordedOnce()
    {
        QFETCH(QString, change);
        QFETCH(int, blocks);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        Edit2()->setText(QStringLiteral("一班"));
        Commit(QStringLiteral("85"));
        // Twice, a file-size limit makes the write fail part-way, as a full
        // disk does.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 100;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<SeenBox> seen;
            WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
                seen = PressInNextBox(QString());
                dialog->setDirectory(folder.path());
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(QStringLiteral("record.txt"));
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::mouseClick(Button3(), Qt::LeftButton);
            QVERIFY(seen && seen->seen);
            QVERIFY(seen->text.endsWith(QStringLiteral("这次的成绩已留在记录中，下次保存时写入记录文件。")));
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(form_->record().lines.size(), 4u + 22u);

        if (change == QStringLiteral("score"))
            Commit(QStringLiteral("90"));
        else if (change == QStringLiteral("unit"))
            Edit2()->setText(QStringLiteral("二班"));
        else if (change == QStringLiteral("full mark"))
            form_->SetFullMark(120);
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(form_->sheet().dataSaved);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 4 + blocks * 22);
        QCOMPARE(form_->record().lines.size(), 4u + static_cast<std::size_t>(blocks) * 22u);
    }

    // A lower full mark than scores in the list is asked about first, as a
    // typed score above the full mark is.
    void aLowerFullMarkIsAskedAbout_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("answer"); // empty: nothing asked
        QTest::addColumn<int>("becomes");
        QTest::newRow("75, 否") << 75 << "否" << 100;
        QTest::newRow("75, 是") << 75 << "是" << 75;
        QTest::newRow("above every score") << 95 << "" << 95;
        QTest::newRow("higher") << 150 << "" << 150;
    }

    void aLowerFullMarkIsAskedAbout()
    {
        QFETCH(int, mark);
        QFETCH(QString, answer);
        QFETCH(int, becomes);
        for (const char* score : {"80", "90", "60", "76.5"})
            Commit(QString::fromLatin1(score));
        std::shared_ptr<SeenBox> seen = answer.isEmpty() ? std::make_shared<SeenBox>() : PressInNextBox(answer);
        form_->SetFullMark(mark);
        QCOMPARE(seen->seen, !answer.isEmpty());
        if (seen->seen)
            QCOMPARE(seen->text, QStringLiteral("列表中有 3 个成绩超过满分 75，仍然改为 75 吗？"));
        ShowsTheFullMark(becomes);
        QCOMPARE(Results(), ResultsOf({"80", "90", "60", "76.5"}, becomes));
    }

    void theStatusClock_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Monday") << 2010 << 7 << 5 << 8 << 3 << ":" << "2010-07-05  星期一  08:03";
        QTest::newRow("Saturday") << 2010 << 12 << 25 << 23 << 59 << ":" << "2010-12-25  星期六  23:59";
        QTest::newRow("Sunday") << 2026 << 12 << 13 << 0 << 0 << ":" << "2026-12-13  星期日  00:00";
        QTest::newRow("other separator") << 2026 << 12 << 15 << 14 << 7 << "." << "2026-12-15  星期二  14.07";
    }

    void theStatusClock()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        const LocalTime now{year, month, day, hour, minute, 59, 900};
        RegionalSettings settings = ChinesePrcSettings();
        settings.timeSeparator = separator.toStdString();
        TForm1 form([now] { return now; }, [settings] { return settings; });
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), QString()); // set when the window is about to show
        form.show();
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), expected);
    }

    void theClockTicksEveryTenSeconds()
    {
        QCOMPARE(Timer1()->interval(), 10000);
        QCOMPARE(StatusPanel(0)->text(), QStringLiteral("2010-07-05  星期一  08:03"));
    }

    void pastingScores_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("note"); // what the status bar says was passed over
        const QStringList none{"60"};
        QTest::newRow("column") << "85\n90.5\n77\n" << QStringList{"60", "85", "90.5", "77"} << "" << "" << "";
        QTest::newRow("column, CR LF") << "85\r\n90.5\r\n" << QStringList{"60", "85", "90.5"} << "" << "" << "";
        QTest::newRow("row") << "85\t90.5\t77" << QStringList{"60", "85", "90.5", "77"} << "" << "" << "";
        QTest::newRow("block with blanks") << "85\t\r\n\t70\r\n\r\n 90 \t59.5\r\n"
                                           << QStringList{"60", "85", "70", "90", "59.5"} << "" << "" << "";
        QTest::newRow("one bad cell") << "85\n90\nabc\n" << none << ""
                                      << "第 3 行：'abc' is not a valid floating point value." << "";
        // One cell: into the entry box whole, or refused; never cut down.
        QTest::newRow("single score") << "85\r\n" << none << "85" << "" << "";
        QTest::newRow("single cell, a letter inside") << "8a5.5\n" << none << ""
                                                      << "'8a5.5' is not a valid floating point value." << "";
        QTest::newRow("minus sign") << "-5" << none << "-5" << "" << "";
        QTest::newRow("exponent") << "1e2" << none << "1e2" << "" << "";
        QTest::newRow("full-width digits") << "８５" << none << "85" << "" << "";
        QTest::newRow("a word") << "数学" << none << "" << "'数学' is not a valid floating point value." << "";
        // Scores on one line.
        QTest::newRow("spaces") << "85 90 77" << QStringList{"60", "85", "90", "77"} << "" << "" << "";
        QTest::newRow("Chinese commas") << "85，90，77" << QStringList{"60", "85", "90", "77"} << "" << "" << "";
        QTest::newRow("commas and blanks") << "85, 90, 77" << QStringList{"60", "85", "90", "77"} << "" << "" << "";
        QTest::newRow("a comma between two") << "85,5" << QStringList{"60", "85", "5"} << "" << "" << "";
        // As copied from a spreadsheet.
        QTest::newRow("column with its header") << "数学\n85\n90\n" << QStringList{"60", "85", "90"} << "" << ""
                                                << "已跳过标题行 数学";
        QTest::newRow("names and scores") << "姓名\t数学\r\n张三\t85\r\n李四\t９０\r\n"
                                          << QStringList{"60", "85", "90"} << "" << "" << "已跳过标题行 数学";
        // A real sheet: its student numbers are no scores, its absent
        // students are passed over and counted.
        QTest::newRow("student numbers and absent marks")
            << "学号\t姓名\t数学\r\n2023001\t张三\t85\r\n2023002\t李四\t缺考\r\n2023003\t王五\t90\r\n"
               "2023004\t赵六\t缺考\r\n"
            << QStringList{"60", "85", "90"} << "" << "" << "已跳过标题行 数学；已跳过 2 个缺考";
        QTest::newRow("an absent mark in a column") << "85\n免考\n90\n" << QStringList{"60", "85", "90"} << "" << ""
                                                    << "已跳过 1 个缺考";
        QTest::newRow("three subjects") << "姓名\t语文\t数学\t英语\n张三\t85\t90\t77\n" << none << ""
                                        << "粘贴的内容有 3 列成绩：语文、数学、英语；请只复制一列." << "";
    }

    void pastingScores()
    {
        QFETCH(QString, pasted);
        QFETCH(QStringList, items);
        QFETCH(QString, entry);
        QFETCH(QString, error);
        QFETCH(QString, note);
        Commit(QStringLiteral("60"));
        std::shared_ptr<SeenBox> seen = error.isEmpty() ? std::make_shared<SeenBox>() : PressInNextBox(QString());
        Paste(pasted);
        QCOMPARE(StatusPanel(1)->text(), note.isEmpty() ? QString::fromUtf8(tallimer::build::kRightsText) : note);
        QCOMPARE(seen->seen, !error.isEmpty());
        if (seen->seen)
            QCOMPARE(seen->text, error);
        QCOMPARE(ListItems(), items);
        std::vector<std::string> model;
        for (const QString& item : items)
            model.push_back(item.toStdString());
        QCOMPARE(Results(), ResultsOf(model));
        QCOMPARE(Edit1()->text(), entry);
        QCOMPARE(QApplication::clipboard()->text(), pasted); // a failed paste loses nothing
    }

    void theListFollowsTheEntryAndTakesKeys()
    {
        QString column;
        for (int i = 0; i < 300; ++i)
            column += QString::number(i % 101) + u'\n';
        Paste(column);
        Commit(QStringLiteral("99"));
        QListWidget* list = ListBox1();
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1))));

        // Delete on a selected item deletes it, as a double click does.
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 300);
        QCOMPARE(list->item(1)->text(), QStringLiteral("2"));
        QCOMPARE(form_->sheet().items.size(), 300u);

        // Enter on a focused button presses it: 撤销最近 brings the
        // deleted score back to its place.
        Button2()->setFocus();
        QTest::keyClick(Button2(), Qt::Key_Return);
        QCOMPARE(list->count(), 301);
        QCOMPARE(list->item(1)->text(), QStringLiteral("1"));
        QCOMPARE(form_->focusWidget(), Edit1());
    }

    // A stray Tab, then a score and Enter typed without looking: the
    // digits go to the entry box and take the focus with them, so the
    // Enter commits the score instead of pressing the button (right after
    // a save, 清除数据 would clear without a question).
    void aScoreTypedAfterAStrayTabReachesTheList_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("savedFirst");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entered");
        for (const char* control : {"Button1", "Button2", "Button3", "ListBox1", "FullMarkField"})
            QTest::newRow(control) << control << false << "85" << "85";
        QTest::newRow("Button1 right after a save") << "Button1" << true << "85" << "85";
        QTest::newRow("decimal mark first") << "Button2" << false << ".5" << ".5";
        QTest::newRow("a minus sign takes the focus, then is dropped") << "Button2" << false << "-7" << "7";
    }

    void aScoreTypedAfterAStrayTabReachesTheList()
    {
        QFETCH(QString, focused);
        QFETCH(bool, savedFirst);
        QFETCH(QString, typed);
        QFETCH(QString, entered);
        QTemporaryDir folder;
        Commit(QStringLiteral("70"));
        if (savedFirst)
            SaveTo(folder.path(), QStringLiteral("record.txt"));
        Find<QWidget>(qPrintable(focused))->setFocus();
        TypeBlind(typed);
        QCOMPARE(ListItems(), (QStringList{"70", entered}));
        QCOMPARE(form_->focusWidget(), Edit1());
        QCOMPARE(Edit1()->text(), QString());
        // Enter on a button the focus reached with no digit after it
        // still presses it.
        Button2()->setFocus();
        QTest::keyClick(Button2(), Qt::Key_Return);
        QCOMPARE(ListItems(), QStringList{"70"});
    }

    // After a clear the next class's scores are typed straight on: the
    // first one goes into the list, not into the unit name. The old unit
    // name is asked about where its reuse would do harm, at the save of
    // another list; a unit name that is only a number is asked about too.
    void aClearLeavesTheFocusForTheNextScores()
    {
        QTemporaryDir folder;
        Edit2()->setText(QStringLiteral("初二(3)班"));
        Commit(QStringLiteral("85"));
        SaveTo(folder.path(), QStringLiteral("record.txt")); // the first list: nothing asked
        QCOMPARE(form_->record().lines.size(), 4u + 22u);
        QTest::mouseClick(Button1(), Qt::LeftButton); // saved: nothing asked
        QCOMPARE(ListBox1()->count(), 0);
        QCOMPARE(form_->focusWidget(), Edit1());
        TypeBlind(QStringLiteral("78"));
        QCOMPARE(ListItems(), QStringList{"78"});
        QCOMPARE(Edit2()->text(), QStringLiteral("初二(3)班"));

        // Saved for the first list, the name is asked about for this one;
        // 否 leaves it selected to be typed over.
        auto seen = PressInNextBox(QStringLiteral("否"));
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("单位名称仍是“初二(3)班”，已用于上一份成绩，仍然保存吗？"));
        QCOMPARE(form_->record().lines.size(), 4u + 22u);
        QVERIFY(!form_->sheet().dataSaved);
        QCOMPARE(form_->focusWidget(), Edit2());
        QCOMPARE(Edit2()->selectedText(), QStringLiteral("初二(3)班"));
        QTest::keyClicks(Edit2(), QStringLiteral("Class 4"));
        QTest::keyClick(Edit2(), Qt::Key_Return);
        QCOMPARE(form_->focusWidget(), Edit1());
        QTest::mouseClick(Button3(), Qt::LeftButton); // a new name: nothing asked
        QCOMPARE(form_->record().lines.size(), 4u + 2u * 22u);
        // The same list saved again under its name: nothing asked.
        Commit(QStringLiteral("90"));
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QCOMPARE(form_->record().lines.size(), 4u + 3u * 22u);

        // A name that is only a number is most often a score typed into it.
        Edit2()->setText(QStringLiteral("78"));
        seen = PressInNextBox(QStringLiteral("否"));
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("单位名称“78”只是一个数字，它是单位名称吗？仍然保存吗？"));
        QCOMPARE(form_->record().lines.size(), 4u + 3u * 22u);
        QCOMPARE(Edit2()->selectedText(), QStringLiteral("78"));
        seen = PressInNextBox(QStringLiteral("是"));
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(form_->record().lines.size(), 4u + 4u * 22u);
    }

    // Of the doubts about a unit name, the first that applies is asked:
    // characters GBK lacks, then a name saved for another list, then a
    // name that is only a number, in the decimal mark of the desktop or in
    // full-width characters.
    void theUnitNameQuestionAsksTheFirstDoubt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lacking");
        QTest::addColumn<bool>("savedForAnotherList");
        QTest::addColumn<char>("decimalMark");
        QTest::addColumn<QString>("question");
        QTest::newRow("GBK before saved") << "✓78" << "✓" << true << '.'
                                          << "单位名称中的“✓”无法写入 GBK 记录文件，将写成“?”，仍然保存吗？";
        QTest::newRow("saved before a number") << "78" << "" << true << '.'
                                               << "单位名称仍是“78”，已用于上一份成绩，仍然保存吗？";
        QTest::newRow("the decimal comma") << "78,5" << "" << false << ','
                                           << "单位名称“78,5”只是一个数字，它是单位名称吗？仍然保存吗？";
        QTest::newRow("a comma, not the mark") << "78,5" << "" << false << '.' << "";
        QTest::newRow("full-width") << "７８．５" << "" << false << ','
                                    << "单位名称“７８．５”只是一个数字，它是单位名称吗？仍然保存吗？";
        QTest::newRow("a name") << "初二(3)班" << "" << false << '.' << "";
    }

    void theUnitNameQuestionAsksTheFirstDoubt()
    {
        QFETCH(QString, name);
        QFETCH(QString, lacking);
        QFETCH(bool, savedForAnotherList);
        QFETCH(char, decimalMark);
        QFETCH(QString, question);
        QCOMPARE(QuestionBoxes::UnitNameQuestion(name, lacking, savedForAnotherList, decimalMark), question);
    }

    // The filter drops printable characters only: the editing shortcuts
    // reach the entry box.
    void editingShortcutsWorkInTheEntryBox()
    {
        Type(QStringLiteral("123"));
        QTest::keyClick(Edit1(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Edit1()->selectedText(), QStringLiteral("123"));
        Type(QStringLiteral("4"));
        QCOMPARE(Edit1()->text(), QStringLiteral("4"));
        QTest::keyClick(Edit1(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Edit1()->text(), QStringLiteral("123"));
        QTest::keyClick(Edit1(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123"));
        QTest::keyClick(Edit1(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(Edit1()->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123"));
        // Letters with Shift, Escape: still nothing typed.
        QTest::keyClick(Edit1(), Qt::Key_A, Qt::ShiftModifier);
        QTest::keyClick(Edit1(), Qt::Key_Escape);
        QCOMPARE(Edit1()->text(), QString());
        QCOMPARE(ListBox1()->count(), 0);
    }

    // What a Chinese input method commits in Chinese punctuation mode:
    // full-width digits, "．", "。" as the decimal mark and "－" count as
    // their ASCII forms, whether they come as key events, as an input
    // method's commit, or pasted; what the entry filter drops stays
    // dropped.
    void chineseInputIsReadAsTyped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        for (const char* how : {"keys", "input method", "paste"}) {
            const QString name = QString::fromLatin1(how);
            QTest::newRow(qPrintable(name + ": 87。5")) << name << false << "８７。５" << "87.5";
            QTest::newRow(qPrintable(name + ": 9。5")) << name << false << "９。５" << "9.5";
            QTest::newRow(qPrintable(name + ": ．5")) << name << false << "．５" << ".5";
            QTest::newRow(qPrintable(name + ": 87。5, comma mark")) << name << true << "８７。５" << "87,5";
        }
        QTest::newRow("keys: － and letters dropped") << "keys" << false << "－８Ａ５" << "85";
        QTest::newRow("input method: － and letters dropped") << "input method" << false << "－８Ａ５" << "85";
    }

    void chineseInputIsReadAsTyped()
    {
        QFETCH(QString, how);
        QFETCH(bool, comma);
        QFETCH(QString, text);
        QFETCH(QString, entry);
        if (comma)
            NewForm(CommaSettings);
        if (how == QStringLiteral("keys")) {
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, Edit1(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        } else if (how == QStringLiteral("input method")) {
            QInputMethodEvent composing(text, {});
            QCoreApplication::sendEvent(Edit1(), &composing);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(Edit1(), &commit);
        } else {
            Paste(text);
        }
        QCOMPARE(Edit1()->text(), entry);
        Enter(); // 9.5 is no score above the full mark: nothing is asked
        QCOMPARE(ListItems(), QStringList{entry});
    }

    // Every way of pasting reads the paste by the same rules.
    void everyPasteFollowsTheSameRules()
    {
        QApplication::clipboard()->setText(QStringLiteral("85 90"));
        QTest::keyClick(Edit1(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(ListItems(), (QStringList{"85", "90"}));

        // The context menu's paste, with a single cell that is no score.
        QApplication::clipboard()->setText(QStringLiteral("-5x"));
        std::shared_ptr<SeenBox> refused = PressInNextBox(QString());
        bool pasteOffered = false;
        QTimer::singleShot(50, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QStringLiteral("&Paste"))) {
                    pasteOffered = true;
                    menu->close();
                    action->trigger();
                }
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), Edit1()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(Edit1(), &menuEvent);
        QVERIFY(pasteOffered);
        QTRY_VERIFY(refused->seen);
        QCOMPARE(refused->text, QStringLiteral("'-5x' is not a valid floating point value."));
        QCOMPARE(Edit1()->text(), QString());

        // Text dropped on the entry box.
        QMimeData dropped;
        dropped.setText(QStringLiteral("数学\n７７\n"));
        // Qt delivers the drop only where the drag was let in.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit1(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit1(), &drop);
        QCOMPARE(ListItems(), (QStringList{"85", "90", "77"}));
        QCOMPARE(StatusPanel(1)->text(), QStringLiteral("已跳过标题行 数学"));
    }

    // Tab into the list makes its first item current without selecting
    // it; Delete deletes the current item all the same.
    void deleteTakesTheCurrentItem()
    {
        for (const char* score : {"60", "70", "80"})
            Commit(QString::fromLatin1(score));
        Edit2()->setFocus();
        QTest::keyClick(Edit2(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ListBox1());
        QCOMPARE(ListBox1()->currentRow(), 0);
        QTest::keyClick(ListBox1(), Qt::Key_Delete);
        QCOMPARE(ListItems(), (QStringList{"70", "80"}));
        QCOMPARE(Results(), ResultsOf({"70", "80"}));
    }

    // A screen reader reads each result's caption with its figure, and the
    // status bar's fields with their texts.
    void screenReadersHearTheFigures()
    {
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(ckrs()), QStringLiteral("参考人数"));
        Commit(QStringLiteral("85"));
        Commit(QStringLiteral("90"));
        QCOMPARE(name(ckrs()), QStringLiteral("参考人数 2"));
        QCOMPARE(name(pjf()), QStringLiteral("平均分 87.5"));
        QCOMPARE(name(Find<QLabel>("Labelb")), QStringLiteral("90-100分人数 1"));
        QCOMPARE(name(StatusPanel(0)), QStringLiteral("日期和时间 2010-07-05  星期一  08:03"));
        QCOMPARE(name(StatusPanel(2)), QStringLiteral("联系邮箱 E-mail:") + QString::fromUtf8(tallimer::build::kMakerEmail));
        QTemporaryDir folder;
        SaveTo(folder.path(), QStringLiteral("record.txt"));
        QCOMPARE(name(StatusPanel(1)), QStringLiteral("版权信息和保存结果 已保存到 record.txt"));
        QTest::mouseClick(Button1(), Qt::LeftButton); // saved: nothing asked
        QCOMPARE(name(ckrs()), QStringLiteral("参考人数"));
        QCOMPARE(name(pjf()), QStringLiteral("平均分"));
    }

    // A screen smaller than the form (a scaled desktop): the window takes
    // the screen's available size and the form scrolls, so that Tab
    // reaches every control and shows it; the status bar stays at the foot.
    void aSmallScreenScrollsTheForm_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1366x768 at 100 %") << QSize(1366, 728) << QSize(2, 30) << false;
        QTest::newRow("1024x768 at 100 %") << QSize(1024, 768) << QSize(0, 0) << false;
        QTest::newRow("1366x768 at 150 %") << QSize(910, 485) << QSize(2, 30) << true;
        QTest::newRow("1366x768 at 150 %, no frame") << QSize(910, 512) << QSize(0, 0) << true;
        QTest::newRow("1366x768 at 200 %") << QSize(683, 364) << QSize(2, 30) << true;
    }

    void aSmallScreenScrollsTheForm()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, frame);
        QFETCH(bool, scrolls);
        form_->FitScreenArea(QRect(QPoint(0, 0), available), frame);
        QCOMPARE(form_->scrolls(), scrolls);
        if (!scrolls) {
            QCOMPARE(form_->size(), QSize(792, 566));
            QCOMPARE(Edit1()->mapTo(form_.get(), QPoint(0, 0)), QPoint(640, 496));
        }
        QVERIFY(form_->width() + frame.width() <= available.width());
        QVERIFY(form_->height() + frame.height() <= available.height());
        QCOMPARE(StatusBar1()->geometry().bottom(), form_->height() - 1);
        QCOMPARE(StatusBar1()->y() + StatusBar1()->height(), form_->height());

        const QRect shown = scrolls ? Find<QWidget>("FormScrollArea")->findChild<QWidget*>(
                                                                          QStringLiteral("qt_scrollarea_viewport"))
                                          ->geometry()
                                    : form_->rect();
        QCOMPARE(QApplication::focusWidget(), Edit1());
        for (int i = 0; i < 7; ++i) {
            QWidget* control = QApplication::focusWidget();
            const QRect at(control->mapTo(form_.get(), QPoint(0, 0)), control->size());
            if (at.height() <= shown.height() && at.width() <= shown.width())
                QVERIFY2(shown.contains(at), qPrintable(control->objectName()));
            else
                QVERIFY2(shown.intersects(at), qPrintable(control->objectName()));
            QTest::keyClick(control, Qt::Key_Tab);
        }
        // The entry box works as ever.
        Commit(QStringLiteral("85"));
        QCOMPARE(ListItems(), QStringList{"85"});
    }

    // While scores are typed on a screen too small for the form, the entry
    // box, all the figures and the list's first rows are in view together,
    // and no text is cut; the form goes back to its own layout when the
    // screen has room again.
    void whileTypingTheFiguresStayInView_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("1366x768 at 125 %") << QSize(1093, 614) << QSize(2, 30);
        QTest::newRow("1366x768 at 150 %, no panel") << QSize(911, 512) << QSize(2, 30);
        QTest::newRow("1280x800 at 150 %, a panel") << QSize(853, 506) << QSize(2, 30);
        QTest::newRow("1920x1080 at 200 %") << QSize(960, 540) << QSize(2, 30);
    }

    void whileTypingTheFiguresStayInView()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, frame);
        form_->FitScreenArea(QRect(QPoint(0, 0), available), frame);
        for (const char* score : {"85", "90", "77"})
            Commit(QString::fromLatin1(score));
        QStringList hidden = HiddenWhileTyping(*form_);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral(", "))));
        // After a look at the notes, the next score brings the view back.
        if (auto* bar = form_->findChild<QScrollBar*>(); bar && form_->scrolls())
            bar->setValue(bar->maximum());
        QTest::keyClick(Edit1(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_8);
        QCOMPARE(QApplication::focusWidget(), Edit1());
        hidden = HiddenWhileTyping(*form_);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral(", "))));
        QCOMPARE(ListItems(), (QStringList{"85", "90", "77"}));

        form_->FitScreenArea(QRect(0, 0, 1920, 1080), QSize(2, 30));
        QCOMPARE(Edit1()->pos(), QPoint(640, 496));
        QCOMPARE(Button1()->pos(), QPoint(504, 456));
        QCOMPARE(Find<QWidget>("Panel1")->pos(), QPoint(504, 104));
    }

    // A command that gives the entry box the focus while another window is
    // active, when no focus change is announced, scrolls the entry and the
    // figures into view all the same.
    void theEntryComesIntoViewInAnInactiveWindow()
    {
        form_->FitScreenArea(QRect(0, 0, 911, 512), QSize(2, 30));
        for (const char* score : {"85", "90", "77"})
            Commit(QString::fromLatin1(score));
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        QScrollBar* bar = Find<QScrollArea>("FormScrollArea")->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(!HiddenWhileTyping(*form_).isEmpty());
        Button2()->click(); // takes back the 77, and gives the entry box the focus
        QCOMPARE(ListItems(), (QStringList{"85", "90"}));
        const QStringList hidden = HiddenWhileTyping(*form_);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral(", "))));
    }

    // The real window at Qt's scale factors on screens of real sizes, each
    // in a process of its own (the scale is fixed when Qt starts).
    void scaledScreensShowEverythingWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        QTest::newRow("1920x1080 at 150 %") << QSize(1920, 1080) << "1.5";
        QTest::newRow("1920x1080 at 200 %") << QSize(1920, 1080) << "2";
        QTest::newRow("1366x768 at 150 %") << QSize(1366, 768) << "1.5";
    }

    void scaledScreensShowEverythingWhole()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QTemporaryDir folder;
        QFile config(folder.filePath(QStringLiteral("screens.json")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                         .arg(screen.width())
                         .arg(screen.height())
                         .toUtf8());
        config.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--screen-child"), QStringLiteral("-platform"),
                     QStringLiteral("offscreen:configfile=") + config.fileName()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), QStringLiteral("ready\n"));
        QCOMPARE(child.exitCode(), 0);
    }

    void takeBackRightAfterAClearUndoesIt()
    {
        Commit(QStringLiteral("60"));
        Commit(QStringLiteral("70"));
        PressInNextBox(QStringLiteral("&No"));
        QTest::mouseClick(Button1(), Qt::LeftButton);
        QCOMPARE(ListBox1()->count(), 0);
        QTest::mouseClick(Button2(), Qt::LeftButton);
        QCOMPARE(ListItems(), (QStringList{"60", "70"}));
        QCOMPARE(Results(), ResultsOf({"60", "70"}));
        QTest::mouseClick(Button2(), Qt::LeftButton);
        QCOMPARE(ListItems(), QStringList{"60"});
    }

    // 撤销最近 (and Ctrl+Z outside the entry box) takes back the last
    // change, whatever it was, and goes further back when repeated; the
    // status bar says what it took back.
    void undoTakesBackEveryChangeInTurn()
    {
        for (const char* score : {"60", "70", "80", "100"})
            Commit(QString::fromLatin1(score));
        const QStringList four{"60", "70", "80", "100"};
        QListWidget* list = ListBox1();
        const auto undo = [&](const QString& said, const QStringList& items) {
            QTest::mouseClick(Button2(), Qt::LeftButton);
            QCOMPARE(StatusPanel(1)->text(), QStringLiteral("已撤销：") + said);
            QCOMPARE(ListItems(), items);
            std::vector<std::string> model;
            for (const QString& item : items)
                model.push_back(item.toStdString());
            QCOMPARE(form_->sheet().items, model);
            QCOMPARE(Results(), ResultsOf(model, form_->sheet().fullMark));
            QCOMPARE(form_->focusWidget(), Edit1());
        };

        // A deletion, by double click and by Delete: the score returns to
        // its place.
        const QRect last = list->visualItemRect(list->item(3));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(ListItems(), (QStringList{"60", "70", "80"}));
        undo(QStringLiteral("删除 100"), four);
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(ListItems(), (QStringList{"60", "80", "100"}));
        undo(QStringLiteral("删除 70"), four);

        // A whole paste at once.
        QString column;
        for (int i = 1; i <= 40; ++i)
            column += QString::number(i) + u'\n';
        Paste(column);
        QCOMPARE(ListBox1()->count(), 44);
        undo(QStringLiteral("粘贴的 40 个成绩"), four);

        // A full-mark change, then a clear.
        form_->SetFullMark(120);
        undo(QStringLiteral("满分改为 120"), four);
        ShowsTheFullMark(100);
        PressInNextBox(QStringLiteral("&No"));
        QTest::mouseClick(Button1(), Qt::LeftButton);
        QCOMPARE(ListBox1()->count(), 0);
        undo(QStringLiteral("清除 4 个成绩"), four);

        // Further back: the typed scores, newest first, by Ctrl+Z outside
        // the entry box too.
        undo(QStringLiteral("录入 100"), QStringList{"60", "70", "80"});
        QApplication::setActiveWindow(form_.get()); // as the window manager does after the question
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ListItems(), (QStringList{"60", "70"}));
        // In the entry box Ctrl+Z undoes its typing alone.
        Type(QStringLiteral("5"));
        QTest::keyClick(Edit1(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Edit1()->text(), QString());
        QCOMPARE(ListItems(), (QStringList{"60", "70"}));
        undo(QStringLiteral("录入 70"), QStringList{"60"});
        undo(QStringLiteral("录入 60"), QStringList{});
        QTest::mouseClick(Button2(), Qt::LeftButton); // nothing left to take back
        QCOMPARE(ListBox1()->count(), 0);
    }

    void aSaveSaysWhereTheRecordWentAndIsRemembered()
    {
        QTemporaryDir folder;
        Commit(QStringLiteral("85"));
        SaveTo(folder.path(), QStringLiteral("record.txt"));
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        QCOMPARE(StatusPanel(1)->text(), QStringLiteral("已保存到 record.txt"));
        QVERIFY(Button3()->toolTip().contains(QDir::toNativeSeparators(path)));
        // A few seconds later the rights text is back.
        auto* timer = form_->findChild<QTimer*>(QStringLiteral("SavedToTimer"));
        QVERIFY(timer && timer->isActive());
        QVERIFY(timer->interval() >= 3000 && timer->interval() <= 10000);
        timer->start(1);
        QTRY_COMPARE(StatusPanel(1)->text(), QString::fromUtf8(tallimer::build::kRightsText));

        // The next run's dialog opens on the same file.
        NewForm();
        Commit(QStringLiteral("90"));
        bool offered = false;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            offered = dialog->directory().absolutePath() == QDir(folder.path()).absolutePath() &&
                      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text() == "record.txt";
            dialog->reject();
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QVERIFY(offered);
    }

    void aFailedSaveTakesBackTheSavedToMessage()
    {
        QTemporaryDir folder;
        Commit(QStringLiteral("85"));
        SaveTo(folder.path(), QStringLiteral("record.txt"));
        QCOMPARE(StatusPanel(1)->text(), QStringLiteral("已保存到 record.txt"));

        // The next save goes to the same file, which may not grow.
        Commit(QStringLiteral("90"));
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = static_cast<rlim_t>(QFileInfo(folder.filePath(QStringLiteral("record.txt"))).size());
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        std::shared_ptr<SeenBox> seen = PressInNextBox(QString());
        QTest::mouseClick(Button3(), Qt::LeftButton);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(seen->seen);
        QCOMPARE(StatusPanel(1)->text(), QString::fromUtf8(tallimer::build::kRightsText));
    }

    // With the journal's disk full every change is refused; once there is
    // room again, the next change brings the journal level with the list,
    // and what is left behind is exactly the list the window held.
    void aFullJournalDiskNeverLeavesTheJournalOutOfStep()
    {
        const QString disk = journals_->filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (mount("tmpfs", qPrintable(disk), "tmpfs", 0, "size=64k") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + QString::fromUtf8(std::strerror(errno))));
        struct Unmount {
            QString where;
            ~Unmount() { umount2(qPrintable(where), MNT_DETACH); }
        } unmount{disk};
        const QString folder = disk + QStringLiteral("/journals");
        form_.reset();
        form_ = std::make_unique<TForm1>(FixedTime, PointSettings, folder);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        Timer1()->stop();
        Paste(QStringLiteral("85\n90.5\n77\n").repeated(60));
        {
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'x');
            while (filler.write(chunk) == chunk.size())
                ;
        }
        std::shared_ptr<SeenBox> refused = PressInNextBox(QString());
        Paste(QStringLiteral("99.5\n").repeated(3000));
        QVERIFY(refused->seen);
        refused = PressInNextBox(QString());
        Commit(QStringLiteral("61"));
        QVERIFY(refused->seen);
        QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
        Commit(QStringLiteral("62"));
        Commit(QStringLiteral("63"));
        const QStringList held = ListItems();
        QCOMPARE(held.size(), 180 + 3000 + 3);
        form_.reset(); // unsaved: the journal stays

        std::optional<Journal::Orphan> orphan = Journal::FindOrphan(folder.toStdString());
        QVERIFY(orphan);
        QStringList kept;
        for (const std::string& item : orphan->sheet().items)
            kept << QString::fromStdString(item);
        QCOMPARE(kept, held);
    }

    void aJournalThisVersionCannotReadIsKeptAsideAndSaidOnce()
    {
        QFile planted(journals_->filePath(QStringLiteral("journal-1-1.log")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("tallimer journal 2\n+ 85\n");
        planted.close();
        NewForm();
        std::shared_ptr<SeenBox> seen = PressInNextBox(QString());
        QVERIFY(!form_->OfferRestore());
        QVERIFY(seen->seen);
        QVERIFY(seen->text.contains(QStringLiteral("journal-1-1.log.unreadable")));
        QVERIFY(QFile::exists(journals_->filePath(QStringLiteral("journal-1-1.log.unreadable"))));
        NewForm();
        QVERIFY(!form_->OfferRestore()); // an unexpected box would fail the test
    }

    void theBandsAsBars()
    {
        auto* bars = form_->findChild<BandBars*>(QStringLiteral("BandBars"));
        QVERIFY(bars);
        QCOMPARE(bars->lengths(), (std::array<int, 6>{}));
        Paste(QStringLiteral("100\n95\n95\n85\n50\n"));
        const std::array<int, 6> lengths = bars->lengths();
        const int full = bars->width();
        QCOMPARE(lengths[0], qRound(full * 0.2));
        QCOMPARE(lengths[1], qRound(full * 0.4));
        QCOMPARE(lengths[3], 0);
        QCOMPARE(lengths[5], qRound(full * 0.2));
        // Beside the counts, inside the group.
        QVERIFY(bars->geometry().left() > Find<QLabel>("Labela")->geometry().right());
        QVERIFY(bars->geometry().right() < Find<QWidget>("GroupBox1")->width());
    }

    void everyControlSaysWhatItIsFor()
    {
        const QStringList operated{"Edit1", "Edit2", "Button1", "Button2", "Button3"};
        QStringList named = operated;
        named << "ListBox1" << "GroupBox1" << "Panel1" << "Label27";
        for (std::string_view result : kResultNames)
            named << QString::fromUtf8(result.data(), static_cast<qsizetype>(result.size()));
        for (const QString& name : named) {
            const QWidget* control = Find<QWidget>(qPrintable(name));
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(name));
            QVERIFY2(!operated.contains(name) || !control->toolTip().isEmpty(), qPrintable(name));
        }
        QCOMPARE(Find<QPushButton>("Button2")->accessibleName(), QStringLiteral("撤销最近"));
        QCOMPARE(Find<QLabel>("pingjuncha")->accessibleName(), QStringLiteral("标准差"));
    }

    void scoresOfAKilledWindowComeBack_data()
    {
        QTest::addColumn<QStringList>("steps"); // what the killed window did
        QTest::addColumn<QString>("answer");    // a button's text, "Esc" or "close"; empty: not asked
        QTest::addColumn<QStringList>("items"); // what it showed
        QTest::addColumn<QString>("question");
        const QStringList typed{"85", "90.5", "unit=一班"};
        const QStringList kept{"85", "90.5"};
        const QString unsaved = QStringLiteral("上次（12月15日 14:05，一班）有 2 个成绩未保存，是否恢复？");
        QTest::newRow("restored") << typed << "&Yes" << kept << unsaved;
        QTest::newRow("refused") << typed << "&No" << kept << unsaved;
        QTest::newRow("Esc: asked again") << typed << "Esc" << kept << unsaved;
        QTest::newRow("close box: asked again") << typed << "close" << kept << unsaved;
        QTest::newRow("saved before the kill") << (typed + QStringList{"save"}) << "" << kept << "";
        QTest::newRow("unit typed first") << QStringList{"unit=一班", "85", "90.5"} << "&Yes" << kept << unsaved;
        QTest::newRow("middle score deleted") << QStringList{"85", "70", "90.5", "delete=1", "unit=一班"} << "&Yes"
                                              << kept << unsaved;
        QTest::newRow("no unit") << QStringList{"85"} << "&Yes" << QStringList{"85"}
                                 << QStringLiteral("上次（12月15日 14:05）有 1 个成绩未保存，是否恢复？");
        QTest::newRow("changed after a save")
            << QStringList{"85", "unit=一班", "save", "90.5"} << "&Yes" << kept
            << QStringLiteral("上次（12月15日 14:05，一班）的 2 个成绩在保存后又有改动，尚未保存，是否恢复？");
    }

    void scoresOfAKilledWindowComeBack()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, answer);
        QFETCH(QStringList, items);
        QFETCH(QString, question);
        form_.reset(); // this test's window starts after the kill
        KillAWindowAfter(steps, QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30)));

        NewForm();
        const bool asked = !answer.isEmpty();
        std::shared_ptr<SeenBox> seen = asked ? AnswerNextBox(answer) : std::make_shared<SeenBox>();
        QCOMPARE(form_->OfferRestore(), asked);
        QCOMPARE(seen->seen, asked);
        QCOMPARE(seen->text, question);
        const bool restored = answer == "&Yes";
        const bool keptForLater = answer == "Esc" || answer == "close";
        QCOMPARE(ListItems(), restored ? items : QStringList{});
        QString unit;
        for (const QString& step : steps)
            if (step.startsWith(QStringLiteral("unit=")))
                unit = step.mid(5);
        QCOMPARE(Edit2()->text(), restored ? unit : QString());
        std::vector<std::string> model;
        for (const QString& item : items)
            model.push_back(item.toStdString());
        QCOMPARE(Results(), restored ? ResultsOf(model) : ResultsOf({}));
        // Nothing else is waiting: the status bar says nothing of others.
        QCOMPARE(StatusPanel(1)->text(), keptForLater ? QStringLiteral("另有 1 份未保存的成绩")
                                                      : QString::fromUtf8(tallimer::build::kRightsText));

        // The next start: restored scores are that window's own unsaved
        // scores now, and offered again; scores kept unanswered are
        // offered again as they were; refused ones are gone.
        NewForm();
        std::shared_ptr<SeenBox> again = PressInNextBox(QStringLiteral("&No"));
        QCOMPARE(form_->OfferRestore(), restored || keptForLater);
        QCOMPARE(again->seen, restored || keptForLater);
        if (keptForLater)
            QCOMPARE(again->text, question);
        NewForm();
        QVERIFY(!form_->OfferRestore());
    }

    // A restored list closed again unsaved is offered with the time it was
    // typed, not the time of its restore; once a score is typed on it, the
    // time of that score.
    void aRestoredListKeepsWhenItWasTyped()
    {
        form_.reset();
        KillAWindowAfter({"85", "unit=一班"}, QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30)));
        const QString typedThen = QStringLiteral("上次（12月15日 14:05，一班）有 1 个成绩未保存，是否恢复？");
        NewForm();
        std::shared_ptr<SeenBox> seen = AnswerNextBox(QStringLiteral("&Yes"));
        QVERIFY(form_->OfferRestore());
        QCOMPARE(seen->text, typedThen);
        QCOMPARE(ListItems(), QStringList{"85"});
        NewForm(); // the restored window closed with its scores unsaved
        seen = AnswerNextBox(QStringLiteral("&Yes"));
        QVERIFY(form_->OfferRestore());
        QCOMPARE(seen->text, typedThen);

        const QDateTime before = QDateTime::currentDateTime();
        Commit(QStringLiteral("90"));
        NewForm();
        seen = AnswerNextBox(QStringLiteral("&No"));
        QVERIFY(form_->OfferRestore());
        const QDateTime after = QDateTime::currentDateTime();
        const auto asked = [](const QDateTime& at) {
            return QStringLiteral("上次（%1，一班）有 2 个成绩未保存，是否恢复？").arg(at.toString(QStringLiteral("M月d日 HH:mm")));
        };
        QVERIFY2(seen->text == asked(before) || seen->text == asked(after), qPrintable(seen->text));
    }

    // Orphans of several killed windows: one a start, the newest first, and
    // the status bar counts those left for later starts.
    void severalOrphansAreOfferedOneAStart()
    {
        form_.reset();
        KillAWindowAfter({"60", "unit=一班"}, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        KillAWindowAfter({"70", "unit=二班"}, QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        KillAWindowAfter({"80", "unit=三班"}, QDateTime(QDate(2026, 12, 13), QTime(8, 15)));
        const struct {
            const char* question;
            const char* answer;
            const char* others;
        } starts[] = {
            {"上次（12月15日 10:30，二班）有 1 个成绩未保存，是否恢复？", "Esc", "另有 3 份未保存的成绩"},
            {"上次（12月15日 10:30，二班）有 1 个成绩未保存，是否恢复？", "&No", "另有 2 份未保存的成绩"},
            {"上次（12月14日 09:00，一班）有 1 个成绩未保存，是否恢复？", "&No", "另有 1 份未保存的成绩"},
            {"上次（12月13日 08:15，三班）有 1 个成绩未保存，是否恢复？", "&Yes", nullptr},
        };
        for (const auto& start : starts) {
            NewForm();
            std::shared_ptr<SeenBox> seen = AnswerNextBox(QString::fromUtf8(start.answer));
            QVERIFY(form_->OfferRestore());
            QCOMPARE(seen->text, QString::fromUtf8(start.question));
            const QString others =
                start.others ? QString::fromUtf8(start.others) : QString::fromUtf8(tallimer::build::kRightsText);
            QCOMPARE(StatusPanel(1)->text(), others);
            // A save's message passes; the note comes back after it.
            StatusPanel(1)->setText(QString());
            form_->findChild<QTimer*>(QStringLiteral("SavedToTimer"))->start(1);
            QTRY_COMPARE(StatusPanel(1)->text(), others);
        }
        QCOMPARE(ListItems(), QStringList{"80"});
        QCOMPARE(Edit2()->text(), QStringLiteral("三班"));
    }

    // The full-mark field: the mouse, Enter on the field and Alt+M all
    // offer the choices; each choice recalculates at once, sets the
    // captions and the bars, and is there again in the next window.
    // The class's page goes to a PDF through Ctrl+Shift+P and the save
    // dialog: its unit, full mark and figures, as poppler's pdftotext reads
    // them. The form's controls stay where they were.
    void theClassIsExportedAsPdf()
    {
        form_->SetFullMark(150);
        Edit2()->setText(QStringLiteral("初二3班"));
        for (const char* score : {"150", "135.5", "90", "60"})
            Commit(QString::fromLatin1(score));
        QList<QRect> places;
        for (const QWidget* control : form_->findChildren<QWidget*>())
            places << control->geometry();
        QTemporaryDir folder;
        QString suggested;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            suggested = name->text();
            // selectFile leaves the name box as it is while it has the
            // focus, which depends on whether the dialog was made active.
            name->clearFocus();
            dialog->selectFile(folder.filePath(QStringLiteral("page.pdf")));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::keyClick(form_.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(suggested, QStringLiteral("初二3班.pdf")); // the unit's name
        const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
        QVERIFY(QFile::exists(pdf));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(page.contains(QStringLiteral("初二3班")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("满分 150")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("135-150分")), qPrintable(page));
        for (const QString& figure : Results())
            QVERIFY2(page.contains(figure), qPrintable(figure));
        QList<QRect> after;
        for (const QWidget* control : form_->findChildren<QWidget*>())
            after << control->geometry();
        QCOMPARE(after, places);
    }

    // 导出 PDF… starts in the documents folder, or beside the record once
    // there is one, never in the folder the program was started from; the
    // status bar says where it wrote.
    void thePdfExportStartsWhereTheRecordsAre()
    {
        Edit2()->setText(QStringLiteral("初二3班"));
        Commit(QStringLiteral("85"));
        QTemporaryDir folder;
        QString suggested;
        ReportActions* actions = form_->reportActions();
        actions->SetChoosePath([&](const QString& offered) {
            suggested = offered;
            return folder.filePath(QStringLiteral("first.pdf"));
        });
        actions->ExportPdf();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(suggested, QDir(documents).filePath(QStringLiteral("初二3班.pdf")));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("first.pdf"))));
        QCOMPARE(StatusPanel(1)->text(), QStringLiteral("已导出到 ") + folder.filePath(QStringLiteral("first.pdf")));

        SaveTo(folder.path(), QStringLiteral("record.txt"));
        actions->ExportPdf();
        QCOMPARE(suggested, QDir(folder.path()).filePath(QStringLiteral("初二3班.pdf")));
    }

    // Printing and exporting are reached by their keys and by the results
    // area's context menu; printing loads its module, which is there.
    void printingIsReachedByKeysAndTheResultsMenu()
    {
        ReportActions* actions = form_->reportActions();
        QCOMPARE(actions->printAction()->shortcut(), QKeySequence(QKeySequence::Print));
        QCOMPARE(actions->exportAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
        const auto* results = Find<QGroupBox>("GroupBox1");
        QCOMPARE(results->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(results->actions().contains(actions->printAction()));
        QVERIFY(results->actions().contains(actions->exportAction()));
        QVERIFY(ModuleEntry(kPrintModuleFromProgram, kPrintModuleEntry, "the print module") != nullptr);
        // The dialog opens over the window; cancelled, nothing is printed.
        bool opened = false;
        WhenModalOpens<QDialog>([&](QDialog* dialog) {
            opened = true;
            dialog->reject();
        });
        QTest::keyClick(form_.get(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(opened);
    }

    void theFullMarkIsChosenInTheStatusBar()
    {
        ShowsTheFullMark(100);
        QVERIFY(!(FullMarkField()->focusPolicy() & Qt::TabFocus)); // the Tab chain stays the form's
        PressInNextBox(QStringLiteral("是")); // above 100, for now
        Commit(QStringLiteral("140"));
        Commit(QStringLiteral("95"));
        Commit(QStringLiteral("60"));
        QCOMPARE(Results(), ResultsOf({"140", "95", "60"}));

        ChooseInNextMenu(QStringLiteral("150"));
        QTest::mouseClick(FullMarkField(), Qt::LeftButton);
        ShowsTheFullMark(150);
        QCOMPARE(Find<QLabel>("Label17")->text(), QStringLiteral("150分及以上："));
        QCOMPARE(Find<QLabel>("Label7")->text(), QStringLiteral("135-150分："));
        QCOMPARE(Find<QLabel>("Label11")->text(), QStringLiteral("90分以下："));
        QCOMPARE(Results(), ResultsOf({"140", "95", "60"}, 150));
        QCOMPARE(Find<QLabel>("jgl")->text(), QStringLiteral("66.6666666666667"));
        // A caption longer than the form's keeps its colon in the column.
        QCOMPARE(Find<QLabel>("Label7")->geometry().right(), 29 + 75 - 1);
        QVERIFY(Find<QLabel>("Label7")->width() >= Find<QLabel>("Label7")->sizeHint().width());
        // 140 is in 135-150, 95 in 90-105, 60 below 90: the bars follow.
        const std::array<int, 6> bars = form_->findChild<BandBars*>()->lengths();
        QVERIFY(bars[0] == 0 && bars[1] > 0 && bars[2] == 0 && bars[3] == 0 && bars[4] > 0 && bars[5] > 0);
        QCOMPARE(form_->focusWidget(), Edit1()); // the scores come next

        // Enter on the focused field; another whole number.
        WhenModalOpens<QInputDialog>([](QInputDialog* input) {
            QCOMPARE(input->intMinimum(), 10);
            QCOMPARE(input->intMaximum(), 1000);
            auto* edit = input->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("75"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        ChooseInNextMenu(QStringLiteral("其他…"));
        // 140 and 95 are above 75: asked first.
        auto lower = PressInNextBox(QStringLiteral("是"));
        FullMarkField()->setFocus();
        QTest::keyClick(FullMarkField(), Qt::Key_Return);
        QVERIFY(lower->seen);
        ShowsTheFullMark(75);
        QCOMPARE(Results(), ResultsOf({"140", "95", "60"}, 75));

        // Alt+M from the entry box; remembered for the next window.
        ChooseInNextMenu(QStringLiteral("120"));
        QApplication::setActiveWindow(form_.get()); // offscreen, no window manager gives it back
        QCOMPARE(QApplication::focusWidget(), Edit1());
        QTest::keyClick(form_->windowHandle(), Qt::Key_M, Qt::AltModifier); // through the window's shortcuts
        ShowsTheFullMark(120);
        NewForm();
        ShowsTheFullMark(120);
        Commit(QStringLiteral("110"));
        QCOMPARE(Results(), ResultsOf({"110"}, 120));

        // Back at 100, the form is the form it always was (110 above it
        // is asked about first).
        ChooseInNextMenu(QStringLiteral("100"));
        lower = PressInNextBox(QStringLiteral("是"));
        QTest::mouseClick(FullMarkField(), Qt::LeftButton);
        QVERIFY(lower->seen);
        ShowsTheFullMark(100);
        QCOMPARE(Find<QLabel>("Label7")->geometry(), QRect(29, 336, 75, Find<QLabel>("Label7")->height()));
        QCOMPARE(Results(), ResultsOf({"110"}));
    }

    // A saved block carries the captions of the full mark it was taken at.
    void aSavedBlockHasTheFullMarksCaptions()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        form_->SetFullMark(150);
        Commit(QStringLiteral("140"));
        Commit(QStringLiteral("80"));
        SaveTo(folder.path(), QStringLiteral("record.txt"));
        QFile file(folder.filePath(QStringLiteral("record.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromStdString(DecodeGbk(file.readAll().toStdString())).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4 + 22 + 1);
        const ResultCaptions captions = CaptionsFor(BandRule(150));
        for (std::size_t i = 0; i < kBandCount; ++i) {
            const std::size_t result = static_cast<std::size_t>(kFirstBand) + i;
            const QString line = QString::fromStdString(captions.record[result] + form_->sheet().results[result]);
            QVERIFY2(lines.contains(line), qPrintable(line));
        }
        QVERIFY(lines.contains(QStringLiteral("135--150分 ：1")));
        QVERIFY(lines.filter(QStringLiteral("100分及以上")).isEmpty());
    }

    // A typed score out of range is asked about, 否 the default: 否 keeps
    // it in the box, selected to be typed over; 是 adds it.
    void aTypedScoreOutOfRangeIsAskedAbout_data()
    {
        QTest::addColumn<int>("fullMark");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("answer"); // empty: Enter, the default
        QTest::addColumn<QString>("question");
        QTest::newRow("above, Enter") << 150 << "888" << "" << "888 超过满分 150，仍然加入吗？";
        QTest::newRow("above, 否") << 150 << "888" << "否" << "888 超过满分 150，仍然加入吗？";
        QTest::newRow("above, 是") << 150 << "888" << "是" << "888 超过满分 150，仍然加入吗？";
        QTest::newRow("just above") << 100 << "100.5" << "否" << "100.5 超过满分 100，仍然加入吗？";
        QTest::newRow("below 0") << 100 << "-5" << "是" << "-5 低于 0，仍然加入吗？";
        QTest::newRow("the full mark") << 150 << "150" << "" << "";
        QTest::newRow("in range at 1000") << 1000 << "888" << "" << "";
    }

    void aTypedScoreOutOfRangeIsAskedAbout()
    {
        QFETCH(int, fullMark);
        QFETCH(QString, entry);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        form_->SetFullMark(fullMark);
        Commit(QStringLiteral("60"));
        const QStringList before = Results();
        auto seen = std::make_shared<SeenBox>();
        if (!question.isEmpty())
            WhenModalOpens<QMessageBox>([seen, answer](QMessageBox* box) {
                seen->seen = true;
                seen->text = box->text();
                QCOMPARE(box->defaultButton()->text(), QStringLiteral("否"));
                for (QAbstractButton* button : box->buttons())
                    if (!answer.isEmpty() && button->text() == answer)
                        QTest::mouseClick(button, Qt::LeftButton);
                if (answer.isEmpty())
                    QTest::keyClick(box, Qt::Key_Return);
            });
        Edit1()->setText(entry); // "-" passes no key filter: as a paste into the box gives it
        Enter();
        QCOMPARE(seen->seen, !question.isEmpty());
        QCOMPARE(seen->text, question);
        const bool added = question.isEmpty() || answer == QStringLiteral("是");
        QCOMPARE(ListItems(), added ? (QStringList{"60", entry}) : QStringList{"60"});
        QCOMPARE(Results(), added ? ResultsOf({"60", entry.toStdString()}, fullMark) : before);
        QCOMPARE(Edit1()->text(), added ? QString() : entry);
        QCOMPARE(Edit1()->selectedText(), added ? QString() : entry);
        QCOMPARE(form_->focusWidget(), Edit1());
    }

    // A paste with scores out of range asks once, naming up to five by
    // line, and adds all or none.
    void aPasteOutOfRangeIsAskedAboutOnce()
    {
        form_->SetFullMark(150);
        const QString paste = QStringLiteral("姓名\t语文\n张三\t140\n李四\t888\n王五\t95\n赵六\t1055\n"
                                             "孙七\t-3\n周八\t151\n吴九\t200\n郑十\t300\n");
        std::shared_ptr<SeenBox> seen = PressInNextBox(QStringLiteral("否"));
        Paste(paste);
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("6 个成绩超过满分 150 或低于 0：\n第 3 行：888\n第 5 行：1055\n"
                                            "第 6 行：-3\n第 7 行：151\n第 8 行：200\n……\n仍然全部加入吗？"));
        QCOMPARE(ListBox1()->count(), 0);
        QCOMPARE(ckrs()->text(), QString());

        seen = PressInNextBox(QStringLiteral("是"));
        Paste(paste);
        QVERIFY(seen->seen);
        QCOMPARE(ListItems(), (QStringList{"140", "888", "95", "1055", "-3", "151", "200", "300"}));

        // Nothing out of range: nothing is asked.
        Paste(QStringLiteral("120\n150\n0\n"));
        QCOMPARE(ListBox1()->count(), 11);
    }

    // A paste's first five scores out of range are named by line, the
    // rest only counted.
    void theOutOfRangeQuestionNamesFiveAtMost_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("question");
        QTest::newRow("one") << 1 << "1 个成绩超过满分 100 或低于 0：\n第 2 行：101\n仍然全部加入吗？";
        QTest::newRow("five") << 5
                              << "5 个成绩超过满分 100 或低于 0：\n第 2 行：101\n第 3 行：102\n第 4 行：103\n"
                                 "第 5 行：104\n第 6 行：105\n仍然全部加入吗？";
        QTest::newRow("six") << 6
                             << "6 个成绩超过满分 100 或低于 0：\n第 2 行：101\n第 3 行：102\n第 4 行：103\n"
                                "第 5 行：104\n第 6 行：105\n……\n仍然全部加入吗？";
    }

    void theOutOfRangeQuestionNamesFiveAtMost()
    {
        QFETCH(int, found);
        QFETCH(QString, question);
        std::vector<OutOfRangeScore> scores;
        for (int i = 0; i < found; ++i)
            scores.push_back({std::to_string(101 + i), static_cast<std::size_t>(i + 2), false});
        QCOMPARE(QuestionBoxes::OutOfRangeQuestion(scores, 100, true), question);
    }

    // A typed score out of range is asked about by itself, above the full
    // mark or below 0.
    void aTypedScoreOutOfRangeIsNamedInItsQuestion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("below");
        QTest::addColumn<QString>("question");
        QTest::newRow("above") << "888" << false << "888 超过满分 150，仍然加入吗？";
        QTest::newRow("below") << "-5" << true << "-5 低于 0，仍然加入吗？";
    }

    void aTypedScoreOutOfRangeIsNamedInItsQuestion()
    {
        QFETCH(QString, text);
        QFETCH(bool, below);
        QFETCH(QString, question);
        const std::vector<OutOfRangeScore> scores = {{text.toStdString(), 1, below}};
        QCOMPARE(QuestionBoxes::OutOfRangeQuestion(scores, 150, false), question);
    }

    // The narrow list shows a long score cut short: its item tells it
    // whole.
    void aLongScoreIsToldWholeInTheList()
    {
        // A list long enough for its scroll bar, which narrows it further.
        QStringList column;
        for (int i = 0; i < 40; ++i)
            column << QString::number(60 + i % 40);
        Paste(column.join(u'\n'));
        form_->SetFullMark(1000);
        PressInNextBox(QStringLiteral("是"));
        Commit(QStringLiteral("888888"));
        Commit(QStringLiteral("85"));
        Paste(QStringLiteral("90\n123.4567\n"));
        QCOMPARE(ListItems().mid(40), (QStringList{"888888", "85", "90", "123.4567"}));
        QVERIFY(ListBox1()->verticalScrollBar()->isVisible());
        // What the list's items have room for: the view's width less the
        // margins its style draws the text within.
        const int margin = ListBox1()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox1()) + 1;
        const int room = ListBox1()->viewport()->width() - 2 * margin;
        const QFontMetrics metrics(ListBox1()->font());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("888888")) > room); // shown cut short
        for (int row = 0; row < ListBox1()->count(); ++row) {
            const QListWidgetItem* item = ListBox1()->item(row);
            if (metrics.horizontalAdvance(item->text()) > room)
                QCOMPARE(item->toolTip(), item->text());
        }
        QCOMPARE(ListBox1()->item(40)->toolTip(), QStringLiteral("888888"));
        QCOMPARE(ListBox1()->item(41)->toolTip(), QString());
    }

    // A window killed with a list marked out of 150: the list comes back
    // out of 150, whichever full mark the new window started with.
    void aRestoredListComesBackWithItsFullMark_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("fullMark");
        QTest::newRow("chosen first") << QStringList{"fullmark=150", "140", "95"} << 150;
        QTest::newRow("chosen between") << QStringList{"95", "fullmark=120", "110"} << 120;
        QTest::newRow("chosen after a save") << QStringList{"90", "save", "fullmark=150"} << 150;
        QTest::newRow("another number") << QStringList{"fullmark=75", "70", "45"} << 75;
        QTest::newRow("back to 100") << QStringList{"fullmark=150", "140", "fullmark=100", "95"} << 100;
    }

    void aRestoredListComesBackWithItsFullMark()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, fullMark);
        form_.reset();
        KillAWindowAfter(steps, QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30)));
        // The setting the killed window left says nothing of its list.
        QSettings(QStringLiteral("tallimer"), QStringLiteral("tallimer")).setValue(QStringLiteral("fullMark"), 75);
        NewForm();
        ShowsTheFullMark(75);
        PressInNextBox(QStringLiteral("&Yes"));
        QVERIFY(form_->OfferRestore());
        std::vector<std::string> items;
        for (const QString& step : steps)
            if (step.front().isDigit())
                items.push_back(step.toStdString());
        ShowsTheFullMark(fullMark);
        QCOMPARE(Results(), ResultsOf(items, fullMark));
    }

    void qtsOwnTextsSpeakTheUsersLanguage()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        SetUpApplication(*application);
        QLocale::setDefault(before);
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        for (QTranslator* translator : application->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator); // the other tests run in English
            delete translator;
        }
        if (cancel == QStringLiteral("Cancel"))
            QSKIP("Qt's Chinese translations (qt6-translations-l10n) are not installed");
        QCOMPARE(cancel, QStringLiteral("取消"));
        // The window's own texts stay as they are.
        NewForm();
        QCOMPARE(Button3()->text(), QStringLiteral("保存数据"));
    }

    // The texts the program added speak the desktop's language: English
    // for any but Chinese, and as written (Chinese) for Chinese and for
    // the C locale, on the real widgets.
    void ownTextsSpeakTheDesktopsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("restore"); // one score kept, with its unit
        QTest::addColumn<QString>("fullMark");
        QTest::addColumn<QString>("headerNote");
        QTest::addColumn<QString>("outOfRange"); // two scores of a paste
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("listName");
        const QStringList english{
            "1 score from last time (Dec 15, 14:05, 一班) was not saved. Restore it?",
            "Full mark: 100",
            "Header row skipped: 数学",
            "2 scores are above the full mark of 100 or below 0:\nLine 2: 120\nLine 4: -3\nAdd them all anyway?",
            "&No",
            "Score list",
        };
        const QStringList chinese{
            "上次（12月15日 14:05，一班）有 1 个成绩未保存，是否恢复？",
            "满分：100",
            "已跳过标题行 数学",
            "2 个成绩超过满分 100 或低于 0：\n第 2 行：120\n第 4 行：-3\n仍然全部加入吗？",
            "否",
            "成绩列表",
        };
        const auto row = [](const char* name, const QString& locale, const QStringList& texts) {
            QTest::newRow(name) << locale << texts[0] << texts[1] << texts[2] << texts[3] << texts[4] << texts[5];
        };
        row("English", QStringLiteral("en_US"), english);
        row("German: English", QStringLiteral("de_DE"), english);
        row("Chinese", QStringLiteral("zh_CN"), chinese);
        row("Chinese of Taiwan", QStringLiteral("zh_TW"), chinese);
        row("C: as written", QStringLiteral("C"), chinese);
    }

    void ownTextsSpeakTheDesktopsLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, restore);
        QFETCH(QString, fullMark);
        QFETCH(QString, headerNote);
        QFETCH(QString, outOfRange);
        QFETCH(QString, no);
        QFETCH(QString, listName);
        form_.reset();
        KillAWindowAfter({"85", "unit=一班"}, QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30)));
        const SpeakingIn language(locale);
        NewForm();
        std::shared_ptr<SeenBox> seen = AnswerNextBox(QStringLiteral("&Yes"));
        QVERIFY(form_->OfferRestore());
        QCOMPARE(seen->text, restore);
        QCOMPARE(FullMarkField()->text(), fullMark);
        // The field shows its whole text, at the status bar's right end.
        QVERIFY(FullMarkField()->width() >= FullMarkField()->sizeHint().width());
        QCOMPARE(FullMarkField()->geometry().right(), StatusBar1()->width() - 1);
        QCOMPARE(ListBox1()->accessibleName(), listName);

        Paste(QStringLiteral("数学\n90\n"));
        QCOMPARE(StatusPanel(1)->text(), headerNote);
        seen = PressInNextBox(no);
        Paste(QStringLiteral("语文\n120\n95\n-3\n"));
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, outOfRange);
        QCOMPARE(ListItems(), (QStringList{"85", "90"})); // the answer was no
    }

    // Under English the original program's texts stay as they are: the
    // form, the result captions at every full mark, the clear question.
    void theOriginalsTextsStayChineseInEnglish()
    {
        form_->SetFullMark(150);
        const QStringList asWritten = TextsOf(form_.get());
        const SpeakingIn english(QStringLiteral("en_US"));
        NewForm();
        form_->SetFullMark(150);
        QStringList inEnglish = TextsOf(form_.get());
        QVERIFY(inEnglish.contains(QStringLiteral("Button3=保存数据")));
        QVERIFY(inEnglish.removeOne(QStringLiteral("FullMarkField=Full mark: 150"))); // the program's own
        QStringList expected = asWritten;
        QVERIFY(expected.removeOne(QStringLiteral("FullMarkField=满分：150")));
        QCOMPARE(inEnglish, expected);

        Commit(QStringLiteral("85"));
        std::shared_ptr<SeenBox> seen = PressInNextBox(QStringLiteral("&No"));
        QTest::mouseClick(Button1(), Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Information"));
        QCOMPARE(seen->text, QStringLiteral("清除之前保存数据吗?"));
    }

    // On a Chinese desktop every box speaks Chinese: the messages of the
    // score and record layers (the run-time library's English elsewhere),
    // placed or not, with the system's reason; the buttons of every
    // question; one title for every box.
    void aChineseDesktopReadsOneLanguage()
    {
        const ChineseDesktopHere chinese;
        NewForm();
        const QString title = ApplicationTitle(QCoreApplication::applicationFilePath());
        std::vector<std::shared_ptr<SeenBox>> boxes;

        const struct {
            const char* typed;
            const char* said;
        } typed[] = {
            {"8..5", "“8..5”不是有效的数值。"},
            {"1E400", "浮点数溢出。"},
        };
        for (const auto& t : typed) {
            Edit1()->setText(QString::fromUtf8(t.typed));
            boxes.push_back(PressInNextBox(QStringLiteral("确定")));
            Enter();
            QCOMPARE(boxes.back()->text, QString::fromUtf8(t.said));
            Edit1()->clear();
        }
        boxes.push_back(PressInNextBox(QStringLiteral("确定")));
        Paste(QStringLiteral("85\n9x\n"));
        QCOMPARE(boxes.back()->text, QStringLiteral("第 2 行：“9x”不是有效的数值。"));
        boxes.push_back(PressInNextBox(QStringLiteral("确定")));
        Paste(QStringLiteral("姓名\t语文\t数学\n张三\t85\t90\n"));
        QCOMPARE(boxes.back()->text, QStringLiteral("粘贴的内容有 2 列成绩：语文、数学；请只复制一列。"));

        // A record file that cannot be created: a link to a folder that is
        // not there.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone/record.txt")), path));
        Commit(QStringLiteral("85"));
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            boxes.push_back(PressInNextBox(QStringLiteral("确定")));
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(name, QStringLiteral("record.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(Button3(), Qt::LeftButton);
        QCOMPARE(boxes.back()->text, QStringLiteral("无法创建文件“%1”。%2。\n这次的成绩已留在记录中，下次保存时写入记录文件。")
                                         .arg(path, QString::fromStdString(SystemReason(ENOENT))));
        QVERIFY2(!QString::fromStdString(SystemReason(ENOENT)).contains(QStringLiteral("No such")),
                 "libc's own messages are not in Chinese (libc-l10n)");

        // The questions: the original's clear question, and one the
        // program added.
        boxes.push_back(PressInNextBox(QStringLiteral("否")));
        Type(QStringLiteral("150"));
        Enter();
        QCOMPARE(boxes.back()->buttons, (QStringList{"是", "否"}));
        Edit1()->clear();
        boxes.push_back(PressInNextBox(QStringLiteral("否(&N)")));
        QTest::mouseClick(Button1(), Qt::LeftButton);
        QCOMPARE(boxes.back()->text, QStringLiteral("清除之前保存数据吗?"));
        QCOMPARE(boxes.back()->buttons, (QStringList{"是(&Y)", "否(&N)"}));
        QCOMPARE(ListBox1()->count(), 0);

        for (const std::shared_ptr<SeenBox>& box : boxes) {
            QVERIFY2(box->seen, qPrintable(box->text));
            QCOMPARE(box->title, title);
            if (box->icon == QMessageBox::Critical)
                QCOMPARE(box->buttons, QStringList{"确定"});
        }
    }

    // What the program says before it has a window: in the language of
    // the environment it was started in, as gettext would choose it.
    void consoleTextsSpeakTheEnvironmentsLanguage_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("option"); // empty: started without a display
        QTest::addColumn<QString>("said");   // the first line of the output
        const QString usage = QStringLiteral("Usage: tallimer [Qt options]");
        const QString usageAsWritten = QStringLiteral("用法：tallimer [Qt 选项]");
        QTest::newRow("English") << QStringList{"LANG=en_US.UTF-8"} << "--help" << usage;
        QTest::newRow("French") << QStringList{"LANG=fr_FR.UTF-8"} << "-h" << usage;
        QTest::newRow("Chinese") << QStringList{"LANG=zh_CN.UTF-8"} << "--help" << usageAsWritten;
        QTest::newRow("C") << QStringList{"LANG=C"} << "--help" << usageAsWritten;
        QTest::newRow("no locale set") << QStringList{} << "--help" << usageAsWritten;
        QTest::newRow("LC_ALL over LANG") << QStringList{"LANG=zh_CN.UTF-8", "LC_ALL=en_GB.UTF-8"} << "--help"
                                          << usage;
        QTest::newRow("LC_MESSAGES over LANG") << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"}
                                               << "--help" << usageAsWritten;
        QTest::newRow("no display, English") << QStringList{"LANG=en_US.UTF-8"} << ""
                                             << "tallimer: no display to show the window on (DISPLAY is not set)";
        QTest::newRow("no display, C") << QStringList{"LANG=C"} << ""
                                       << "tallimer: 没有可以显示窗口的显示器（未设置 DISPLAY）";
    }

    void consoleTextsSpeakTheEnvironmentsLanguage()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, option);
        QFETCH(QString, said);
        QProcessEnvironment clean;
        clean.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        for (const QString& variable : environment)
            clean.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        QProcess program;
        program.setProcessEnvironment(clean);
        program.start(QStringLiteral(TALLIMER_PROGRAM), option.isEmpty() ? QStringList{} : QStringList{option});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), option.isEmpty() ? 1 : 0);
        const QByteArray output = option.isEmpty() ? program.readAllStandardError() : program.readAllStandardOutput();
        QCOMPARE(QString::fromUtf8(output).section(u'\n', 0, 0), said);
    }

    void applicationTitleFromTheProgramFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/tallimer" << "tallimer";
        QTest::newRow("capitals") << "/opt/TALLIMER.EXE" << "Tallimer";
        QTest::newRow("two dots") << "Project1.v2.exe" << "Project1";
        QTest::newRow("mixed") << "/x/TaLLiMer" << "Tallimer";
    }

    void applicationTitleFromTheProgramFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(file), title);
    }
};

namespace {

// A window in a process of its own, killed with SIGKILL by the test that
// started it: window_test --journal-child FOLDER STEP... Each step is a
// score to type and commit, "unit=NAME" (the unit name), "delete=ROW" (the
// Delete key on that row of the list), "fullmark=M" (chosen in the status
// bar) or "save" (through the dialog, into FOLDER). Once done it says "ready" and waits for its end.
int JournalChild(const QString& folder, const QStringList& steps)
{
    TForm1 form(FixedTime, PointSettings, folder);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* list = form.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    for (const QString& step : steps) {
        if (step.startsWith(QStringLiteral("unit="))) {
            form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(step.mid(5));
        } else if (step.startsWith(QStringLiteral("delete="))) {
            list->setFocus();
            list->setCurrentRow(step.mid(7).toInt());
            QTest::keyClick(list, Qt::Key_Delete);
        } else if (step.startsWith(QStringLiteral("fullmark="))) {
            const QString mark = step.mid(9);
            // A mark below a score of the list is asked about first.
            const std::vector<std::string>& items = form.sheet().items;
            if (std::any_of(items.begin(), items.end(),
                            [&](const std::string& item) { return std::stod(item) > mark.toDouble(); }))
                PressInNextBox(QStringLiteral("是"));
            auto* field = form.findChild<QPushButton*>(QStringLiteral("FullMarkField"));
            if (mark == QStringLiteral("100") || mark == QStringLiteral("120") || mark == QStringLiteral("150")) {
                ChooseInNextMenu(mark);
            } else {
                ChooseInNextMenu(QStringLiteral("其他…"));
                WhenModalOpens<QInputDialog>([mark](QInputDialog* input) {
                    input->setIntValue(mark.toInt());
                    input->accept();
                });
            }
            QTest::mouseClick(field, Qt::LeftButton);
        } else if (step == QStringLiteral("save")) {
            WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
                dialog->setDirectory(folder);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QTest::keyClicks(name, QStringLiteral("record.txt"));
                QTest::keyClick(name, Qt::Key_Return);
            });
            form.Button3Click();
        } else {
            QTest::keyClicks(edit, step);
            QTest::keyClick(edit, Qt::Key_Return);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);
}

// A window on the screen and at the scale the test chose for this process
// (window_test --screen-child -platform offscreen:configfile=FILE, with
// QT_SCALE_FACTOR): three scores typed, then what a teacher cannot see is
// written out, after "ready" when all is in view.
int ScreenChild()
{
    TForm1 form(FixedTime, PointSettings, QString());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QTest::qWait(50); // the window is fitted again once it is framed
    QApplication::setActiveWindow(&form);
    for (const char* score : {"85", "90", "77"}) {
        QTest::keyClicks(form.focusWidget(), QString::fromLatin1(score));
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    }
    QStringList problems = HiddenWhileTyping(form);
    if (const QScreen* screen = form.screen(); !screen->availableGeometry().contains(form.frameGeometry()))
        problems << QStringLiteral("the window is beyond the screen");
    if (form.sheet().items.size() != 3)
        problems << QStringLiteral("the scores did not reach the list");
    std::printf("%s\n", problems.isEmpty() ? "ready" : qPrintable(problems.join(u'\n')));
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--screen-child") == 0) {
        QApplication application(argc, argv);
        SetUpApplication(application);
        return ScreenChild();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true); // settings apart from the user's
    QApplication application(argc, argv);
    SetUpApplication(application);
    if (argc >= 3 && std::strcmp(argv[1], "--journal-child") == 0) {
        QStringList steps;
        for (int i = 3; i < argc; ++i)
            steps << QString::fromLocal8Bit(argv[i]);
        return JournalChild(QString::fromLocal8Bit(argv[2]), steps);
    }
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
