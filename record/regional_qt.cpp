// The conventions of named locales from Qt's locale data, built as a
// module of its own: the report tool loads it (and with it Qt Core, ICU and
// their kin) only when a locale other than C asks for it, and the window
// loads the very same code, so the two cannot disagree.

#include "record/regional.h"
#include "record/regional_module.h"

#include "base/flat_record.h"
#include "base/module_answer.h"

#include <QLocale>
#include <QString>

#include <new>

namespace tallimer {
namespace {

// Some locales' patterns carry invisible direction marks (U+200E, U+200F,
// U+061C) around their fields. They mean nothing in a record line, and GBK
// has no form for them, so they would stand there as "?".
QString WithoutDirectionMarks(QString text)
{
    text.remove(QChar(0x200e));
    text.remove(QChar(0x200f));
    text.remove(QChar(0x061c));
    return text;
}

// Qt date patterns (d, dd, M, MM, yy, yyyy, quoted text) to ours. The first
// character that stands between two fields is the date separator.
void TakeDatePattern(const QString& qtPattern, RegionalSettings& settings)
{
    QString separator;
    for (qsizetype i = 0; i < qtPattern.size(); ++i) {
        const QChar c = qtPattern[i];
        if (c == u'\'') {
            const qsizetype end = qtPattern.indexOf(u'\'', i + 1);
            i = end < 0 ? qtPattern.size() : end;
        } else if (!c.isLetter() && !c.isSpace()) {
            separator = c;
            break;
        }
    }
    std::string pattern;
    for (qsizetype i = 0; i < qtPattern.size();) {
        const QChar c = qtPattern[i];
        qsizetype run = 1;
        while (i + run < qtPattern.size() && qtPattern[i + run] == c)
            ++run;
        if (c == u'\'') {
            const qsizetype end = qtPattern.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? qtPattern.size() : end;
            pattern += '"' + qtPattern.mid(i + 1, stop - i - 1).toStdString() + '"';
            i = stop + 1;
            continue;
        }
        if (c == u'd')
            pattern += run >= 2 ? "dd" : "d";
        else if (c == u'M')
            pattern += run >= 2 ? "mm" : "m"; // month names become numbers
        else if (c == u'y')
            pattern += run == 2 ? "yy" : "yyyy";
        else if (!separator.isEmpty() && c == separator[0])
            pattern += std::string(static_cast<std::size_t>(run), '/');
        else if (c.isLetter())
            ; // weekday names and other fields have no place in a short date
        else
            pattern += QString(run, c).toStdString();
        i += run;
    }
    settings.shortDate = pattern;
    settings.dateSeparator = separator.isEmpty() ? "/" : separator.toStdString();
}

void TakeTimePattern(const QLocale& locale, RegionalSettings& settings)
{
    const QString pattern = WithoutDirectionMarks(locale.timeFormat(QLocale::LongFormat));
    const qsizetype hour = pattern.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    const qsizetype ampm = pattern.indexOf(QLatin1Char('a'), 0, Qt::CaseInsensitive);
    settings.twelveHour = ampm >= 0;
    settings.amPmBeforeTime = ampm >= 0 && hour >= 0 && ampm < hour;
    settings.hourLeadingZero = hour >= 0 && hour + 1 < pattern.size() &&
                               pattern[hour + 1].toLower() == u'h';
    // One character set by count: GCC 12 at -O3 takes an assignment from a
    // literal here for an overlapping copy (-Wrestrict, a known false alarm).
    settings.timeSeparator.assign(1, ':');
    if (hour >= 0) {
        qsizetype after = hour;
        while (after < pattern.size() && pattern[after].toLower() == u'h')
            ++after;
        if (after < pattern.size() && !pattern[after].isLetter())
            settings.timeSeparator = QString(pattern[after]).toStdString();
    }
    settings.amText = WithoutDirectionMarks(locale.amText()).toStdString();
    settings.pmText = WithoutDirectionMarks(locale.pmText()).toStdString();
}

} // namespace

RegionalSettings RegionalSettingsFromQt(const std::string& numericLocale, const std::string& timeLocale)
{
    RegionalSettings settings = DefaultRegionalSettings();
    // A name Qt does not know gives its C locale: no regional information.
    const auto known = [](const std::string& name) {
        return !IsCLocaleName(name) && QLocale(QString::fromStdString(name)).language() != QLocale::C;
    };
    if (known(numericLocale)) {
        const QString mark = QLocale(QString::fromStdString(numericLocale)).decimalPoint();
        // The number texts hold one byte for the mark; a mark outside ASCII
        // has no such byte and falls back to the point.
        if (mark.size() == 1 && mark[0].unicode() > 32 && mark[0].unicode() < 127)
            settings.decimalMark = static_cast<char>(mark[0].unicode());
    }
    if (known(timeLocale)) {
        const QLocale locale(QString::fromStdString(timeLocale));
        TakeDatePattern(WithoutDirectionMarks(locale.dateFormat(QLocale::ShortFormat)), settings);
        TakeTimePattern(locale, settings);
    }
    return settings;
}

} // namespace tallimer

void tallimer_regional_settings_from_qt(const char* request, std::size_t size, void*, TallimerReply* reply) noexcept
{
    using namespace tallimer;
    Answer(
        reply,
        [&] {
            std::string numericLocale;
            std::string timeLocale;
            flat::Unrecord({request, size}, numericLocale, timeLocale);
            return flat::Record(RegionalSettingsFromQt(numericLocale, timeLocale));
        },
        "out of memory");
}

void tallimer_regional_settings_from_qt_release(TallimerReply* reply) noexcept { tallimer::ReleaseAnswer(reply); }
