#include "analysis/text_lines.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <optional>
#include <utility>

namespace tallimer::analysis {
namespace {

// A character of the Chinese scripts (and their punctuation), each a piece
// of its own.
bool IsWide(QChar c)
{
    return c.unicode() >= 0x2e80;
}

// The pieces of a caption that a line may end after: each Chinese
// character, and each run of others up to a hyphen.
QStringList CaptionPieces(const QString& caption)
{
    QStringList pieces;
    QString run;
    for (const QChar c : caption) {
        if (IsWide(c)) {
            if (!run.isEmpty())
                pieces.append(std::exchange(run, {}));
            pieces.append(QString(c));
            continue;
        }
        run += c;
        if (c == u'-')
            pieces.append(std::exchange(run, {}));
    }
    if (!run.isEmpty())
        pieces.append(run);
    return pieces;
}

// Where to break a caption into two lines so that the wider is narrowest,
// and how wide that is. A line of a single character ("名" over "次") reads
// as two captions, so each keeps two at least; a caption that cannot be
// broken so has none.
std::optional<std::pair<qsizetype, double>> BalancedSplit(const QString& caption, const QFontMetricsF& metrics)
{
    constexpr qsizetype kShortest = 2;
    std::optional<std::pair<qsizetype, double>> best;
    qsizetype at = 0;
    const QStringList pieces = CaptionPieces(caption);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        at += pieces[i].size();
        if (at < kShortest || caption.size() - at < kShortest)
            continue;
        const double wider =
            std::max(metrics.horizontalAdvance(caption.left(at)), metrics.horizontalAdvance(caption.mid(at)));
        if (!best || wider < best->second)
            best.emplace(at, wider);
    }
    return best;
}

} // namespace

double NarrowestTwoLines(const QString& caption, const QFontMetricsF& metrics)
{
    const double whole = metrics.horizontalAdvance(caption);
    const auto split = BalancedSplit(caption, metrics);
    return split ? std::min(whole, split->second) : whole;
}

QStringList CaptionLines(const QString& caption, const QFontMetricsF& metrics, double width)
{
    // The widths were measured on the same strings; the margin only keeps
    // rounding from breaking a caption that was found to fit.
    const auto split = BalancedSplit(caption, metrics);
    if (!split || metrics.horizontalAdvance(caption) <= width * (1 + 1e-9))
        return {caption};
    return {caption.left(split->first), caption.mid(split->first)};
}

qsizetype DecimalMark(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'.' || text[i] == u',')
            return i;
    return text.size();
}

QStringList WrappedLines(const QString& text, const QFont& font, const QPaintDevice& device, double width)
{
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace tallimer::analysis
