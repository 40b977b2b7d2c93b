#pragma once
// Texts broken over lines to fit their place. A caption breaks between
// Chinese characters and after a hyphen, never inside a number, so that
// "135-150分" becomes "135-" over "150分" and no figure of it is torn; a
// name or a title breaks as Qt breaks text, or anywhere when a word is
// wider than its line.

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QString>
#include <QStringList>

namespace tallimer::analysis {

// The narrowest width at which the caption takes at most two lines.
double NarrowestTwoLines(const QString& caption, const QFontMetricsF& metrics);

// The caption on one line where it fits width, else on two of about the
// same width (at most NarrowestTwoLines).
QStringList CaptionLines(const QString& caption, const QFontMetricsF& metrics, double width);

// Where a figure's text lines up with the others of its column: at its
// decimal mark, or after its last digit for a whole number. The texts have
// no group separators, so the one "." or "," in a text is its mark.
qsizetype DecimalMark(const QString& text);

// A text in lines of at most width on the device.
QStringList WrappedLines(const QString& text, const QFont& font, const QPaintDevice& device, double width);

} // namespace tallimer::analysis
