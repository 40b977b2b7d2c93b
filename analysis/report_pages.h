#pragma once
// The printed analysis, painted with Qt on any paged device: a QPdfWriter
// for a PDF file, a QPrinter for the print dialog. A4 portrait pages: the
// title and time stamp over the first; for each subject, from a new page,
// its heading, its table of classes and a bar chart of each class's score
// bands; "第 N 页，共 M 页" at the foot of each page.
//
// Both need a QGuiApplication (for the fonts), and throw EWriteError when
// the device cannot be painted on or cannot start a new page.

#include "analysis/analysis.h"

#include <QPagedPaintDevice>

namespace tallimer::analysis {

// Every subject of the analysis, with every class's row and chart.
void PaintAnalysis(QPagedPaintDevice& device, const Analysis& analysis);

// The window's one class: the analysis holds one subject with one row
// (else std::invalid_argument is thrown). One page: the title (the
// analysis's, or the row's unit when that is empty) and the time stamp;
// the heading, where an empty subject name leaves the full mark alone; the
// figures listed as the window's form lists them, the eight results beside
// the six bands, 缺考人数 and 名次 under the bands only where the row has
// absent students and a rank; and the bands' chart across the page.
void PaintClass(QPagedPaintDevice& device, const Analysis& analysis);

} // namespace tallimer::analysis
