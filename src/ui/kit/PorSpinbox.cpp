/*
 * Keeps the edit's text, mValue and the gesture flags of a number box in step, through an event
 * filter set on both the box and its edit. Buttons and keys end in stepOnce; typed text passes
 * readNumber, snapped and the range before it reaches mValue; a Ctrl+drag merely emits an amount,
 * which the owner answers with setValue. mInChange marks an open gesture, so each start signal
 * gets one end signal whichever input closes it. mStepping lets setValue rewrite the text although
 * the edit has focus.
 */
#include "src/ui/kit/PorSpinbox.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

PorSpinbox::PorSpinbox(QWidget* parent, const QString& text, const QString& iconPath)
    : UpdateInterfaceWidget(parent), mText(text) {
    // The text wins over the icon when both are given; with neither, both pointers stay null, so
    // later code checks them.
    if (!text.isEmpty()) {
        UIStyle::getInstance()->createTextLabel(this, &mLabel, text, QString());
        mLabel->setAlignment(Qt::AlignCenter);
        mLabel->setTextColor(QColor(115, 115, 115), QColor(77, 77, 77));
        mLabel->initSize(20, 20);
    } else if (!iconPath.isEmpty()) {
        mIcon = new CSvgWidget(this, iconPath, true);
    }
    // A plain edit: the box itself reads, snaps and clamps the number, so the unit text shown
    // after it never reaches a numeric parser that would replace it by the minimum.
    mEdit = new CLineEdit(this, 0);
    mEdit->setBgColor(mBg);
    mEdit->setText(QStringLiteral("0.00"));
    mEdit->setEditFontSize(12);
    mUp = new CSvgButton(this);
    mUp->setImagePrefixName(QStringLiteral("spinbox/up"), true);
    mDown = new CSvgButton(this);
    mDown->setImagePrefixName(QStringLiteral("spinbox/down"), true);
    applyStyle(1.0);
    mRepeatTimer.setInterval(200);
    connect(&mRepeatTimer, &QTimer::timeout, this, &PorSpinbox::stepOnce);
    // Key auto-repeat can deliver releases and presses in quick succession. A release counts after
    // 200 ms without a new press, so a held key stays one gesture.
    mReleaseTimer.setInterval(200);
    mReleaseTimer.setSingleShot(true);
    connect(&mReleaseTimer, &QTimer::timeout, this, &PorSpinbox::onNarrowBtnRelese);
    mEdit->installEventFilter(this);
    installEventFilter(this);
    setFocusPolicy(Qt::ClickFocus);
    connect(mUp, &CBaseButton::pressed, this, &PorSpinbox::onNarrowBtnPress);
    connect(mDown, &CBaseButton::pressed, this, &PorSpinbox::onNarrowBtnPress);
    connect(mUp, &CBaseButton::released, this, &PorSpinbox::onNarrowBtnRelese);
    connect(mDown, &CBaseButton::released, this, &PorSpinbox::onNarrowBtnRelese);
    connect(mEdit, &CLineEdit::sigEditFinish, this, &PorSpinbox::onEditTextChangedFinish);
}

PorSpinbox::~PorSpinbox() {
    // A box that is a window closes in QWidget's destructor, when this part is gone: the focus
    // leaving its edit then must not commit the typed number into it, nor filter the edit's events.
    mEdit->disconnect(this);
    mEdit->removeEventFilter(this);
    removeEventFilter(this);
}

// For 0.01 the text has 4 characters with the point at index 1, so 4 - 1 - 1 = 2 decimals. A step
// of 0.00001 prints as "1e-05", has no point and gives 0.
int PorSpinbox::decimalsForStep(double step) {
    if (step >= 1) return 0;
    const QString text = QString::number(step, 'g', 6);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(text.size() - dot - 1);
}

double PorSpinbox::readNumber(const QString& text, const QString& unit) {
    QString t = text.trimmed();
    if (!unit.isEmpty() && t.endsWith(unit)) t.chop(unit.size());
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);  // QString::toDouble uses the C locale
    return ok && std::isfinite(v) ? v : 0.0;
}

QString PorSpinbox::fixed(double value) const {
    return QString::number(value, 'f', mDecimals);
}

