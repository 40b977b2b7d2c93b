// The real window on Qt's offscreen platform, driven by key and mouse
// events as a teacher drives it.

#include "record/record.h"
#include "window/application.h"
#include "window/clock.h"
#include "window/tform1.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <memory>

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

// Answers the next modal widget of kind T that opens, from inside its own
// event loop.
template <class T>
void WhenModalOpens(std::function<void(T*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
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
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText || (buttonText.isEmpty() && box->buttonRole(button) == QMessageBox::AcceptRole))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    return seen;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    void Type(const QString& keys) { QTest::keyClicks(form_->Edit1, keys); }
    void Enter() { QTest::keyClick(form_->Edit1, Qt::Key_Return); }
    void Commit(const QString& score)
    {
        Type(score);
        Enter();
    }
    QStringList ListItems() const
    {
        QStringList items;
        for (int i = 0; i < form_->ListBox1->count(); ++i)
            items << form_->ListBox1->item(i)->text();
        return items;
    }
    QStringList Results() const
    {
        QStringList texts;
        for (std::string_view name : kResultNames)
            texts << form_->findChild<QLabel*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))->text();
        return texts;
    }
    static QStringList ResultsOf(std::vector<std::string> items)
    {
        Sheet sheet;
        sheet.items = std::move(items);
        Recalculate(sheet);
        QStringList texts;
        for (const std::string& text : sheet.results)
            texts << QString::fromStdString(text);
        return texts;
    }
    void NewForm(TForm1::SettingsReader settings = PointSettings)
    {
        form_ = std::make_unique<TForm1>(FixedTime, std::move(settings));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->Timer1->stop(); // the tests tick the clock themselves
        QApplication::setActiveWindow(form_.get());
    }

