/*
 * Couples a combo box to a QListWidget whose rows are CSuperAiItem widgets, and to a CSuperEdit
 * that shows the current entry in the closed box. Row numbers match the entry list; separator rows
 * hold no widget, so loops over the rows check itemWidget for null. Colours, sizes and scale are
 * kept in members, from which setItems equips new rows and applyStyle rebuilds the style sheets. A
 * user's choice runs from activated through onColorItemChaengd to comboxModeChanged. The font size
 * is best set before setItems, which measures with it, and the source size after, since it reaches
 * only existing rows.
 */
#include "src/windows/mainwindow/CSuperAiCombox.h"

#include <QEvent>
#include <QFont>
#include <QListWidget>
#include <QScrollBar>

#include "src/platform/component/ComponentFunctions.h"
#include "src/windows/mainwindow/CSuperAiItem.h"
#include "src/windows/mainwindow/CSuperEdit.h"

namespace {

const QColor kCurrentBadge(255, 189, 0);

// applyStyle fills the places in number order: %1 to %3 colours, %4 radius, %5 drop-down width, %6
// arrow picture, %7 arrow side. One arg call replaces both uses of %4 or %7, so a new place needs
// an arg call at the matching position.
const char* kBoxStyle =
    "CSuperAiCombox{background-color: %1; color:%2;border: 1px solid %3; border-radius: %4px;}\n"
    "QComboBox::drop-down{subcontrol-origin: padding;subcontrol-position: top right;width: %5px;"
    "border-left-width: 0px;border-left-color: darkgray;border-left-style: solid;border-radius: %4px;}\n"
    "CSuperAiCombox:disabled {color:rgb(86,86,86);}"
    "CSuperAiCombox::down-arrow{border-image: url(%6);width:%7px;height:%7px;}";
const char* kViewStyle =
    "CSuperAiCombox QAbstractItemView{background: %1;selection-background-color: %3;color:%2;outline:1px}\n"
    "CSuperAiCombox QAbstractItemView::item{height: %4px; min-height: %4px;}"
    "CSuperAiCombox QAbstractItemView::item:hover{background-color:%3;padding-top:0px;padding-bottom:0px;}"
    "CSuperAiCombox QAbstractItemView::item:selected{background-color:%3;padding-top:0px;padding-bottom:0px;}"
    "CSuperAiCombox "
    "QAbstractItemView::item:disabled{background-color:%1;padding-top:0px;padding-bottom:0px;}";

}  // namespace

CSuperAiCombox::CSuperAiCombox(IAppChoices& choices, const AppSettings& settings, QWidget* parent)
    : QComboBox(parent), mChoices(choices), mSettings(settings) {
    mView = new QListWidget(this);
    mEdit = new CSuperEdit(mSettings.fonts, this);
    // The list's own model has to become the combo box's before setView; otherwise setView would
    // give the list another model, which a QListWidget does not accept.
    setModel(mView->model());
    setView(mView);
    setLineEdit(mEdit);
    setContextMenuPolicy(Qt::NoContextMenu);
    mView->installEventFilter(this);

    mHideTimer.setSingleShot(true);
    mHideTimer.setInterval(kHideDelayMs);
    connect(&mHideTimer, &QTimer::timeout, this, [this] {
        if (mPopupShown || mView->isVisible()) {
            // Calls the base class directly: the override would only start the timer again and the
            // list would never close.
            QComboBox::hidePopup();
            mPopupShown = false;
        }
    });
    applyStyle(mScale);
    connect(this, &QComboBox::activated, this, &CSuperAiCombox::onColorItemChaengd);
    connect(mEdit, &CSuperEdit::sendShowComboxPop, this, &CSuperAiCombox::onShowComboxPup);
    connect(mView, &QListWidget::itemSelectionChanged, this, &CSuperAiCombox::onComboxListSelect);
}

// Null for a row out of range and for a separator, which has no widget.
CSuperAiItem* CSuperAiCombox::itemWidget(int row) const {
    QListWidgetItem* item = mView->item(row);
    return item ? qobject_cast<CSuperAiItem*>(mView->itemWidget(item)) : nullptr;
}

