/*
 * Looks for unsaved lists in the journal folder, asks about one of them and settles what becomes
 * of its journal. The same search yields the files set aside, which are reported even when there
 * is no list to offer, and a count of other lists, which ends as a note in the status bar.
 */
#include "window/restore_offer.h"

#include "window/application.h"
#include "window/question_boxes.h"
#include "window/status_bar.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace tallimer {

RestoreOffer::RestoreOffer(QWidget* window, QString journalFolder, StatusBar* statusBar)
    : window_(window), journalFolder_(std::move(journalFolder)), statusBar_(statusBar)
{
}

bool RestoreOffer::Offer(const Restore& restore)
{
    if (journalFolder_.isEmpty())
        return false;
    std::vector<std::filesystem::path> setAside;
    std::size_t others = 0;
    std::optional<Journal::Orphan> orphan = Journal::FindOrphan(journalFolder_.toStdString(), &setAside, &others);
    if (!setAside.empty()) {
        // Said once, for all of them: what was typed is kept, not offered.
        QStringList names;
        for (const std::filesystem::path& kept : setAside)
            names << QDir::toNativeSeparators(QString::fromStdString(kept.string()));
        ShowErrorBox(tr("无法读取的恢复文件已改名保留：\n%1").arg(names.join(QLatin1Char('\n'))));
    }
    // False even if the error box was shown: the result speaks only of the question.
    if (!orphan)
        return false;
    // This refers into orphan, so restore has to run before Keep or Discard is called.
    const JournalSheet& kept = orphan->sheet();
    //: The date and time a list was last typed at, as QDateTime formats it.
    QString when = QDateTime::fromSecsSinceEpoch(orphan->typedAt()).toString(tr("M月d日 HH:mm"));
    if (!kept.unit.empty())
        when = tr("%1，%2", "when a list was typed, and for which unit").arg(when, QString::fromStdString(kept.unit));
    const int scores = PluralCount(kept.items.size());
    // tr fills in %n only; the time and unit replace %1 last, so a percent sign in a unit name
    // stays as typed.
    const QString question = kept.savedBefore
                                 ? tr("上次（%1）的 %n 个成绩在保存后又有改动，尚未保存，是否恢复？", nullptr, scores)
                                 : tr("上次（%1）有 %n 个成绩未保存，是否恢复？", nullptr, scores);
    const Answer answer = QuestionBoxes::AskYesNo(window_, QMessageBox::Question, BoxTitle(), question.arg(when),
                                                  QStringLiteral("RestoreQuestion"));
    if (answer == Answer::Yes)
        RunHandler([&] { restore(kept, orphan->typedAt()); });
    // A list kept for later joins the others: with two others the note says 3 after Cancel, but 2
    // after Yes or No.
    if (answer == Answer::Cancel) {
        orphan->Keep();
        ++others;
    } else {
        // Yes comes here as well as No: the list has been handed to restore by then.
        orphan->Discard();
    }
    if (others > 0)
        statusBar_->SetNote(tr("另有 %n 份未保存的成绩", nullptr, PluralCount(others)));
    return true;
}

} // namespace tallimer
