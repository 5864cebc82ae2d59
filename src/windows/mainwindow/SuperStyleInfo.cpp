/*
 * Shows three texts stacked as a badge and two labels, with positions computed from the children's
 * real heights. A scale change resizes the children first and then places them again.
 */
#include "src/windows/mainwindow/SuperStyleInfo.h"

#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

SuperStyleInfo::SuperStyleInfo(const QString texts[3], QWidget* parent) : UpdateInterfaceWidget(parent) {
    // The parameter is really a pointer, so the compiler does not check its length: the caller
    // must pass at least three strings.
    for (int i = 0; i < 3; ++i) mTexts[i] = texts[i];
    UIStyle* style = UIStyle::getInstance();
    style->createTextButton(this, &mName, texts[0], QString(), QString());
    const QColor amber(255, 189, 0);
    mName->setBtnBgColor(amber, amber, amber, amber, true);
    mName->setBtnTextColor(Qt::black, Qt::black, Qt::black, Qt::black, true);
    mName->setBtnFontSize(12);
    mName->initSize(getTextWidth(QFont(), texts[0]) + 24, 20);

    style->createTextLabel(this, &mTagline, texts[1], QString());
    mTagline->setTextColor(QColor(230, 230, 230), QColor(77, 77, 77));
    mTagline->setTextPixSize(13, false);
    mTagline->initHeight(20, 8);
    mTagline->initWidth(360);

    style->createTextLabel(this, &mDescription, texts[2], QString());
    mDescription->setTextColor(QColor(178, 178, 178), QColor(77, 77, 77));
    mDescription->setOneHeight(18);
    mDescription->initWidth(360);
}

void SuperStyleInfo::updateUI(const double& scale) {
    mScale = scale;
    mName->updateUI(scale);
    mTagline->updateUI(scale);
    mDescription->updateUI(scale);
    applyDesignSize();
    // A resize event comes only when the size really changes, so the children are placed here as
    // well.
    layoutChildren();
}

void SuperStyleInfo::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutChildren();
}

void SuperStyleInfo::layoutChildren() {
    const double s = mScale;
    mName->move(0, static_cast<int>(2 * s));
    // Each y builds on the child above, so the order is fixed. At scale 1.5 a badge 30 high at y 3
    // puts the tagline at 3 + 30 + 6 = 39.
    mTagline->move(0, static_cast<int>(mName->y() + mName->height() + 4 * s));
    mDescription->move(0, static_cast<int>(mTagline->y() + mTagline->height() + 4 * s));
}