void CSuperAiCombox::setItems(const QList<SuperAIData>& list) {
    mItems = list;
    QStringList texts;
    for (const SuperAIData& entry : list) {
        if (!entry.text.isEmpty()) texts << entry.text;
    }
    QFont font(mSettings.fonts.getFontFamily());
    font.setPixelSize(mFontPixelSize);
    // Measured with the unscaled font, plus 24 of room and at least 48: a text width of 60 gives
    // 84, one of 20 gives 48. All rows and the closed box share this width.
    mBadgeWidth = qMax(48, getTextGroupWidth(font, texts) + 24);

    // clear and the insertions change the current index, which must not be reported as a change by
    // the user.
    const bool blocked = blockSignals(true);
    clear();
    for (int i = 0; i < list.size(); ++i) {
        const SuperAIData& entry = list.at(i);
        if (entry.text.isEmpty()) {
            // An entry with empty text becomes a separator. It still takes a row, so row i stays
            // entry i, and without flags it cannot be selected.
            insertSeparator(i);
            if (QListWidgetItem* item = mView->item(i)) item->setFlags(Qt::NoItemFlags);
            continue;
        }
        auto* widget = new CSuperAiItem(mChoices, mSettings, entry, this);
        widget->setTextColor(mTextColor);
        widget->setBadgeWidth(mBadgeWidth);
        widget->setFontPixelSize(mFontPixelSize);
        widget->updateUI(mScale);
        auto* item = new QListWidgetItem(mView);
        item->setSizeHint(QSize(0, static_cast<int>(mItemHeight * mScale)));
        // A disabled entry cannot be selected or chosen.
        if (!entry.enabled) item->setFlags(Qt::NoItemFlags);
        mView->setItemWidget(item, widget);
    }
    blockSignals(blocked);
    applyStyle(mScale);
}

// Walks all rows even after a match, so that the others lose their highlight. If no entry is
// equal, the index and the badge in the box stay as they were.
void CSuperAiCombox::setCurrentData(const SuperAIData& data) {
    for (int row = 0; row < mView->count(); ++row) {
        CSuperAiItem* widget = itemWidget(row);
        if (!widget) continue;
        if (widget->entry() == data) {
            const bool blocked = blockSignals(true);
            setCurrentIndex(row);
            blockSignals(blocked);
            mEdit->setBadgeWidth(mBadgeWidth);
            mEdit->setEntry(widget->entry(), kCurrentBadge);
        } else {
            widget->clearHighlight();
        }
    }
}

// activated also fires when the current entry is chosen again, so comboxModeChanged can repeat the
// same entry. Separators and disabled entries end here without a signal.
void CSuperAiCombox::onColorItemChaengd(int index) {
    if (index < 0 || index >= mView->count()) return;
    CSuperAiItem* widget = itemWidget(index);
    if (!widget || !widget->entry().enabled) return;
    mEdit->setBadgeWidth(mBadgeWidth);
    mEdit->setEntry(widget->entry(), kCurrentBadge);
    emit comboxModeChanged(widget->entry());
}

void CSuperAiCombox::onComboxListSelect() {
    for (int row = 0; row < mView->count(); ++row) {
        if (CSuperAiItem* widget = itemWidget(row)) widget->setSelected(mView->item(row)->isSelected());
    }
}

void CSuperAiCombox::onShowComboxPup() {
    // Both conditions count: for an empty list QComboBox::showPopup opens nothing although
    // mPopupShown is set, and the next click then tries to open again.
    if (mPopupShown && mView->isVisible())
        hidePopup();
    else
        showPopup();
}

void CSuperAiCombox::showPopup() {
    mPopupShown = true;
    // Drops a hide still waiting, which would otherwise close the list just opened.
    mHideTimer.stop();
    QComboBox::showPopup();
}

// Only starts the delay; the timer's handler does the hiding. Until then mPopupShown stays true,
// so a click on the box within these 80 ms asks to hide again, not to reopen. A running timer is
// not restarted.
void CSuperAiCombox::hidePopup() {
    if ((mPopupShown || mView->isVisible()) && !mHideTimer.isActive()) mHideTimer.start();
}

void CSuperAiCombox::setSourceSize(const QSize& size) {
    for (int row = 0; row < mView->count(); ++row) {
        if (CSuperAiItem* widget = itemWidget(row)) widget->setSourceSize(size);
    }
    mEdit->setSourceSize(size);
}

