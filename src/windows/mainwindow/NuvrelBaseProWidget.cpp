/*
 * Provides the common frame of a property panel: a title strip with icon and text, a rounded
 * background holding the rows, and an animated switch between full and title-only height. Sizes
 * are kept in design units and multiplied by the current scale when applied. Each height change is
 * signalled so that surrounding code can follow it, and the layout is recomputed from the resize
 * event. Rows are built with the factory methods here and placed through resizeProControls, which
 * the layout calls.
 */
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"

#include <QFont>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"

// Title and icon are chosen once, from the effect id passed in here; an id missing from the map
// leaves the icon key empty.
NuvrelBaseProWidget::NuvrelBaseProWidget(IUiFonts& fonts, const ProEffectData& data, QWidget* parent)
    : UpdateInterfaceWidget(parent), mFonts(fonts), data(data) {
    iconMap = {{"SuperResolutionAIZELQ_1", "proSuperIcon"},
               {"TextEffect", "proTextIcon"},
               {"ImageExif", "proPromptIco"},
               {"faceEnhancer", "proface"}};
    rowTitles = {tr("Hardware"), tr("Upscale"), tr("AI Model"), tr("Size"),
                 tr("Color"),    tr("Outline"), tr("Rotation")};

    QFont font(mFonts.getFontFamily());
    font.setPixelSize(11);
    const int group = getTextGroupWidth(font, rowTitles);
    // The label and value columns always add up to 288 design units, whatever the language. Titles
    // measuring 50 give a label column of 52 and a value column of 236.
    labelWidth = group + 2;
    valueWidth = 286 - group;

    const QString titleText = NuvrelProInfo::getInstance()->getEffectName(data.effectId, QString());
    iconKey = iconMap.value(QString::fromUtf8(data.effectId));

    // The icon's design size comes from the picture; an unknown id shows nothing.
    icon = new CSvgWidget(
        this, iconKey.isEmpty() ? QString() : QStringLiteral(":/res/svg/%1.svg").arg(iconKey), true);
    if (iconKey.isEmpty()) icon->initSize(16, 16);

    title = new CTextLabel(this, titleText, QString(), CLanguage::getInstance()->getLang());
    title->setTextPixSize(12, true);
    title->setTextColor(QColor(229, 229, 229), QColor(77, 77, 77));
    title->initHeight(24, 8);
    // Room for the longest title in any language; the label draws only its text.
    title->initWidth(220);

    // The animation drives this widget's own geometry, but a fixed height would clamp it. The
    // valueChanged handler therefore moves the fixed height along with each step.
    animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(240);
    animation->setEasingCurve(QEasingCurve::InOutQuad);

    background = new CRoundWidget(this, QColor(51, 52, 53), 4);

    splitLine = new CSplitLine(this, 0, true);
    splitLine->setSplitColor(QColor(38, 38, 38));
    splitLine->hide();

    connect(animation, &QPropertyAnimation::finished, this, &NuvrelBaseProWidget::onProAnimaFinishSlt);
    connect(animation, &QPropertyAnimation::valueChanged, this, &NuvrelBaseProWidget::onProAnimaValueChanged);
    setFixedHeight(static_cast<int>(proHeight * scale));
}

NuvrelBaseProWidget::~NuvrelBaseProWidget() {
    // Stop the animation first so that no step reaches a half-destroyed panel.
    animation->stop();
}

QString NuvrelBaseProWidget::getTitleText() const {
    return title->getText();
}

// Icon and title are scaled before the layout, which centres them by their new heights. Margins
// are also set before updateProUI runs. During an animation the height is left alone; the finish
// slot then applies the final height at the scale valid at that time.
void NuvrelBaseProWidget::updateUI(const double& newScale) {
    scale = newScale;
    mScale = newScale;
    icon->updateUI(scale);
    title->updateUI(scale);
    leftMargin = static_cast<int>(scale * 12);
    spacing = static_cast<int>(scale * 8);
    updateProUI();
    if (animation->state() != QAbstractAnimation::Running) {
        setFixedHeight(expanded ? static_cast<int>(proHeight * scale)
                                : static_cast<int>(scale * kTitleHeight));
    }
    updateProLayout();
}

// Replaces the whole data record and then lets updateProData bring the controls in line. The title
// and icon are not touched.
void NuvrelBaseProWidget::setProData(const ProEffectData& newData) {
    data = newData;
    updateProData();
}

