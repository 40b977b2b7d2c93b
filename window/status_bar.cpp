#include "window/status_bar.h"

#include "base/build_settings.h"

#include <QFontInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

namespace tallimer {

StatusBar::StatusBar(QStatusBar* bar) : QObject(bar)
{
    // The bar keeps the system's hint font; its Chinese characters come from
    // the window's Song face rather than from whatever fallback the system
    // would load besides.
    QFont hint = QToolTip::font();
    hint.setFamilies({QFontInfo(hint).family(), QStringLiteral("AR PL UMing CN")});
    hint.setHintingPreference(QFont::PreferNoHinting);
    bar->setFont(hint);

    const QString texts[3] = {
        QString(), QString::fromUtf8(build::kRightsText),
        QStringLiteral(" E-mail:") + QString::fromUtf8(build::kMakerEmail) + QStringLiteral(" "),
    };
    const int edges[4] = {0, 200, 424, bar->width()};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(texts[i], bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setGeometry(edges[i], 0, edges[i + 1] - edges[i], bar->height());
        panels_[static_cast<std::size_t>(i)] = panel;
    }
    panels_[0]->setAccessibleName(QStringLiteral("日期和时间"));
    panels_[1]->setAccessibleName(QStringLiteral("版权信息和保存结果"));
    panels_[2]->setAccessibleName(QStringLiteral("联系邮箱"));

    savedTo_ = new QTimer(this);
    savedTo_->setObjectName(QStringLiteral("SavedToTimer"));
    savedTo_->setSingleShot(true);
    savedTo_->setInterval(kSavedToMilliseconds);
    connect(savedTo_, &QTimer::timeout, this, &StatusBar::ClearSavedTo);
}

void StatusBar::SetClockText(const QString& text)
{
    panels_[0]->setText(text);
}

void StatusBar::ShowSavedTo(const QString& fileName)
{
    panels_[1]->setText(QStringLiteral("已保存到 ") + fileName);
    savedTo_->start();
}

void StatusBar::ClearSavedTo()
{
    savedTo_->stop();
    panels_[1]->setText(QString::fromUtf8(build::kRightsText));
}

} // namespace tallimer
