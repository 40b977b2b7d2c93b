/*
 * Asks the user modal yes/no questions and turns the clicked button into an Answer or a bool. The
 * questions that give a bool first work out whether there is anything to ask, and return true
 * without a box when there is not, so false means that the user was asked and did not click 是. The
 * wording, and the reasons for asking, come from static functions that open no box. Nothing here
 * changes the list, the name or the file: the caller acts on the result.
 */
#include "window/question_boxes.h"

#include "base/gbk.h"
#include "base/utf8.h"
#include "sheet/paste.h"
#include "window/application.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

namespace tallimer {

// Qt would take No for the close box and Esc (the box's only button of its
// role), so a hidden button of the reject role takes them instead. The
// question is asked in Chinese on a Chinese desktop, and so are its buttons.
Answer QuestionBoxes::AskYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                               const QString& objectName)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(objectName);
    const bool chinese = ChineseDesktop();
    QPushButton* yes = box.addButton(chinese ? QStringLiteral("是(&Y)") : QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(chinese ? QStringLiteral("否(&N)") : QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* notNow = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    notNow->setObjectName(QStringLiteral("NotNow"));
    notNow->hide();
    box.setDefaultButton(yes);
    box.setEscapeButton(notNow);
    box.exec();
    // The clicked button is compared, not the result of exec, which has no defined meaning for
    // buttons added by text and role. Whatever is neither of the two visible buttons counts as
    // Cancel.
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

bool QuestionBoxes::AddOutOfRange(const std::vector<PastedCell>& cells, int fullMark, char decimalMark,
                                  bool pasted) const
{
    const std::vector<OutOfRangeScore> found = ScoresOutOfRange(cells, fullMark, decimalMark);
    if (found.empty())
        return true;
    // A typo is likelier than a score out of range: Enter keeps it out.
    return Confirm(OutOfRangeQuestion(found, fullMark, pasted), QStringLiteral("OutOfRangeQuestion"));
}

// found must hold at least one score: the typed form reads its first element unchecked.
// AddOutOfRange sees to that by returning early when nothing is found.
QString QuestionBoxes::OutOfRangeQuestion(const std::vector<OutOfRangeScore>& found, int fullMark, bool pasted)
{
    const auto text = [](const OutOfRangeScore& score) { return QString::fromStdString(score.text); };
    if (!pasted) {
        const QString score = text(found.front());
        return found.front().below ? tr("%1 低于 0，仍然加入吗？").arg(score)
                                   : tr("%1 超过满分 %2，仍然加入吗？").arg(score, QString::number(fullMark));
    }
    // With 7 scores found, the first line counts 7, five are named by line and …… stands for the
    // other two; with exactly 5 there is no ……
    constexpr std::size_t kNamed = 5;
    // tr puts the count in for %n and leaves %1 for arg to fill with the full mark.
    QStringList lines{tr("%n 个成绩超过满分 %1 或低于 0：", nullptr, PluralCount(found.size())).arg(fullMark)};
    for (std::size_t i = 0; i < std::min(kNamed, found.size()); ++i)
        lines << tr("第 %1 行：%2").arg(QString::number(found[i].line), text(found[i]));
    if (found.size() > kNamed)
        lines << tr("……");
    lines << tr("仍然全部加入吗？", nullptr, PluralCount(found.size()));
    return lines.join(u'\n');
}

bool QuestionBoxes::LowerFullMark(const std::vector<std::string>& items, int fullMark, char decimalMark) const
{
    // The items are wrapped as cells so that the same check serves here as for added scores. The
    // two 1s in each cell are not read back: only below is.
    std::vector<PastedCell> cells;
    cells.reserve(items.size());
    for (const std::string& item : items)
        cells.push_back({item, 1, 1});
    std::size_t above = 0;
    // A score below 0 is out of range whatever the full mark is, so it is no reason to ask. With
    // 95, 92 and -1 against a new full mark of 90, above becomes 2.
    for (const OutOfRangeScore& score : ScoresOutOfRange(cells, fullMark, decimalMark))
        above += score.below ? 0 : 1;
    // The single arg call fills both places of %1.
    return above == 0 ||
           Confirm(tr("列表中有 %n 个成绩超过满分 %1，仍然改为 %1 吗？", nullptr, PluralCount(above)).arg(fullMark),
                   QStringLiteral("FullMarkQuestion"));
}

bool QuestionBoxes::SaveUnitName(const QString& name, const QString& lacking, bool savedForAnotherList,
                                 char decimalMark) const
{
    const QString question = UnitNameQuestion(name, lacking, savedForAnotherList, decimalMark);
    return question.isEmpty() || Confirm(question, QStringLiteral("UnitNameQuestion"));
}

// One question at most comes of a name: the first reason that applies is returned and the later
// ones go unmentioned.
QString QuestionBoxes::UnitNameQuestion(const QString& name, const QString& lacking, bool savedForAnotherList,
                                        char decimalMark)
{
    if (!lacking.isEmpty())
        return tr("单位名称中的“%1”无法写入 GBK 记录文件，将写成“?”，仍然保存吗？").arg(lacking);
    if (savedForAnotherList)
        return tr("单位名称仍是“%1”，已用于上一份成绩，仍然保存吗？").arg(name);
    const std::string folded = FoldFullWidth(name.toStdString());
    // Any mix of ASCII digits, points and decimalMark counts as a number, so 92.5 is asked about
    // and 3班 is not. all_of is true of an empty range, so the caller has to keep an empty name
    // out.
    if (std::all_of(folded.begin(), folded.end(),
                    [&](char c) { return (c >= '0' && c <= '9') || c == '.' || c == decimalMark; }))
        return tr("单位名称“%1”只是一个数字，它是单位名称吗？仍然保存吗？").arg(name);
    return {};
}

bool QuestionBoxes::AppendToFile(const QString& path) const
{
    const QString why = WhyNotARecordFile(path);
    // Path and reason go in by one arg call, so a %2 that happens to stand in the path is not
    // replaced.
    return why.isEmpty() ||
           Confirm(tr("“%1”不是成绩记录文件：%2。仍然把成绩追加到它的末尾吗？").arg(QDir::toNativeSeparators(path), why),
                   QStringLiteral("NotARecordFileQuestion"));
}

QString QuestionBoxes::WhyNotARecordFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return {}; // a new file, or one the save will report on
    const QByteArray bytes = file.readAll();
    // A view into bytes, not a copy: bytes has to stay alive and unchanged while text is used.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Every save ends the file with a block, whose last lines are its rule
    // and an empty line.
    static const std::string blockEnd = EncodeGbk("————————————————\r\n\r\n");
    // The comparison is byte for byte, line ends included: a record file that has lost its last
    // empty line, or whose line ends became bare LF, is asked about too.
    if (text.ends_with(blockEnd))
        return {};
    // Plain ASCII is valid UTF-8 as well, so without the second test an ordinary ASCII text would
    // be called UTF-8 here instead of getting the general reason below.
    if (IsUtf8(text) && HasNonAscii(text))
        return tr("它是 UTF-8 编码的文本，记录文件是 GBK 编码");
    return tr("它不以成绩记录块结尾");
}

// Uses AskYesNo rather than Confirm, so that the caller can tell a closed box (Cancel) from No;
// Enter answers Yes here.
Answer QuestionBoxes::SaveFirst() const
{
    return AskYesNo(parent_, QMessageBox::Information, ChineseDesktop() ? BoxTitle() : QStringLiteral("Information"),
                    QStringLiteral("清除之前保存数据吗?"), QStringLiteral("SaveQuestion"));
}

bool QuestionBoxes::Confirm(const QString& question, const QString& objectName) const
{
    QMessageBox box(QMessageBox::Question, BoxTitle(), question, QMessageBox::NoButton, parent_);
    box.setObjectName(objectName);
    QPushButton* yes = box.addButton(tr("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(tr("否"), QMessageBox::NoRole);
    // Asked about a likely slip: Enter, typed without looking, keeps out
    // of it.
    box.setDefaultButton(no);
    // Esc and the close box count as 否, so two answers are enough.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace tallimer
