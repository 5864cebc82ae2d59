#include "src/ui/kit/ProIcoHeadWidget.h"

#include <QDate>

#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextLabel.h"
#include "src/ui/kit/CPixmapLabel.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/UIStyle.h"

ProIcoHeadWidget::ProIcoHeadWidget(QWidget* parent, bool noticeLayout)
    : UpdateInterfaceWidget(parent), mNoticeLayout(noticeLayout) {
    mIcon = new CPixmapLabel(this, QColor(52, 52, 54, 255));
    if (noticeLayout) {
        mIcon->initSize(92, 80);
        mIcon->loadPixmap(QStringLiteral(":/res/png/diaIco.png"));
    } else {
        mIcon->initSize(60, 60);
        mIcon->loadPixmap(QStringLiteral(":/res/png/diaIcoMax.png"));
    }
    mWordmark = new CSvgWidget(this, noticeLayout ? QStringLiteral(":/res/svg/Pixelmend_small.svg")
                                                   : QStringLiteral(":/res/svg/Pixelmend_big.svg"),
                               true);
    UIStyle::getInstance()->createTextLabel(
        this, &mNotice,
        tr("Copyright © %1 Nuvrel. All rights reserved.").arg(QDate::currentDate().toString(QStringLiteral("yyyy"))),
        QString());
    mNotice->setTextColor(QColor(158, 158, 158), QColor(77, 77, 77));
    mNotice->initHeight(20, 8);
    fitTextLabel(mNotice, 8);
    // The label exists in both layouts, so updateUI can scale it without a null check.
    mNotice->setVisible(noticeLayout);
}

void ProIcoHeadWidget::setIcon(const QPixmap& pixmap) {
    mIcon->setPixmap(pixmap);
    layoutHeader();
}

void ProIcoHeadWidget::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    mIcon->updateUI(mScale);
    mWordmark->updateUI(mScale);
    mNotice->updateUI(mScale);
    applyDesignSize();
    // Called directly because an unchanged widget size brings no resize event, although the
    // children may have new sizes.
    layoutHeader();
}

void ProIcoHeadWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutHeader();
}

// At scale 1, a width of 300 with a 92-wide icon and a 104-wide wordmark makes a group of 200, so
// the icon starts at 50 and the wordmark at 146. The notice's width does not count towards the
// centring.
void ProIcoHeadWidget::layoutHeader() {
    const double s = mScale;
    const int group = static_cast<int>(mIcon->width() + mWordmark->width() + 4 * s);
    const int x = (width() - group) / 2;
    const int y0 = (height() - mIcon->height()) / 2;
    mIcon->move(x, y0);
    const int wx = static_cast<int>(x + mIcon->width() + 4 * s);
    if (!mNoticeLayout) {
        mWordmark->move(wx, y0 + (mIcon->height() - mWordmark->height()) / 2);
        return;
    }
    mWordmark->move(wx, static_cast<int>(y0 + 16 * s));
    mNotice->move(wx, static_cast<int>(y0 + mIcon->height() - mNotice->height() - 8 * s));
}