void CSuperAiCombox::setFontPixelSize(int size) {
    // Kept for rows made later. The badge width is not measured again here; it stays that of the
    // last setItems.
    mFontPixelSize = size;
    for (int row = 0; row < mView->count(); ++row) {
        if (CSuperAiItem* widget = itemWidget(row)) widget->setFontPixelSize(size);
    }
    mEdit->setFontPixelSize(size);
    applyStyle(mScale);
}

void CSuperAiCombox::setItemHeight(int height) {
    mItemHeight = height;
    for (int row = 0; row < mView->count(); ++row)
        mView->item(row)->setSizeHint(QSize(0, static_cast<int>(mItemHeight * mScale)));
    applyStyle(mScale);
}

void CSuperAiCombox::setColors(const QColor& text, const QColor& background, const QColor& hoverBackground) {
    mTextColor = text;
    mBgColor = background;
    mHoverBgColor = hoverBackground;
    for (int row = 0; row < mView->count(); ++row) {
        if (CSuperAiItem* widget = itemWidget(row)) widget->setTextColor(text);
    }
    mEdit->setTextColor(text);
    applyStyle(mScale);
}

void CSuperAiCombox::setHoverBorderColor(const QColor& color) {
    mHoverBorderColor = color;
    applyStyle(mScale);
}

void CSuperAiCombox::updateUI(const double& scale) {
    // Stored before applyStyle, which takes the font size from mScale and the other lengths from
    // its argument.
    mScale = scale;
    applyStyle(scale);
    for (int row = 0; row < mView->count(); ++row) {
        if (CSuperAiItem* widget = itemWidget(row)) widget->updateUI(scale);
        mView->item(row)->setSizeHint(QSize(0, static_cast<int>(mItemHeight * scale)));
    }
    mEdit->updateUI(scale);
    applyDesignSize();
}

bool CSuperAiCombox::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            if (isEnabled()) {
                mHovered = true;
                applyStyle(mScale);
            }
            break;
        case QEvent::Leave:
            if (isEnabled()) {
                mHovered = false;
                applyStyle(mScale);
            }
            break;
        // The radius and arrow size come from the height and the arrow picture from the enabled
        // state, so both events need new style sheets.
        case QEvent::Resize:
        case QEvent::EnabledChange:
            applyStyle(mScale);
            break;
        // Accepted and ended here, so the turn does not reach the parent widgets either.
        case QEvent::Wheel:
            // The wheel never changes the entry.
            event->accept();
            return true;
        default:
            break;
    }
    return QComboBox::event(event);
}

void CSuperAiCombox::applyStyle(double s) {
    QFont font(mSettings.fonts.getFontFamily());
    font.setPixelSize(qMax(1, static_cast<int>(mFontPixelSize * mScale)));
    setFont(font);
    const int h = height();
    // Limits the corner to a fifth of the height: at scale 1 a box 24 high keeps 4, since 24 / 5
    // is 4.8, while one 15 high gets 3.
    const int radius = (4 * s > h / 5.0) ? h / 5 : static_cast<int>(4 * s);
    const QColor background = mHovered ? mHoverBgColor : mBgColor;
    const QString arrow = !isEnabled() ? ":/res/png/xiala_dis.png"
                          : mHovered   ? ":/res/png/xiala_hover.png"
                                       : ":/res/png/xiala_nor.png";
    // Without hover the border takes the background's colour. It is then invisible but keeps its
    // one pixel, so the content does not shift when the pointer enters.
    const QString box = QString::fromLatin1(kBoxStyle)
                            .arg(colorTorgbString(background, false), colorTorgbString(mTextColor, false),
                                 colorTorgbString(mHovered ? mHoverBorderColor : background, false))
                            .arg(radius)
                            .arg(h - radius)
                            .arg(arrow)
                            .arg(h);
    const QString view = QString::fromLatin1(kViewStyle)
                             .arg(colorTorgbString(mViewBgColor, false), colorTorgbString(mTextColor, false),
                                  colorTorgbString(mViewSelectColor, false))
                             .arg(mItemHeight * s, 0, 'g');
    setStyleSheet(box + view);
    mEdit->setStyleSheet(QStringLiteral("CSuperEdit{background-color: %1; border-radius: %2px;}")
                             .arg(colorTorgbString(background, false))
                             .arg(qMin(h / 5.0, 4.0) * s, 0, 'g'));
    mView->verticalScrollBar()->setStyleSheet(
        scrollBarStyleSheet(static_cast<int>(6 * s), static_cast<int>(30 * s), "rgb(31,31,31)"));
}
