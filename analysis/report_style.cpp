#include "analysis/report_style.h"

#include <QStringList>

namespace tallimer::analysis {

ReportStyle::ReportStyle(const QPaintDevice& device)
    : device_(device), dotsPerMm_(device.logicalDpiY() / 25.4)
{
}

QFont ReportStyle::Font(double points) const
{
    QFont font;
    // The Song face the package asks for first, or the others it accepts;
    // where none is installed, fontconfig's choice for each character.
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setStyleHint(QFont::SansSerif);
    // Unhinted outlines scale with the size alone, so that a text measured
    // at one resolution fits its place at another.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(points);
    return font;
}

} // namespace tallimer::analysis
