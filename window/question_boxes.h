#pragma once
// The questions the window asks before it does what the user may not have
// meant: scores out of range, a lower full mark, a unit name left from the
// last class or mistyped, a file that is no record file, and whether to
// save before a clear. Each box is modal over the window and carries an
// object name that tells which question it is; the form does what the
// answer says. Most ask about a likely slip, so Enter answers 否.

#include "sheet/sheet.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace tallimer {

class QuestionBoxes {
    Q_DECLARE_TR_FUNCTIONS(tallimer::QuestionBoxes)

public:
    // parent: the window the boxes are modal over.
    explicit QuestionBoxes(QWidget* parent) : parent_(parent) {}

    // A question with Yes (the default, Enter) and No; the close box and Esc
    // answer neither and give Cancel, "not now". The buttons are the
    // original's English, and Chinese on a Chinese desktop.
    static Answer AskYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                           const QString& objectName);

    // Before scores below 0 or above the full mark join the list (a typed
    // one, or a paste's); false: they do not.
    bool AddOutOfRange(const std::vector<PastedCell>& cells, int fullMark, char decimalMark, bool pasted) const;
    // What that asks: one typed score is named; a paste's are counted, up
    // to five of them named by line.
    static QString OutOfRangeQuestion(const std::vector<OutOfRangeScore>& found, int fullMark, bool pasted);

    // Before the full mark goes down to fullMark while some of items are
    // above it; false: it stays.
    bool LowerFullMark(const std::vector<std::string>& items, int fullMark, char decimalMark) const;

    // Before a save under the unit name (trimmed, not empty): one with
    // characters a GBK record file lacks (lacking), one already saved for
    // another list in this run, or one that is only a number (a score
    // typed into it) is asked about, in that order; false: not saved.
    bool SaveUnitName(const QString& name, const QString& lacking, bool savedForAnotherList,
                      char decimalMark) const;
    // What that asks; empty: nothing to ask.
    static QString UnitNameQuestion(const QString& name, const QString& lacking, bool savedForAnotherList,
                                    char decimalMark);

    // Before the blocks are appended to path, chosen in the save dialog:
    // the blocks are GBK text, which would leave a file of another kind
    // readable in no encoding, so such a file is asked about first, naming
    // why; false: not appended.
    bool AppendToFile(const QString& path) const;
    // Why an existing file is no record file (UTF-8 text, or text that does
    // not end in a record block); empty for a record file, an empty file or
    // none at all.
    static QString WhyNotARecordFile(const QString& path);

    // Before a clear of unsaved scores: save them first? Asked as the
    // original asks it.
    Answer SaveFirst() const;

private:
    // A question with 是 and 否 (the default); true for 是.
    bool Confirm(const QString& question, const QString& objectName) const;

    QWidget* parent_;
};

} // namespace tallimer
