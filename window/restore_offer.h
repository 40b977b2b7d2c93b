#pragma once
// The offer made at start, when a window that is no longer running left
// scores unsaved in the journal folder: bring them back? The newest list
// is offered first, saying when it was typed, for which unit, and whether
// part of it was saved. Yes restores it, No discards it; closing the
// question unanswered keeps it for the next start. The status bar tells of
// any others left for later starts. Journal files that cannot be read are
// renamed and kept, and said once in the error box.

#include "record/journal.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace tallimer {

class StatusBar;

class RestoreOffer {
    Q_DECLARE_TR_FUNCTIONS(tallimer::RestoreOffer)

public:
    // Brings a kept list back into the window: its scores, unit name and
    // full mark, and when it was typed (seconds since the epoch).
    using Restore = std::function<void(const JournalSheet& kept, std::int64_t typedAt)>;

    // window: what the question is modal over; journalFolder: where the
    // journals are (empty: none is kept, and nothing is offered).
    RestoreOffer(QWidget* window, QString journalFolder, StatusBar* statusBar);

    // Asks about the newest list left, running restore (as an event
    // handler: its error is shown) on Yes. Returns whether it asked.
    bool Offer(const Restore& restore);

private:
    QWidget* window_;
    QString journalFolder_;
    StatusBar* statusBar_;
};

} // namespace tallimer