// Leaves mValue alone; text that is not a number reads back as 0.
void PorSpinbox::showValueText(const QString& text) {
    mEdit->setText(mUnit.isEmpty() ? text : text + mUnit);
}

void PorSpinbox::reshow() {
    showValueText(fixed(mValue));
}

// Clamps to the range, letting -1 through after allowMinusOne, and rounds to the shown decimals:
// 1.239 at two decimals is stored as 1.24.
void PorSpinbox::setValue(double v, bool force) {
    double nv = v;
    if (mMin > v) nv = mMin;
    if (v > mMax) nv = mMax;
    if (mAllowMinusOne && v == -1) nv = -1;
    bool doUpdate = false;
    // Inside a gesture, or with an unchanged value, the shown text decides whether there is
    // anything to do.
    if (nv != mValue && !mInChange) {
        doUpdate = true;
    } else {
        doUpdate = mEdit->text() != (mUnit.isEmpty() ? fixed(nv) : fixed(nv) + mUnit);
    }
    if (!doUpdate) return;
    bool ok = false;
    const double rounded = fixed(nv).toDouble(&ok);
    mValue = ok ? rounded : nv;
    // mValue is already updated here, but text the user may be typing stays untouched unless
    // mStepping or force allows the rewrite.
    if (!(mEdit->hasFocus() && !mStepping && !force)) reshow();
}

// Does not pull mValue into the new limits; a later setValue applies them.
void PorSpinbox::setRange(double minimum, double maximum, int decimals) {
    if (minimum == mMin && maximum == mMax && decimals == mDecimals) return;
    mMin = minimum;
    mMax = maximum;
    mDecimals = decimals;
    mEdit->setEditDecimal(decimals);
    reshow();
}

void PorSpinbox::setDecimals(int decimals) {
    if (decimals == mDecimals) return;
    mDecimals = decimals;
    mEdit->setEditDecimal(decimals);
    reshow();
}

// The step also sets the decimals, so call order matters: setRange(0, 1, 2) and then
// setPageStep(0.1) ends with one decimal, the reverse order with two.
void PorSpinbox::setPageStep(double step) {
    mStep = step;
    const int d = decimalsForStep(step);
    if (d != mDecimals) {
        mDecimals = d;
        mEdit->setEditDecimal(d);
        reshow();
    }
}

void PorSpinbox::setUnitText(const QString& unit) {
    mUnit = unit;
    reshow();
}

void PorSpinbox::setBgColor(const QColor& color) {
    mBg = color;
    mEdit->setBgColor(color);
    applyStyle(mScale);
}

void PorSpinbox::setBgEnColor(const QColor& color) {
    mBgEn = color;
    mEdit->setBgEnColor(color);
    applyStyle(mScale);
}

void PorSpinbox::setBorderColors(const QColor& normal, const QColor& hovered) {
    mBorder = normal;
    mBorderHover = hovered;
}

void PorSpinbox::setTextColor(const QColor& color) {
    mEdit->setTextColor(color);
}

void PorSpinbox::setFontPixSize(int px) {
    if (mLabel) mLabel->setTextPixSize(px, false);
    mEdit->setEditFontSize(px);
}

void PorSpinbox::setIconLabelSize(int n) {
    if (!mLabel) return;
    mLabel->initSize(n, n);
}

void PorSpinbox::applyStyle(double scale) {
    setStyleSheet(QStringLiteral("PorSpinbox {background:%1;border-radius:%2px;%3}")
                      .arg(colorTorgbString(mBg, true), QString::number(4 * scale, 'g', 15),
                           QStringLiteral("border: 1px solid %1;")
                               .arg(colorTorgbString(mHovered ? mBorderHover : mBorder, true))));
}

void PorSpinbox::updateUI(const double& scale) {
    applyStyle(scale);
    if (scale > 0) mScale = scale;
    if (mLabel) mLabel->updateUI(mScale);
    if (mIcon) mIcon->updateUI(mScale);
    mEdit->updateUI(mScale);
    mUp->updateUI(mScale);
    mDown->updateUI(mScale);
    // Must follow the children's updateUI, because the resize event this can cause places them
    // from their new sizes.
    if (mDesign.width() > 0 && mDesign.height() > 0) resize(scaledLength(mDesign.width(), mScale), scaledLength(mDesign.height(), mScale));
}

