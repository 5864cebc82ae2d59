/*
 * Builds a bar of two buttons and a separate pop-up, and turns clicks and slider moves into zoom
 * requests by signal. A click on the zoom button starts a timer, whose end shows the pop-up unless
 * a double click came in between. The requested percent is kept in mCurrent, which the slider,
 * minus, plus and preset handlers check before they emit. The answer comes back through setScale,
 * which updates mCurrent and moves the slider with its signals blocked, so no new request arises.
 */
#include "src/windows/mainwindow/CPlayerScaleWidget.h"

#include <algorithm>

#include <QEvent>
#include <QTimer>

#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CFramelessWindow.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/imagelist/CPopWidget.h"
#include "src/windows/imagelist/CResSlider.h"

namespace {

// Sizes at scale 1. layoutPopup reserves its own literal 20 for the bottom row, so kRowHeight and
// that number have to change together.
constexpr int kPopupWidth = 268;
constexpr int kPopupHeight = 68;
constexpr int kFitWidth = 68;
constexpr int kRowHeight = 20;

bool isJapanese() {
    return CLanguage::getInstance()->getLang() == QLatin1String("ja");
}

// Refresh and zoom buttons share one look: picture at the left, text after it, no background.
void styleBarButton(CTextSvgButton* button, int spacing, bool japanese) {
    button->setPngPlace(0);
    button->setBtnBgTrans(true, false);
    button->setIcoTextSpace(spacing);
    button->setBtnFontSize(11, false);
    button->setIcoTextPos(1, 24);
    button->setBtnTextColor(QColor(204, 204, 204), QColor(255, 255, 255), QColor(255, 255, 255),
                            QColor(255, 255, 255, 50), false);
    button->setBtnLangKey(CLanguage::getInstance()->getLang());
    button->initSize(japanese ? 96 : 80, 24);
}

// The pop-up's bottom row buttons: Fit and the presets.
void styleRowButton(CBaseButton* button) {
    const QColor bg(34, 34, 34);
    button->setBtnBgColor(bg, bg, bg, bg, false);
    button->setBtnTextColor(QColor(128, 128, 128), QColor(255, 255, 255), QColor(255, 189, 0),
                            QColor(0, 0, 0), false);
}

// A one-pixel separator at the right edge of a row button.
void addRightSeparator(QWidget* button) {
    auto* line = new CSplitLine(button, 1, true);
    // layoutPopup finds the line by this name, so both strings have to stay equal; otherwise the
    // line would keep the geometry given here after a scale change.
    line->setObjectName(QStringLiteral("rowSeparator"));
    line->setSplitColor(QColor(20, 20, 20));
    // Placed again with the pop-up's layout, which follows every scale change.
    line->setGeometry(button->width() - 1, 0, 1, button->height());
}

}  // namespace

