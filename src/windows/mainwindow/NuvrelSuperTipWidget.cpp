/*
 * Builds and drives a small panel with an icon, a title, two notes, a check box and a start
 * button. The check box mirrors the local-models-only setting: showTip and syncUseLocalModelOnly
 * copy the setting into the box, while a click travels the other way through onLocalModelsChecked,
 * which takes it back when the model check fails. Sizing has a fixed order: scale the children,
 * fit their widths to the text, then place them, because the placing code centres by the widths it
 * finds.
 */
#include "src/windows/mainwindow/NuvrelSuperTipWidget.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include <QEvent>

#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"

namespace {

// Labels and check boxes keep the width of their text (they have no design width of their own).
void fitLabel(CTextLabel* label) {
    // The width is measured with the label's current font, so this has to run again after a change
    // of text size or scale.
    label->resize(getTextWidth(label->textFont(), label->getText()) + 2, label->height());
}

void fitCheckBox(CCheckBox* box, double scale) {
    // The font is rebuilt here from the language key and the scaled size. QFont does not accept a
    // pixel size of 0, hence the lower bound of 1 for tiny scales.
    QFont font(fontFamily(box->getLangKey()));
    font.setPixelSize(std::max(1, scaledLength(box->getFontSize(), scale)));
    const int indicator = std::min(box->height(), scaledLength(14, scale));
    box->resize(indicator + scaledLength(6, scale) + getTextWidth(font, box->getText()) + 2, box->height());
}

}  // namespace

NuvrelSuperTipWidget::NuvrelSuperTipWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground);
    const QString language = CLanguage::getInstance()->getLang();

    mIcon = new CSvgWidget(this, QStringLiteral(":/res/svg/playwidget/showTip.svg"));

    mTitle = new CTextLabel(this, tr("Generate More Image Details"), QString(), language);
    mTitle->setTextPixSize(13, false);
    mTitle->setTextColor(QColor(230, 230, 230), QColor(77, 77, 77));
    mTitle->initHeight(24);

    mSplitLine = new CSplitLine(this, 0, true);
    mSplitLine->setSplitColor(QColor(255, 255, 255, 25));

    mFirstNote = new CTextLabel(this, tr("AI Inference is required."), QString(), language);
    mFirstNote->setTextPixSize(13, false);
    mFirstNote->setTextColor(QColor(250, 250, 250), QColor(77, 77, 77));
    mFirstNote->initHeight(20);

    mSecondNote = new CTextLabel(this, tr("Note: auto-download AI models if needed."), QString(), language);
    mSecondNote->setTextPixSize(11, false);
    mSecondNote->setTextColor(QColor(178, 178, 178), QColor(77, 77, 77));
    mSecondNote->initHeight(20);

    mLocalBox = new CCheckBox(this, tr("Use local AI models only"));
    mLocalBox->setLangKey(language);
    mLocalBox->initHeight(20);
    // Set before the signals are connected below, so taking over the stored setting does not run
    // onLocalModelsChecked.
    mLocalBox->setChecked(mServices.settings.models.getUseLocalModelOnly());

    mStartBtn = new CTextButton(this, tr("Start"));
    mStartBtn->setBtnLangKey(language);
    mStartBtn->setBtnBorder(3);
    mStartBtn->initSize(80, 24);
    setDefaultButtonColors(mStartBtn);

    fitWidths();
    connect(mStartBtn, &CBaseButton::clicked, this, &NuvrelSuperTipWidget::onLoadBtnClicked);
    connect(mLocalBox, &CCheckBox::checkChange, this, &NuvrelSuperTipWidget::onLocalModelsChecked);
}

void NuvrelSuperTipWidget::initSize(int width, int height) {
    UpdateInterface::initSize(width, height);
}

