/*
 * Shows rows of text pairs in a child list beside a thin vertical slider and keeps both at the
 * same scroll position. setRows, a resize and a scale change all end in layoutOverlay, which
 * places the two children and then works out the slider's range from the row count. The wheel goes
 * through scrollTo, a slider move through the handlers connected in the constructor; both ways
 * write the list's scrollOffset, mark it dirty and ask for a repaint.
 */
#include "src/windows/mainwindow/NuvrelSuperInfoWidget.h"

#include <algorithm>

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>

#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/component/PSlider.h"
#include "src/windows/mainwindow/NuvrelInfoWidget.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/Logging.h"

NuvrelSuperInfoWidget::NuvrelSuperInfoWidget(IExportSettings& exports, QWidget* parent)
    : UpdateInterfaceWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    mList = new NuvrelInfoWidget(true, this);
    // The call gets the address of mSlider and fills it in, so the connects below have to follow
    // it.
    UIStyle::getInstance()->createPSlider(this, &mSlider, QStringLiteral("speedV"));
    mExpFormat = exports.getExpFormat();
    mExpExif = exports.getExpExif();
    connect(mSlider, &PSlider::pressedValue, this, [this](double value, bool /*pressed*/) {
        mList->scrollOffset = static_cast<int>(value);
        mList->dirty = true;
        mList->update();
    });
    connect(mSlider, &CBaseSlider::valueChanged, this, [this](double value) {
        mList->scrollOffset = static_cast<int>(value);
        mList->dirty = true;
        mList->update();
    });
}

// std::map sorts by key, so a caller that walks the fields meets Exif.Image.Artist first, not the
// order written here. The static table is built on the first call and the reference stays valid
// afterwards.
const std::map<QString, QString>& NuvrelSuperInfoWidget::exifFields() {
    static const std::map<QString, QString> fields{
        {QStringLiteral("Exif.Image.ImageDescription"), QStringLiteral("Description")},
        {QStringLiteral("Exif.Image.Artist"), QStringLiteral("Artist")},
        {QStringLiteral("Exif.Image.Copyright"), QStringLiteral("Copyright")},
        {QStringLiteral("Exif.Image.Rating"), QStringLiteral("Rating")},
        {QStringLiteral("Exif.Image.XPTitle"), QStringLiteral("XPTitle")},
        {QStringLiteral("Exif.Image.XPSubject"), QStringLiteral("Subject")},
        {QStringLiteral("Exif.Image.XPKeywords"), QStringLiteral("Keywords")},
        {QStringLiteral("Exif.Image.XPComment"), QStringLiteral("Comment")},
        {QStringLiteral("Exif.Photo.UserComment"), QStringLiteral("UserComment")},
    };
    return fields;
}

void NuvrelSuperInfoWidget::setRows(const QList<QPair<QString, QString>>& rows) {
    mList->rows = rows;
    mRowCount = static_cast<int>(rows.size());
    mList->dirty = true;
    // Needs the new rows in place, since the slider's range is worked out from mList->rows.
    layoutOverlay();
    mList->update();
}

bool NuvrelSuperInfoWidget::event(QEvent* event) {
    if (event->type() == QEvent::FocusOut) emit sendInfoWidgetHide();
    return UpdateInterfaceWidget::event(event);
}

void NuvrelSuperInfoWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QLinearGradient gradient(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
    gradient.setColorAt(0, QColor(30, 30, 30, 255));
    gradient.setColorAt(0.7, QColor(30, 30, 30, 125));
    gradient.setColorAt(1, QColor(51, 51, 51, 50));
    painter.fillRect(rect(), gradient);
}

void NuvrelSuperInfoWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    mFlag = true;
    layoutOverlay();
}

void NuvrelSuperInfoWidget::layoutOverlay() {
    const double s = mScale;
    const int W = width();
    const int H = height();
    const int bar = scaledLength(6, s);
    mList->setGeometry(0, 1, W - bar, H);
    mSlider->setGeometry(W - bar, 1, bar, H);
    updateSliderRange();
}

// Five rows count as the visible part, so the slider covers only the rows beyond them: 8 rows at
// scale 1 give a maximum of 3 row heights. With fewer than 6 rows the range is 0, which also makes
// wheelEvent ignore the wheel.
void NuvrelSuperInfoWidget::updateSliderRange() {
    const double s = mScale;
    const int H = height();
    const int rows = static_cast<int>(mList->rows.size());
    if (rows < 6) {
        mSlider->setRange(0, 0);
        mSlider->hide();
        return;
    }
    const int maximum = static_cast<int>((rows - 5) * NuvrelInfoWidget::kRowHeight * s);
    mSlider->setRange(0, maximum);
    mSlider->show();
    LOG_DEBUG("upSliderStyle height %d maximum %d", H, maximum);
    // The handle loses one pixel for each pixel of scroll range, down to 40 scaled pixels: at
    // height 200 and scale 1 a maximum of 90 gives 110, and a maximum of 180 gives 40 instead of
    // 20.
    const int handle = H - maximum > 40 * s ? H - maximum : scaledLength(40, s);
    mSlider->setSliderHandHeight(handle);
}

void NuvrelSuperInfoWidget::scrollTo(int offset) {
    const int clamped = std::clamp(offset, 0, static_cast<int>(mSlider->getMaximum()));
    mSlider->setValue(clamped);
    mList->scrollOffset = clamped;
    mList->dirty = true;
    mList->update();
}

void NuvrelSuperInfoWidget::wheelEvent(QWheelEvent* event) {
    if (mSlider->getMaximum() <= 0) return;
    const int step = static_cast<int>(NuvrelInfoWidget::kRowHeight * mScale);
    const int delta = event->angleDelta().y();
    scrollTo(static_cast<int>(mSlider->getValue()) + (delta < 0 ? step : -step));
}

void NuvrelSuperInfoWidget::updateUI(const double& scale) {
    // Stored first because layoutOverlay and the slider range read it.
    mScale = scale;
    UIStyle::getInstance()->setPSliderStyle(mSlider, QStringLiteral("speedV"));
    mList->updateUI(scale);
    mSlider->updateUI(scale);
    applyDesignSize();
    layoutOverlay();
}