// Takes real pixels, already scaled, unlike setProHeight.
void NuvrelBaseProWidget::setProSize(int w, int h) {
    if (w == width() && h == height()) return;
    setFixedSize(w, h);
    updateProLayout();
}

void NuvrelBaseProWidget::setProWidth(int w) {
    setFixedWidth(w);
    updateProLayout();
}

// Takes the expanded height in design units and keeps it for later scaling, toggling and
// background layout. A value of 200 at scale 1.5 gives 300 pixels.
void NuvrelBaseProWidget::setProHeight(int h) {
    proHeight = h;
    setFixedHeight(static_cast<int>(h * scale));
}

// leftMargin is already scaled, so only the label width is multiplied. A label width of 52 at
// scale 1.5 gives 78 plus a margin of 18, so values start at 96.
int NuvrelBaseProWidget::getValueX() const {
    return static_cast<int>(labelWidth * scale + leftMargin);
}

// The signal also goes out when only the width changed.
void NuvrelBaseProWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    updateProLayout();
    emit sendProControlHeightChanged();
}

void NuvrelBaseProWidget::updateProLayout() {
    const double s = scale;
    icon->move(static_cast<int>(leftMargin + 8 * s),
               static_cast<int>((kTitleHeight * s - icon->height()) * 0.5));
    title->move(static_cast<int>(icon->x() + icon->width() + 8 * s),
                static_cast<int>((kTitleHeight * s - title->height()) * 0.5));
    // The background keeps its expanded height even when the panel is collapsed; the rows are then
    // simply clipped by the smaller widget.
    background->setGeometry(static_cast<int>(8 * s), static_cast<int>(kTitleHeight * s),
                            static_cast<int>(width() - 16 * s),
                            static_cast<int>((proHeight - kTitleHeight) * s));
    resizeProControls();
    if (expanded) {
        splitLine->hide();
    } else {
        // Collapsed, the line takes the last pixel row of the title strip and separates this panel
        // from what follows.
        splitLine->setGeometry(0, static_cast<int>(kTitleHeight * s - 1), width(), 1);
        splitLine->show();
    }
}

// The flag flips before the animation starts because the layout and the finish slot read it as the
// target state. Stopping a running animation does not emit finished, so the finish slot runs only
// for a toggle that completes.
void NuvrelBaseProWidget::onExpandBtnClicked() {
    const bool old = expanded;
    expanded = !old;
    const int full = static_cast<int>(proHeight * scale);
    const int collapsed = static_cast<int>(scale * kTitleHeight);
    animation->stop();
    animation->setStartValue(QRect(x(), y(), width(), old ? full : collapsed));
    animation->setEndValue(QRect(x(), y(), width(), old ? collapsed : full));
    animation->start();
}

void NuvrelBaseProWidget::onProAnimaValueChanged(const QVariant& value) {
    setFixedHeight(value.toRect().height());
    emit sendProControlHeightChanged();
}

// Computes the height afresh instead of keeping the last animated value, since the scale or
// proHeight may have changed during the run.
void NuvrelBaseProWidget::onProAnimaFinishSlt() {
    setFixedHeight(static_cast<int>(scale * (expanded ? proHeight : kTitleHeight)));
    updateProLayout();
    emit sendProControlHeightChanged();
}

// The box is a child of the background, so its position is relative to that and not to the panel.
// It is sized in design units first, then brought to the current scale.
CComBox* NuvrelBaseProWidget::createProComboBox() {
    auto* box = new CComBox(background);
    box->setBgColor(QColor(38, 38, 38));
    box->setComFontSize(11);
    box->initSize(valueWidth, 24);
    box->updateUI(scale);
    return box;
}

// Returns a design-size width that the caller still has to scale; a text 60 wide gives 92.
int NuvrelBaseProWidget::checkBoxWidth(const QString& text) const {
    QFont font(mFonts.getFontFamily());
    font.setPixelSize(11);
    // Box, gap and a little slack around the text at design size.
    return getTextWidth(font, text) + 32;
}

// The width is in design units, and as with the combo box the closing updateUI applies the current
// scale, so rows created after a scale change also fit.
CTextLabel* NuvrelBaseProWidget::createProLabel(int width, const QString& text) {
    auto* label = new CTextLabel(background, text, QString(), CLanguage::getInstance()->getSavedLanguage());
    label->setTextPixSize(11, false);
    label->initSize(width, 24);
    label->updateUI(scale);
    return label;
}
