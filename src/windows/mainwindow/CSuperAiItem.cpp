/*
 * Paints one list row: a badge with the entry's text and, beside it, the output size worked out
 * for the current image. The setters store a value and request a repaint, and paintEvent draws
 * from what is stored. The hint is computed in setSourceSize and not while painting, so after a
 * change of style or custom scale the row keeps its old hint until setSourceSize runs again.
 */
#include "src/windows/mainwindow/CSuperAiItem.h"

#include <QEvent>
#include <QPainter>

#include "src/ai/effects/SRSScale.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/foundation/log/CLog.h"

namespace {

// One plan shared by every hint; it only computes output sizes.
std::shared_ptr<SRScalingPipeline> sharedPlan() {
    // Built on the first call, so nothing is created until a row first needs a planned size.
    // Because the rows share this object, setSourceSize calls Init right before it reads the
    // output size.
    static const std::shared_ptr<SRScalingPipeline> plan = SRScalingPipeline::Create();
    return plan;
}

}  // namespace

CSuperAiItem::CSuperAiItem(IAppChoices& choices, const AppSettings& settings, const SuperAIData& entry,
                           QWidget* parent)
    : UpdateInterfaceWidget(parent), mChoices(choices), mSettings(settings), mEntry(entry) {
    setAttribute(Qt::WA_Hover, true);
}

void CSuperAiItem::setTextColor(const QColor& color) {
    mTextColor = color;
    update();
}

void CSuperAiItem::setBadgeWidth(int width) {
    mBadgeWidth = width;
    update();
}

void CSuperAiItem::setFontPixelSize(int size) {
    mFontPixelSize = size;
    update();
}

void CSuperAiItem::setSelected(bool selected) {
    mSelected = selected;
    update();
}

// Drops hover as well as selection. A pointer resting on the row sends no new Enter event, so the
// row stays plain until the pointer leaves and comes back or the row is selected.
void CSuperAiItem::clearHighlight() {
    mHovered = false;
    mSelected = false;
    update();
}

void CSuperAiItem::updateUI(const double& scale) {
    mScale = scale;
    update();
}

void CSuperAiItem::setSourceSize(const QSize& size) {
    mSourceSize = size;
    // Cleared before any check, so a plan that fails or an entry without a size can't leave the
    // previous image's hint on show.
    mHint.clear();
    if (mEntry.kind == 0 && size.width() != 0 && size.height() != 0) {
        const int value = mEntry.value.toInt();
        if (value == 1000 || value == 2000 || value == 3000 || value == 4000) {
            // A plan that cannot be made (no catalogue yet, no model for the style) gives no
            // hint; the planner's own checks throw, which must not reach the event loop.
            try {
                auto plan = sharedPlan();
                if (plan &&
                    plan->Init(PairF(size.width(), size.height()), mChoices.getCurrentStyle().toStdString(),
                               SRSScale::FromResolution(value / 1000), std::string())) {
                    // The sizes are cut to whole numbers, not rounded: 1919.9 would show as 1919.
                    const PairF out = plan->GetOutputSize();
                    mHint = QStringLiteral("%1 X %2")
                                .arg(static_cast<int>(out.x.value))
                                .arg(static_cast<int>(out.y.value));
                }
            } catch (const std::exception& error) {
                CLogLog1(LOGLEVEL_WARN, "superaicombox", __LINE__, "no output size hint: %s", error.what());
            }
        } else if (value == -1) {
            // -1 marks a custom size that isn't set; if either side still holds it after the call,
            // the hint stays empty.
            int w = -1;
            int h = -1;
            mSettings.models.getCustomScale(w, h);
            if (w != -1 && h != -1) mHint = QStringLiteral("%1 X %2").arg(w).arg(h);
        }
    }
    update();
}

QColor CSuperAiItem::badgeColor() const {
    // Either a disabled widget or a disabled entry fades the badge; paintEvent fades the text
    // under the same condition.
    const int alpha = (!isEnabled() || !mEntry.enabled) ? 155 : 255;
    QColor color = mEntry.light ? QColor(255, 214, 82) : QColor(255, 189, 0);
    // Green replaces both yellows for kind 0 with a value above 100: 2000 turns green, while the
    // custom entry's -1 stays yellow.
    if (mEntry.kind == 0 && mEntry.value.toInt() > 100) color = QColor(10, 223, 40);
    color.setAlpha(alpha);
    return color;
}

bool CSuperAiItem::event(QEvent* event) {
    if (event->type() == QEvent::Enter) {
        mHovered = true;
        update();
    } else if (event->type() == QEvent::Leave) {
        mHovered = false;
        update();
    }
    // Enter and Leave go on to the base class like the other events; that call is also what gets
    // paintEvent invoked.
    return UpdateInterfaceWidget::event(event);
}

void CSuperAiItem::paintEvent(QPaintEvent*) {
    const double s = mScale;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeColor());
    // At scale 1.5, height 36 and badge width 48 this gives x 6, y 3, width 72 and height 30.
    const QRect badge(static_cast<int>(4 * s), static_cast<int>(2 * s), static_cast<int>(mBadgeWidth * s),
                      static_cast<int>(height() - 4 * s));
    painter.drawRoundedRect(badge, 2 * s, 2 * s);

    QFont font(mSettings.fonts.getFontFamily());
    // QFont rejects pixel sizes of zero or less, hence the floor of 1 for very small scales.
    font.setPixelSize(qMax(1, static_cast<int>(mFontPixelSize * s)));
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QColor text = mTextColor;
    if (!isEnabled() || !mEntry.enabled) text.setAlpha(155);
    painter.setPen(text);
    painter.drawText(badge, Qt::AlignCenter, mEntry.text);

    if (!mHint.isEmpty()) {
        painter.setPen((mHovered || mSelected) ? QColor(255, 255, 255) : QColor(115, 115, 115));
        font.setPixelSize(qMax(1, static_cast<int>(10 * s)));
        painter.setFont(font);
        // The hint is centred in the space between the badge's right edge and the widget's right
        // edge, not in the whole row.
        painter.drawText(QRect(badge.right(), static_cast<int>(2 * s), width() - badge.right(),
                               static_cast<int>(height() - 4 * s)),
                         Qt::AlignCenter, mHint);
    }
}