CPlayerScaleWidget::CPlayerScaleWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    const bool japanese = isJapanese();
    // A QWidget subclass paints a style sheet background only with this attribute; without it the
    // colour and radius from applyStyle would not show.
    setAttribute(Qt::WA_StyledBackground);

    mRefreshBtn = new CTextSvgButton(this, QStringLiteral("playwidget/refresh"), tr("Refresh"));
    styleBarButton(mRefreshBtn, 2, japanese);

    mSplitLine = new CSplitLine(this, 0, true);
    mSplitLine->setSplitColor(QColor(143, 143, 143, 100));

    mZoomBtn = new CTextSvgButton(this, QStringLiteral("playwidget/suofang"), QString());
    styleBarButton(mZoomBtn, 0, japanese);
    mZoomBtn->setDropSvgPrefix(QStringLiteral("playwidget/zoom_xiala"));
    // A double click means 100 %, not a second click.
    mZoomBtn->setDblClickEnabled(true);

    installEventFilter(this);

    mPopTimer = new QTimer(this);
    mPopTimer->setSingleShot(true);
    mPopTimer->setInterval(kClickDelayMs);

    mPopup = std::make_unique<CPopWidget>(QColor(28, 28, 28));
    mPopup->initSize(kPopupWidth, kPopupHeight);

    mSlider = new CResSlider(mPopup.get());
    mSlider->initSize(204, 24);
    mSlider->setRange(kMinZoom, kMaxZoom);
    mSlider->setPageStep(1);

    mMinusBtn = new CSvgButton(mPopup.get());
    mMinusBtn->setImagePrefixName(QStringLiteral("reduce"), true);
    mMinusBtn->setBtnBgTrans(true, false);
    mPlusBtn = new CSvgButton(mPopup.get());
    mPlusBtn->setImagePrefixName(QStringLiteral("increase"), true);
    mPlusBtn->setBtnBgTrans(true, false);

    mPopSplitLine = new CSplitLine(mPopup.get(), 0, true);
    mPopSplitLine->setSplitColor(QColor(20, 20, 20));

    mFitBtn = new CTextSvgButton(mPopup.get(), QStringLiteral("playwidget/fit"), tr("Fit"));
    styleRowButton(mFitBtn);
    mFitBtn->setBtnFontSize(10, false);
    mFitBtn->initTextSvgHeight(14);
    mFitBtn->initSize(kFitWidth, kRowHeight);
    addRightSeparator(mFitBtn);
    mBottomRow.append(mFitBtn);

    // Gives (268 - 68) / 4 + 1 = 51. The row is then 68 + 4 * 51 = 272 wide, 4 more than the
    // pop-up, so the last preset's separator at 271 falls outside and is cut off.
    const int presetWidth = (kPopupWidth - kFitWidth) / 4 + 1;
    for (int percent : {50, 100, 150, 200}) {
        auto* preset = new CTextButton(mPopup.get(), QString::number(percent) + QStringLiteral("%"));
        styleRowButton(preset);
        preset->setBtnFontSize(10, false);
        preset->setBtnData(percent);
        preset->initSize(presetWidth, kRowHeight);
        addRightSeparator(preset);
        mBottomRow.append(preset);
    }

    applyStyle();

    connect(mZoomBtn, &CBaseButton::clicked, this, &CPlayerScaleWidget::onScaleBtnClicked);
    connect(mZoomBtn, &CBaseButton::dblClicked, this, &CPlayerScaleWidget::onScaleDblBtnClicked);
    connect(mMinusBtn, &CBaseButton::clicked, this, &CPlayerScaleWidget::onZoomInBtnClicked);
    connect(mPlusBtn, &CBaseButton::clicked, this, &CPlayerScaleWidget::onZoomOutBtnClicked);
    connect(mPopTimer, &QTimer::timeout, this, &CPlayerScaleWidget::onPopWidgetShow);
    connect(mSlider, &CBaseSlider::valueChanged, this, &CPlayerScaleWidget::onScaleSliderChanged);
    connect(mRefreshBtn, &CBaseButton::clicked, this, &CPlayerScaleWidget::sendPlayerRefreshClick);
    // Fit asks with 0, which lies outside the 10 to 400 range, and leaves mCurrent alone: the
    // resulting percent is known once setScale reports it.
    connect(mFitBtn, &CBaseButton::clicked, this, [this] { emit PlayerScaleChanged(0); });
    // Starts at 1 because index 0 is the Fit button, connected above; the entries after it are
    // CTextButton presets, which the cast relies on.
    for (int i = 1; i < mBottomRow.size(); ++i)
        connect(static_cast<CTextButton*>(mBottomRow[i]), &CBaseButton::clicked, this,
                &CPlayerScaleWidget::onScaleBtnClick);
    layoutControl();
}

// Defined here because CPopWidget is only forward-declared in the header and unique_ptr needs the
// full type to delete it. The slider and buttons inside the pop-up are its children and go with
// it.
CPlayerScaleWidget::~CPlayerScaleWidget() = default;

void CPlayerScaleWidget::applyStyle() {
    setStyleSheet(QStringLiteral("CPlayerScaleWidget {background-color:%1;border-radius:%2px;}")
                      .arg(colorTorgbString(mBgColor, true))
                      .arg(3 * mScale));
}

void CPlayerScaleWidget::syncSlider(int percent) {
    // The previous blocking state is put back, not plain false, so a call made while the signals
    // are already blocked does not release them.
    const bool blocked = mSlider->blockSignals(true);
    mSlider->setValue(percent);
    mSlider->blockSignals(blocked);
}

void CPlayerScaleWidget::setScale(int percent, bool showText) {
    mCurrent = percent;
    // The slider's value may have a fraction. A drag to 120.4 asks for 120, and when the player
    // answers 120 the truncated values agree, so the thumb is not pulled back.
    if (static_cast<int>(mSlider->getValue()) != percent) syncSlider(percent);
    if (showText)
        mZoomBtn->upSvgPrefixInfo(QStringLiteral("playwidget/suofang"),
                                  QString::number(percent) + QStringLiteral("%"));
}

// Takes over a typed zoom without emitting. Text that is no whole number or lies outside 10 to 400
// leaves mCurrent as it was: "9" and "12.5" are both ignored.
void CPlayerScaleWidget::onEditTextChanged(QString text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok && value >= kMinZoom && value <= kMaxZoom) mCurrent = value;
}

void CPlayerScaleWidget::onScaleBtnClicked() {
    mDoubleClicked = false;
    // A further click while the timer runs does not restart it, so the delay counts from the first
    // click.
    if (!mPopTimer->isActive()) mPopTimer->start();
}

// Stopping the timer drops the opening asked for by the first click, and mDoubleClicked holds
// onPopWidgetShow back until the next click clears it.
void CPlayerScaleWidget::onScaleDblBtnClicked() {
    if (mPopTimer->isActive()) mPopTimer->stop();
    emit PlayerScaleZero();
    mDoubleClicked = true;
}

