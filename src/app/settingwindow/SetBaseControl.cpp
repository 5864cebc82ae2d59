/*
 * Gives settings pages their common frame: a title with a line, scaled metrics and uniformly
 * styled controls. A resize recomputes the metrics, places the title and the line, and only then
 * calls upControlSize, where a page positions its own controls from those metrics. A scale change
 * goes through upControlDpi first, so that controls have their new sizes, and then through the
 * same resize path. The static builders and fit functions measure text in unscaled design pixels
 * and leave scaling to the controls.
 */
#include "src/app/settingwindow/SetBaseControl.h"

#include <QFont>
#include <QResizeEvent>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/CPathControl.h"

namespace {
constexpr int kTopMargin = 24;
constexpr int kLeftMargin = 32;
constexpr int kRowGap = 14;
constexpr int kTitleDistance = 40;

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}
}  // namespace

SetBaseControl::SetBaseControl(const AppSettings& settings, QWidget* parent, const QString& title, bool)
    : UpdateInterfaceWidget(parent), mSettings(settings) {
    mTitleLabel = new CTextLabel(this, title, QString(), CLanguage::getInstance()->getSavedLanguage());
    mTitleLabel->setTextPixSize(15, false);
    fitTextLabel(mTitleLabel, 36, 8);
    mTitleLabel->setTextColor(QColor("#e5e5e5"), QColor(77, 77, 77));
    mTitleLine = new CSplitLine(this, 0, true);
    mTitleLine->setSplitColor(QColor(51, 51, 51));
}

// Only marks and hides the title; the start position moves up at the next resizeEvent, so a page
// calls this before it is laid out.
void SetBaseControl::hideTitle() {
    mTitleHidden = true;
    mTitleLabel->hide();
    mTitleLine->hide();
}

// Reads the anchor's current geometry, so the anchor must already be placed and sized. An anchor
// at y 24 with height 24 and a gap of 14 puts the widget at y 62.
void SetBaseControl::placeBelow(QWidget* widget, QWidget* anchor) const {
    widget->move(mLeft, anchor->y() + anchor->height() + mRowGap);
}

// Measured with the 13 pixel size that createRowLabel uses; the 8 extra pixels keep the longest
// text off the column's edge.
int SetBaseControl::labelColumnWidth(const QStringList& texts) const {
    return getTextGroupWidth(pixelFont(mSettings.fonts.getFontFamily(), 13), texts) + 8;
}

void SetBaseControl::createRowLabel(QWidget* parent, CTextLabel** out, const QString& text, int width) {
    auto* label = new CTextLabel(parent, text, QString(), CLanguage::getInstance()->getLang());
    label->setTextPixSize(13, false);
    label->initSize(width, 24);
    *out = label;
}

void SetBaseControl::createComboBox(QWidget* parent, CComBox** out, int width, const QStringList& items) {
    auto* box = new CComBox(parent);
    box->initSize(width, 24);
    box->setBgColor(QColor(38, 38, 38));
    // Appended to the sheet the box already has, so its own rules stay in force where these do not
    // override them.
    box->setStyleSheet(
        box->styleSheet() +
        QStringLiteral("QComboBox {border:1px solid rgb(71,71,71); color:rgb(204,204,204);}"
                       "QComboBox:disabled {color:rgba(204,204,204,100); border-color:rgb(41,41,41);}"));
    box->addItems(items);
    *out = box;
}

void SetBaseControl::createPathControl(QWidget* parent, CPathControl** out, const QString& title,
                                       int labelWidth) {
    auto* control = new CPathControl(title, parent, labelWidth);
    control->setBtnImages(QStringLiteral("setwidget/folder"), QStringLiteral("setwidget/pen"));
    control->setEditBgColor(QColor(38, 38, 38));
    control->setTextPixSize(13);
    control->initControlSize(748, 28);
    *out = control;
}

void SetBaseControl::createTextButton(QWidget* parent, CTextButton** out, const QString& text) {
    auto* button = new CTextButton(parent, text);
    button->setBtnLangKey(CLanguage::getInstance()->getLang());
    button->setBtnBgTrans(true, true);
    button->setBtnTextColor(QColor("#288dff"), QColor("#73bfff"), QColor("#085cbb"), QColor("#fefefe"), true);
    // The width is measured in the font of the language key set above, so the key has to be set
    // before this call.
    button->initSize(
        getTextWidth(pixelFont(fontFamily(button->getBtnLangKey()), button->getBtnFontSize()), text) + 12,
        28);
    button->setBtnBorder(3);
    *out = button;
}

// Adds up a mark of at most 14 pixels, a gap of 6, the text and 4 spare pixels: at height 24 a
// text 100 wide gives a box 124 wide.
void SetBaseControl::fitCheckBox(CCheckBox* box, int height) {
    const QFont font = pixelFont(fontFamily(box->getLangKey()), box->getFontSize());
    box->initSize(std::min(14, height) + 6 + getTextWidth(font, box->getText()) + 4, height);
}

// The weight is copied into the measuring font because bold text runs wider. With a margin of 8, a
// text 100 wide gives a label 118 wide.
void SetBaseControl::fitTextLabel(CTextLabel* label, int height, int margin) {
    QFont font = pixelFont(fontFamily(label->getLangKey()), label->getTextSize());
    font.setBold(label->isTextBold());
    label->initHeight(height, margin);
    label->initWidth(getTextWidth(font, label->getText()) + 2 * margin + 2);
}

void SetBaseControl::upControlDpi() {}

void SetBaseControl::upControlSize() {}

void SetBaseControl::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    mTopMargin = scaledLength(kTopMargin, s);
    mLeft = scaledLength(kLeftMargin, s);
    mRowGap = scaledLength(kRowGap, s);
    mTitleDistance = scaledLength(kTitleDistance, s);
    mTitleLabel->move(scaledLength(12, s), scaledLength(12, s));
    const int lineX = mTitleLabel->x() + mTitleLabel->width() + scaledLength(2, s);
    // The width is held at zero or more, since a narrow page can leave no room after the title.
    mTitleLine->setGeometry(lineX, mTitleLabel->y() + mTitleLabel->height() / 2,
                            std::max(0, width() - scaledLength(8, s) - lineX), 1);
    // At scale 1 a page starts at 24 without a title and at 52 with one (12 for the title's top
    // plus 40).
    mStartY = mTitleHidden ? mTopMargin : mTitleLabel->y() + mTitleDistance;
    // Runs after the metrics are updated, because the pages read them through startY, leftMargin
    // and rowGap.
    upControlSize();
    // Sent after every layout pass, whether or not the height differs, so a receiver must not
    // answer it by unconditionally resizing this page.
    emit controlHeightChanged();
}

void SetBaseControl::updateUI(const double& scale) {
    mScale = scale;
    mTitleLabel->updateUI(scale);
    // The page's controls take their new sizes before the layout below reads their widths and
    // heights.
    upControlDpi();
    // The metrics follow the scale at once, not only at the next resize.
    QResizeEvent event(size(), size());
    // Called directly because the size itself has not changed, so Qt would send no resize event of
    // its own.
    resizeEvent(&event);
}