private slots:
    void init() { NewForm(); }
    void cleanup() { form_.reset(); }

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
            {"Label15", {496, 496, 145, 29}, "学生成绩："},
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
        QVERIFY(!form_->Memo1->isVisible());
        QCOMPARE(form_->Memo1->toPlainText().split(u'\n').first(), QStringLiteral("Tallimer"));
        QCOMPARE(form_->Memo1->toPlainText().split(u'\n').size(), 4);
        QVERIFY(!form_->StatusBar1->isSizeGripEnabled());
        QCOMPARE(QApplication::focusWidget(), form_->Edit1);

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
        QCOMPARE(form_->Label27->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(form_->Label27->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(form_->Label20->wordWrap());
        QVERIFY(!form_->Label27->wordWrap());

        // The status bar's three panels: 0-200, 200-424, 424 to the edge.
        QCOMPARE(form_->StatusPanels[0]->geometry().left(), 0);
        QCOMPARE(form_->StatusPanels[0]->geometry().right() + 1, 200);
        QCOMPARE(form_->StatusPanels[1]->geometry().left(), 200);
        QCOMPARE(form_->StatusPanels[1]->geometry().right() + 1, 424);
        QCOMPARE(form_->StatusPanels[2]->geometry().left(), 424);
        QCOMPARE(form_->StatusPanels[2]->geometry().right() + 1, 792);
        QVERIFY(form_->StatusPanels[2]->text().startsWith(QStringLiteral(" E-mail:")));

        // The tab order, from Edit1 round to Edit1.
        const QWidget* order[] = {form_->Button1, form_->Button2, form_->Button3, form_->Edit2,
                                  form_->ListBox1, form_->Edit1};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void typingCommitsAScoreAndShowsTheResults()
    {
        Type(QStringLiteral("85"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("85"));
        Enter();
        QCOMPARE(form_->Edit1->text(), QString());
        QCOMPARE(ListItems(), QStringList{"85"});
        QCOMPARE(Results(), ResultsOf({"85"}));
        Commit(QStringLiteral("90.5"));
        Commit(QStringLiteral("77"));
        QCOMPARE(Results(), ResultsOf({"85", "90.5", "77"}));
        QCOMPARE(form_->ckrs->text(), QStringLiteral("3"));
        QCOMPARE(form_->pjf->text(), QStringLiteral("84.1666666666667"));
    }

    void theFilterDropsWhatIsNoScore()
    {
        Type(QStringLiteral("a-5 ,E+8"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("58"));
        QTest::keyClick(form_->Edit1, Qt::Key_Backspace);
        QCOMPARE(form_->Edit1->text(), QStringLiteral("5"));
        QTest::keyClick(form_->Edit1, Qt::Key_Left); // keys without a character still edit
        Type(QStringLiteral("1"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("15"));
        form_->Edit1->clear();
        Enter(); // empty: nothing happens
        QCOMPARE(form_->ListBox1->count(), 0);
        QCOMPARE(form_->ckrs->text(), QString());
    }

    void aTypedPointBecomesTheRegionalMark()
    {
        NewForm(CommaSettings);
        Type(QStringLiteral("59.9"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("59,9"));
        Enter();
        Commit(QStringLiteral("60,"));
        QCOMPARE(ListItems(), (QStringList{"59,9", "60,"}));
        QCOMPARE(form_->zf->text(), QStringLiteral("119,9"));
    }

    void anInvalidEntryShowsTheErrorBoxAndKeepsTheResults()
    {
        Commit(QStringLiteral("85"));
        const QStringList before = Results();
        auto seen = PressInNextBox(QString());
        Commit(QStringLiteral("1.2.3"));
        QVERIFY(seen->seen);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->title, ApplicationTitle(QCoreApplication::applicationFilePath()));
        QCOMPARE(seen->text, QStringLiteral("'1.2.3' is not a valid floating point value."));
        QCOMPARE(ListItems(), (QStringList{"85", "1.2.3"}));
        QCOMPARE(form_->Edit1->text(), QString());
        QCOMPARE(Results(), before);

        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QCOMPARE(ListItems(), QStringList{"85"});
        QCOMPARE(Results(), before);
        QCOMPARE(form_->focusWidget(), form_->Edit1);
    }

    void takeBackAndDoubleClickDelete()
    {
        QTest::mouseClick(form_->Button2, Qt::LeftButton); // empty list: nothing
        QCOMPARE(form_->ListBox1->count(), 0);
        QTest::mouseDClick(form_->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(20, 200));
        QCOMPARE(form_->ListBox1->count(), 0);

        for (const char* score : {"60", "70", "80"})
            Commit(QString::fromLatin1(score));
        const QRect second = form_->ListBox1->visualItemRect(form_->ListBox1->item(1));
        QTest::mouseClick(form_->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(form_->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(ListItems(), (QStringList{"60", "80"}));
        QCOMPARE(Results(), ResultsOf({"60", "80"}));
        QCOMPARE(form_->focusWidget(), form_->Edit1);

        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QCOMPARE(ListItems(), QStringList{"60"});
        QCOMPARE(Results(), ResultsOf({"60"}));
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
            QCOMPARE(box->escapeButton()->text(), QStringLiteral("&No"));
            if (how == "Yes") {
                WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
                    dialogShown = true;
                    dialog->reject();
                });
                QTest::keyClick(box, Qt::Key_Return); // the default button
            } else if (how == "No") {
                QTest::mouseClick(box->escapeButton(), Qt::LeftButton);
            } else if (how == "Esc") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->close();
            }
        });
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Information"));
        QCOMPARE(seen->text, QStringLiteral("清除之前保存数据吗?"));
        QCOMPARE(seen->icon, QMessageBox::Information);
        QCOMPARE(dialogShown, how == "Yes");
        QCOMPARE(form_->ListBox1->count(), 0);
        QCOMPARE(Results(), ResultsOf({}));
        QCOMPARE(form_->record().lines.size(), 4u);
        QCOMPARE(form_->focusWidget(), form_->Edit1);
    }

    void savingThroughTheDialogWritesTheRecordFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Commit(QStringLiteral("85"));
        Commit(QStringLiteral("90.5"));
        form_->Edit2->setText(QStringLiteral("一班"));

        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            QCOMPARE(dialog->nameFilters(), QStringList{"记录文件(*.txt)"});
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QTest::keyClicks(name, QStringLiteral("record")); // the suffix comes from the dialog
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        const QString path = folder.filePath(QStringLiteral("record.txt"));
        QCOMPARE(QString::fromStdString(form_->record().recordFileName), path);
        QVERIFY(form_->sheet().dataSaved);
        QCOMPARE(form_->focusWidget(), form_->Edit2);

        // The second save asks nothing and appends.
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.count("\r\n"), 4 + 2 * 22);
        QVERIFY(bytes.contains(QByteArray("\xb5\xa5\xce\xbb\xc3\xfb\xb3\xc6\xa3\xba\xd2\xbb\xb0\xe0"))); // 单位名称：一班
        QCOMPARE(form_->Memo1->toPlainText().split(u'\n').size(), 4 + 2 * 22);

        // Right after a save the clear command asks nothing; a clock tick
        // makes it ask again.
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->ListBox1->count(), 0);
        form_->Timer1Timer();
        QVERIFY(!form_->sheet().dataSaved);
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
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(seen && seen->seen);
        QCOMPARE(seen->text, QStringLiteral("Stream write error."));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!form_->sheet().dataSaved);
        QCOMPARE(form_->record().lines.size(), 4u + 22u);
        QCOMPARE(form_->Memo1->toPlainText().split(u'\n').size(), 4 + 22);

        // The next save asks again, starting from the failed file, and writes
        // the stranded block with the new one.
        bool askedAgain = false;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            askedAgain = true;
            QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QCOMPARE(name->text(), QStringLiteral("record.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QVERIFY(askedAgain);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 4 + 2 * 22);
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
        QCOMPARE(form.StatusPanels[0]->text(), QString()); // set when the window is about to show
        form.show();
        QCOMPARE(form.StatusPanels[0]->text(), expected);
    }

    void theClockTickExpiresTheSavedMark()
    {
        QCOMPARE(form_->Timer1->interval(), 10000);
        QCOMPARE(form_->StatusPanels[0]->text(), QStringLiteral("2010-07-05  星期一  08:03"));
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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