// A QWidget subclass does not draw its style sheet background and border by itself; drawing
// PE_Widget does it.
void PorSpinbox::paintEvent(QPaintEvent* event) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    UpdateInterfaceWidget::paintEvent(event);
}

void PorSpinbox::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    const int w = width();
    const int h = height();
    int lead = 0;
    if (mLabel) {
        mLabel->move(0, (h - mLabel->height()) / 2);
        lead = mLabel->width();
    } else if (mIcon) {
        mIcon->move(0, (h - mIcon->height()) / 2);
        lead = mIcon->width();
    } else {
        lead = static_cast<int>(8 * s);
    }
    // At scale 1, a box of 100 by 24 with 16-wide buttons and no label or icon gives x = 100 - 4 -
    // 16 = 80. The edit then starts at 8 and is 80 - 8 - 4 = 68 wide and 22 high, which leaves a
    // pixel for the border above and below.
    const int x = static_cast<int>(w - 4 * s - mDown->width());
    const int y0 = (h - mUp->height() - mDown->height()) / 2;
    mUp->move(x, y0);
    mDown->move(x, y0 + mUp->height());
    mEdit->setGeometry(lead, 1, static_cast<int>(x - lead - 4 * s), h - 2);
}

void PorSpinbox::startGesture() {
    if (!mInChange) {
        mInChange = true;
        emit spinValueStartChanged();
    }
}

void PorSpinbox::stepOnce() {
    // Set before the limit check, so a tick at the limit still counts and the release does not
    // step again.
    mSteppedSincePress = true;
    const double candidate = mStepUp ? std::min(mMax, mValue + mStep) : std::max(mMin, mValue - mStep);
    if (candidate == mValue) return;
    mValue = candidate;
    reshow();
    emit spinValueChanged(mValue);
}

void PorSpinbox::onNarrowBtnPress() {
    mStepUp = sender() == mUp;
    mSteppedSincePress = false;
    if (!mRepeatTimer.isActive()) mRepeatTimer.start();
    startGesture();
    // Taken after the start signal, so a value the owner sets in a directly connected handler
    // becomes the baseline for the changed flag.
    mStartValue = mValue;
}

// Serves the buttons, the key release timer and a gesture interrupted by a modal window. A press
// shorter than one timer interval has not stepped yet, so its single step happens here.
void PorSpinbox::onNarrowBtnRelese() {
    mRepeatTimer.stop();
    if (!mSteppedSincePress) stepOnce();
    if (mInChange) {
        mInChange = false;
        mStepping = true;
        emit spinValueEndChanged(mValue != mStartValue);
    }
}

// Raises a positive number whose whole part is not a multiple of the step to the next multiple:
// with step 5, 12 gives (trunc(2.4) + 1) * 5 = 15, while 10.7 stays because 10 divides evenly.
double PorSpinbox::snapped(double v) const {
    if (!mSnap) return v;
    const long long whole = static_cast<long long>(std::trunc(v));
    const long long step = static_cast<long long>(std::trunc(mStep));
    // A step below 1 truncates to 0 and must return here, before the remainder would divide by
    // zero.
    if (step == 0 || whole % step == 0) return v;
    return (std::trunc(static_cast<double>(whole) / mStep) + 1) * mStep;
}

void PorSpinbox::onEditTextChangedFinish() {
    double v = readNumber(mEdit->text(), mUnit);
    if (mSnap) {
        const double s = snapped(v);
        if (s != v) {
            v = s;
            mEdit->setText(fixed(v));
        }
    }
    // Equal to the number read at focus time means nothing was typed; a gesture still open is
    // closed as unchanged.
    if (v == mFocusValue) {
        leaveEdit();
        if (mInChange) {
            mInChange = false;
            emit spinValueEndChanged(false);
        }
        return;
    }
    if (v == mValue) {
        leaveEdit();
        return;
    }
    startGesture();
    v = std::max(mMin, std::min(mMax, v));
    showValueText(fixed(v));
    // Sent before mValue is assigned, so getValue in a directly connected handler still returns
    // the old number.
    emit spinValueChanged(v);
    mValue = v;
    // A later commit of the same text is "nothing typed" again.
    mFocusValue = v;
    if (mInChange) {
        mInChange = false;
        emit spinValueEndChanged(true);
    }
    leaveEdit();
}

