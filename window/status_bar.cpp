#include "window/status_bar.h"

#include "base/build_settings.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace tallimer {
namespace {

constexpr int kFullMarkWidth = 84; // at least: the Chinese text's

} // namespace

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
    captions_ = {tr("日期和时间"), tr("版权信息和保存结果"), tr("联系邮箱")};
    for (std::size_t i = 0; i < panels_.size(); ++i)
        SetPanel(i, panels_[i]->text());

    // Out of the Tab chain, which goes round the form's own controls as it
    // always has; Alt+M (the form's shortcut) and the mouse reach it.
    fullMark_ = new QPushButton(bar);
    fullMark_->setObjectName(QStringLiteral("FullMarkField"));
    fullMark_->setFlat(true);
    fullMark_->setFocusPolicy(Qt::ClickFocus);
    fullMark_->setToolTip(tr("试卷满分（Alt+M）：分数段和及格线按满分的百分比划分"));
    fullMark_->setGeometry(edges[3] - kFullMarkWidth, 0, kFullMarkWidth, bar->height());
    fullMark_->raise();
    SetFullMark(100);

    savedTo_ = new QTimer(this);
    savedTo_->setObjectName(QStringLiteral("SavedToTimer"));
    savedTo_->setSingleShot(true);
    savedTo_->setInterval(kSavedToMilliseconds);
    connect(savedTo_, &QTimer::timeout, this, &StatusBar::ClearSavedTo);
}

void StatusBar::SetPanel(std::size_t panel, const QString& text)
{
    panels_[panel]->setText(text);
    const QString shown = text.trimmed();
    panels_[panel]->setAccessibleName(shown.isEmpty() ? captions_[panel] : captions_[panel] + u' ' + shown);
}

void StatusBar::SetFullMark(int fullMark)
{
    fullMark_->setText(tr("满分：%1").arg(fullMark));
    fullMark_->setAccessibleName(fullMark_->text());
    // A longer translation widens the field to the left, over the contact
    // panel's free room, its right edge staying at the bar's end.
    const QRect place = fullMark_->geometry();
    const int width = std::max(kFullMarkWidth, fullMark_->sizeHint().width());
    fullMark_->setGeometry(place.right() + 1 - width, place.y(), width, place.height());
}

void StatusBar::SetClockText(const QString& text)
{
    SetPanel(0, text);
}

void StatusBar::ShowSavedTo(const QString& fileName)
{
    ShowMessage(tr("已保存到 %1").arg(fileName));
}

void StatusBar::ShowMessage(const QString& text)
{
    SetPanel(1, text);
    savedTo_->start();
}

void StatusBar::ClearSavedTo()
{
    savedTo_->stop();
    SetPanel(1, note_.isEmpty() ? QString::fromUtf8(build::kRightsText) : note_);
}

void StatusBar::SetNote(const QString& note)
{
    note_ = note;
    if (!savedTo_->isActive())
        ClearSavedTo();
}

} // namespace tallimer
