#pragma once
// The printed report's measures, fonts and colours on one paint device.
// Every size is given in millimetres or points and turned into the
// device's own units by its resolution, so that a page looks the same
// printed as written to a PDF file.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>

namespace tallimer::analysis {

// Type sizes, in points.
inline constexpr double kTitlePoints = 16;
inline constexpr double kStampPoints = 9;
inline constexpr double kHeadingPoints = 12;
inline constexpr double kLabelPoints = 9;
inline constexpr double kFooterPoints = 8;
inline constexpr double kChartPoints = 7;      // several charts to a row
inline constexpr double kWideChartPoints = 9;  // one across the page
// The table's type is the largest size from here down to the smallest at
// which every subject's table fits the page's width.
inline constexpr double kTableLargestPoints = 8;
inline constexpr double kTableSmallestPoints = 5;
inline constexpr double kTablePointStep = 0.25;

// The page, A4 portrait, and the tables' lines, in millimetres.
inline constexpr double kMarginMm = 12;
inline constexpr double kGridMm = 0.1;
inline constexpr double kOutlineMm = 0.25;

// Colours that still read apart on a black-and-white printer.
inline const QColor kInk{0x20, 0x20, 0x20};
inline const QColor kQuietInk{0x55, 0x5d, 0x66};
inline const QColor kRule{0x8a, 0x94, 0x9e};
inline const QColor kHeaderFill{0xdd, 0xe4, 0xec};
inline const QColor kStripeFill{0xf4, 0xf6, 0xf8};
inline const QColor kWholeGradeFill{0xfb, 0xef, 0xd5};
inline const QColor kBar{0x4e, 0x79, 0xa7};
inline const QColor kWholeGradeBar{0xd9, 0x7a, 0x2b};

class ReportStyle {
public:
    explicit ReportStyle(const QPaintDevice& device);

    // Lengths in the device's units.
    double Mm(double millimetres) const { return millimetres * dotsPerMm_; }
    double Pt(double points) const { return Mm(points * 25.4 / 72); }

    // The report's face at a size: a Chinese one, so that the digits and
    // the Chinese texts beside them come from one design.
    QFont Font(double points) const;
    QFontMetricsF Metrics(const QFont& font) const { return QFontMetricsF(font, &device_); }
    const QPaintDevice& device() const { return device_; }

private:
    const QPaintDevice& device_;
    double dotsPerMm_;
};

} // namespace tallimer::analysis