void NuvrelSuperTipWidget::showTip() {
    IModelSettings& global = mServices.settings.models;
    // A stored "local only" cannot be kept when the model manager is missing or lacks some of the
    // models. The setting itself is switched off, before the box reads it, so both agree when the
    // tip appears.
    if (global.getUseLocalModelOnly()) {
        AIModelManager* models = mServices.models.getAIModelManager();
        if (!models || !models->hasAllLocalModels()) global.setUseLocalModelOnly(false);
    }
    mLocalBox->setChecked(global.getUseLocalModelOnly());
    show();
    setFocus();
}

bool NuvrelSuperTipWidget::syncUseLocalModelOnly() {
    const bool setting = mServices.settings.models.getUseLocalModelOnly();
    if (mLocalBox->isChecked() == setting) return false;
    mLocalBox->setChecked(setting);
    return true;
}

void NuvrelSuperTipWidget::onLocalModelsChecked(bool checked) {
    IModelSettings& global = mServices.settings.models;
    // The setting is written before the check runs. If the check fails, setting and box both go
    // back to off and no change signal is sent; switching off needs no check.
    global.setUseLocalModelOnly(checked);
    if (!checked || (mServices.models.checkLocalModels(this))) {
        emit sendUseLocalModelOnlyChanged();
        return;
    }
    global.setUseLocalModelOnly(false);
    mLocalBox->setChecked(false);
}

void NuvrelSuperTipWidget::onLoadBtnClicked() {
    // Hiding comes first, so the Hide event has announced the tip as gone before loading starts.
    hide();
    emit sendSuperVisibel(false);
    mServices.models.startLoadModel();
}

bool NuvrelSuperTipWidget::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // Both directions go through one call: true for Show, false for Hide. The event still goes
        // on to the base class afterwards.
        mServices.events.announcePlayerTipShow(event->type() == QEvent::Show);
    }
    return UpdateInterfaceWidget::event(event);
}

void NuvrelSuperTipWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutTip();
}

void NuvrelSuperTipWidget::layoutTip() {
    const double s = mScale;
    const int w = width();
    const int gap = scaledLength(3, s);
    const int top = scaledLength(12, s);
    // Icon, gap and title are centred as one group. With w 300, gap 3, icon 16 and title 181, the
    // icon starts at 50 and the title at 69, which leaves 50 free on the right.
    const int iconX = (w - gap - mIcon->width() - mTitle->width()) / 2;
    mIcon->move(iconX, top + (mTitle->height() - mIcon->height()) / 2);
    mTitle->move(mIcon->x() + mIcon->width() + gap, top);
    mSplitLine->setGeometry(0, scaledLength(40, s), w, 1);
    mFirstNote->move((w - mFirstNote->width()) / 2, scaledLength(48, s));
    mSecondNote->move((w - mSecondNote->width()) / 2, scaledLength(76, s));
    mLocalBox->move((w - mLocalBox->width()) / 2, scaledLength(104, s));
    // The button hangs from the bottom edge while the rows above count from the top, so extra
    // height opens up between them.
    mStartBtn->move((w - mStartBtn->width()) / 2, height() - scaledLength(12, s) - mStartBtn->height());
}

void NuvrelSuperTipWidget::updateUI(const double& scale) {
    mScale = scale;
    mIcon->updateUI(scale);
    mTitle->updateUI(scale);
    mFirstNote->updateUI(scale);
    mSecondNote->updateUI(scale);
    mLocalBox->updateUI(scale);
    mStartBtn->updateUI(scale);
    fitWidths();
    applyDesignSize();
    // Called directly because a resize event comes only when the size really changes, while the
    // fitted widths may have changed without it.
    layoutTip();
}

void NuvrelSuperTipWidget::fitWidths() {
    fitLabel(mTitle);
    fitLabel(mFirstNote);
    fitLabel(mSecondNote);
    fitCheckBox(mLocalBox, mScale);
}

void NuvrelSuperTipWidget::paintEvent(QPaintEvent* /*event*/) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