void PorSpinbox::leaveEdit() {
    // Only take the focus back from our own edit; a commit caused by a click elsewhere keeps the
    // focus where the user put it.
    if (mEdit->hasFocus()) setFocus();
}

bool PorSpinbox::eventFilter(QObject* watched, QEvent* event) {
    const bool onEdit = watched == mEdit;
    if (watched != this && !onEdit) return UpdateInterfaceWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (isEnabled() && (mouse->buttons() & Qt::LeftButton)) {
            mMousePressed = true;
            mDragging = false;
            mLastMousePos = mouse->position().toPoint();
            mStartValue = mValue;
            mEdit->setFocus();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!mMousePressed || !(mouse->modifiers() & Qt::ControlModifier)) break;
        const QPoint pos = mouse->position().toPoint();
        const int dx = pos.x() - mLastMousePos.x();
        // mLastMousePos moves on with each report, not before, so slow movement adds up to the
        // threshold. With step 0.01 at scale 1, a first move of 6 pixels reports 0.02 and a next
        // one of 3 pixels reports 0.03.
        if (std::abs(dx) > 4 * mScale || mDragging) {
            startGesture();
            mStepping = true;
            double amount = 0;
            if (!mDragging) {
                amount = 2 * mStep;
                mDragging = true;
            } else {
                amount = mStep * std::abs(dx);
            }
            emit spinboxNarrowClick(dx > 0, amount);
            mLastMousePos = pos;
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (mMousePressed) {
            if (mInChange) {
                mInChange = false;
                emit spinValueEndChanged(mValue != mStartValue);
            }
            mMousePressed = false;
            mDragging = false;
            mStepping = false;
        }
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (onEdit && isEnabled() && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            mStepUp = key->key() == Qt::Key_Up;
            mSteppedSincePress = false;
            mReleaseTimer.stop();
            if (!mRepeatTimer.isActive()) mRepeatTimer.start();
            startGesture();
            mStartValue = mValue;
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        if (!onEdit) break;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !mReleaseTimer.isActive()) {
            mReleaseTimer.start();
        }
        return true;
    }
    case QEvent::FocusIn:
        // Read from the text, not from mValue: 1.26 shown with one decimal reads as 1.3, and an
        // untouched 1.3 must compare equal on commit.
        if (onEdit) mFocusValue = readNumber(mEdit->text(), mUnit);
        break;
    case QEvent::FocusOut: {
        // The key's release will go to the new focus widget, so without this stop the value would
        // run on.
        mRepeatTimer.stop();
        mMousePressed = false;
        mDragging = false;
        mStepping = false;
        mEdit->deselect();
        double v = readNumber(mEdit->text(), mUnit);
        if (mSnap) {
            const double s = snapped(v);
            if (s != v) {
                v = s;
                mEdit->setText(fixed(v));
            }
        }
        // A shown -1 ("not set") that the user did not change stays -1.
        const bool keptMinusOne = mAllowMinusOne && v == -1 && mValue == -1;
        if (!keptMinusOne && (v < mMin || v > mMax)) {
            const double c = std::max(mMin, std::min(mMax, v));
            setValue(c, true);
            emit spinValueChanged(c);
        }
        break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        if (isEnabled()) {
            mHovered = event->type() == QEvent::Enter;
            applyStyle(mScale);
        }
        break;
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        // Accepting the override makes Qt deliver the key as an ordinary press instead of
        // triggering a shortcut bound to it.
        event->accept();
        return true;
    case QEvent::WindowUnblocked:
        mRepeatTimer.stop();
        // A modal window can take the release that should have ended the gesture. The call is
        // queued so that the end signal comes after this event has been handled.
        if (mInChange) QMetaObject::invokeMethod(this, &PorSpinbox::onNarrowBtnRelese, Qt::QueuedConnection);
        mMousePressed = false;
        mDragging = false;
        mStepping = false;
        break;
    default:
        break;
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}