void CPlayerScaleWidget::onPopWidgetShow() {
    if (mDoubleClicked || mPopup->isVisible()) return;
    // Minus, plus and the presets change mCurrent without moving the slider, so it is brought in
    // line before it is seen.
    syncSlider(mCurrent);

    const QPoint origin = mZoomBtn->mapToGlobal(QPoint(0, 0));
    const int x = origin.x() + mZoomBtn->width() / 2 - mPopup->width() / 2;
    int y = origin.y() + mZoomBtn->height();

    // The pop-up follows the main window's screen; without the main window it has no place.
    auto* window = qobject_cast<MainWindow*>(mServices.dialogs.getMainWindow());
    if (!window) return;
    const QRect available = window->getScreenAvailableGeometry();
    // QRect::bottom() is top + height - 1, hence the + 1. With the available area ending at 1080
    // and a pop-up 68 high, y = 1012 still fits, while 1013 gives 1081 and puts the pop-up above
    // the button.
    if (y + mPopup->height() > available.bottom() + 1) {
        mPopup->setArrowBottom(true);
        y = origin.y() - mPopup->height();
    } else {
        mPopup->setArrowBottom(false);
    }
    mPopup->move(x, y);
    // Has to follow setArrowBottom, because the arrow's side decides where the controls start.
    layoutPopup();
    mPopup->show();
    mPopup->raise();
    mPopup->setFocus();
}

void CPlayerScaleWidget::onScaleSliderChanged(double value) {
    const int zoom = value > kMaxZoom ? kMaxZoom : static_cast<int>(value);
    // Moves within one percent end here: going from 120.2 to 120.9 truncates to 120 both times and
    // emits once at most.
    if (zoom == mCurrent) return;
    mCurrent = zoom;
    if (static_cast<int>(mSlider->getValue()) != zoom) syncSlider(zoom);
    emit PlayerScaleChanged(zoom);
}

// Wired to the minus button, so it lowers the zoom. It steps from the current value, not to
// multiples of 5: 102 gives 97, and 12 stops at 10.
void CPlayerScaleWidget::onZoomInBtnClicked() {
    if (mCurrent == kMinZoom) return;
    mCurrent = std::max(kMinZoom, mCurrent - kZoomStep);
    emit PlayerScaleChanged(mCurrent);
}

// The plus button's counterpart: 398 gives 400, not 403, and at 400 nothing is emitted.
void CPlayerScaleWidget::onZoomOutBtnClicked() {
    if (mCurrent == kMaxZoom) return;
    mCurrent = std::min(kMaxZoom, mCurrent + kZoomStep);
    emit PlayerScaleChanged(mCurrent);
}

void CPlayerScaleWidget::onScaleBtnClick() {
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto* button = qobject_cast<CTextButton*>(sender());
    if (!button) return;
    const int percent = button->getBtnData().toInt();
    if (percent == mCurrent) return;
    mCurrent = percent;
    emit PlayerScaleChanged(percent);
}

// The widget filters its own events, as installed in the constructor. The separator spans the
// whole width and has to be placed again on a resize; the event still goes on to the base class.
bool CPlayerScaleWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Resize) layoutControl();
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

void CPlayerScaleWidget::layoutControl() {
    const double s = mScale;
    mRefreshBtn->move(scaledLength(2, s), 0);
    mSplitLine->setGeometry(0, scaledLength(25, s), width(), 1);
    mZoomBtn->move(scaledLength(2, s), scaledLength(26, s));
}

void CPlayerScaleWidget::layoutPopup() {
    const double s = mScale;
    const int popW = mPopup->width();
    const int popH = mPopup->height();
    const int d = scaledLength(8, s);
    // At scale 1 this is 68 - 8 - 20 = 40. With the arrow on top the slider row runs from 8 to 48
    // and the buttons from 48 to 68; with the arrow below, the buttons run from 40 to 60 and the
    // last 8 are left for the arrow.
    const int rowH = popH - d - scaledLength(20, s);
    const int y0 = mPopup->isArrowBottom() ? 0 : d;

    mMinusBtn->move(d, y0 + (rowH - mMinusBtn->height()) / 2);
    mSlider->move(mMinusBtn->x() + mMinusBtn->width() + d,
                  mMinusBtn->y() + (mMinusBtn->height() - mSlider->height()) / 2 - scaledLength(2, s));
    mPlusBtn->move(popW - d - mPlusBtn->width(), y0 + (rowH - mPlusBtn->height()) / 2);
    mPopSplitLine->setGeometry(0, y0 + rowH - 1, popW, 1);

    int x = 0;
    for (QWidget* button : mBottomRow) {
        button->move(x, y0 + rowH);
        if (auto* line = button->findChild<CSplitLine*>(QStringLiteral("rowSeparator")))
            line->setGeometry(button->width() - 1, 0, 1, button->height());
        x += button->width();
    }
}

void CPlayerScaleWidget::updateUI(const double& scale) {
    // Set first because applyStyle and both layouts read it. The children are scaled before the
    // layouts, which place them by their new widths and heights.
    mScale = scale;
    mZoomBtn->updateUI(scale);
    mRefreshBtn->updateUI(scale);
    mPopup->updateUI(scale);
    mMinusBtn->updateUI(scale);
    mSlider->updateUI(scale);
    mPlusBtn->updateUI(scale);
    for (QWidget* button : mBottomRow) static_cast<CBaseButton*>(button)->updateUI(scale);
    applyStyle();
    applyDesignSize();
    layoutControl();
    layoutPopup();
}
