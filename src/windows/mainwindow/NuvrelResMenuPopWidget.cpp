/*
 * Shows a long folder through a small pool of row widgets instead of one per entry. fill takes the
 * folder's entries, sets the slider range and grows the pool; scroolBarChange turns a pixel offset
 * into a first entry and a remainder, assigns cells to the rows, and layoutRows stacks them from
 * the first row's position. A press on a row is announced to the application and closes the popup.
 */
#include "src/windows/mainwindow/NuvrelResMenuPopWidget.h"

#include <algorithm>

#include <QWheelEvent>

#include "src/app/services/AppServices.h"
#include "src/platform/component/PSlider.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/windows/mainwindow/NuvrelResMenuItemWidget.h"
#include "src/ui/kit/UIStyle.h"

NuvrelResMenuPopWidget::NuvrelResMenuPopWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    UIStyle::getInstance()->setBackground(this, QStringLiteral("proTop"), false);
    mSlider = new PSlider(Qt::Vertical, this);
    UIStyle::getInstance()->setPSliderStyle(mSlider, QStringLiteral("speedV"));
    mSlider->setRange(0, 0);
    mSlider->hide();
    connect(mSlider, &CBaseSlider::valueChanged, this, [this](double value) { scroolBarChange(int(value)); });
    resize(int(kLogicalWidth * mScale - 8 * mScale), 0);
}

void NuvrelResMenuPopWidget::fill(const CellPtr& folder) {
    mFolder = folder;
    auto listed = std::dynamic_pointer_cast<LocalResourceFolder>(folder);
    if (!listed) return;
    mEntries = listed->GetCells();
    const int count = int(mEntries.size());
    mVisibleRows = std::min(count, kVisibleRows);
    int needed = count;
    int popupHeight = int(kRowHeight * mScale * count);
    if (count <= kVisibleRows) {
        mSlider->setRange(0, 0);
        mSlider->hide();
    } else {
        // The range is the pixel height that doesn't fit: 20 entries at scale 1 leave 8 rows, so 0
        // to 192. The handle shrinks by the same overflow, 288 - (480 - 288) = 96, and stops at
        // 40, which 24 entries already reach.
        mSlider->setRange(0, int(mScale * kRowHeight * (count - kVisibleRows)));
        mSlider->show();
        const int handle = int(288 * mScale) - int((kRowHeight * count - 288) * mScale);
        mSlider->setSliderHandHeight(std::max(handle, int(40 * mScale)));
        // Three rows more than are visible: scrolling shifts the pool up by less than two rows,
        // and the bottom must still be covered.
        needed = kVisibleRows + 3;
        popupHeight = int(kRowHeight * mScale * kVisibleRows);
    }
    resize(int(kLogicalWidth * mScale - 8 * mScale), popupHeight);
    while (mRows.size() < needed) {
        auto* row = new NuvrelResMenuItemWidget(mServices.settings.fonts, this);
        connect(row, &NuvrelResMenuItemWidget::sendSelectItem, this,
                &NuvrelResMenuPopWidget::onPopItemSelectSlt);
        mRows.append(row);
    }
    for (int i = 0; i < mRows.size(); ++i) mRows[i]->setInUse(i < needed);
    mSlider->setValue(0);
    // Called directly as well, so the rows get the new folder's cells even when the slider already
    // stood at 0.
    scroolBarChange(0);
}

void NuvrelResMenuPopWidget::scroolBarChange(int value) {
    if (mRows.isEmpty()) return;
    const int rowHeight = std::max(1, mRows.first()->height());
    int first = 0;
    // Keeps the shift under two rows and moves the rest into the entry index. With rows 24 high,
    // offset 100 gives first = 76 / 24 = 3 and a shift of 24 + 4 = 28, and entry 3 does belong at
    // 72 - 100 = -28.
    if (value > rowHeight) {
        first = (value - rowHeight) / rowHeight;
        value = rowHeight + value % rowHeight;
    }
    mRows.first()->move(0, -value);
    for (int k = 0; k < mRows.size(); ++k) {
        const size_t index = size_t(first + k);
        if (index < mEntries.size()) {
            mRows[k]->setCell(mEntries[index]);
            mRows[k]->updateUI(mScale);
            mRows[k]->setInUse(true);
        } else {
            mRows[k]->setInUse(false);
        }
    }
    layoutRows();
}

void NuvrelResMenuPopWidget::layoutRows() {
    int rowWidth = width();
    if (mSlider->getMaximum() > 0) {
        const int bar = int(6 * mScale);
        mSlider->setGeometry(width() - bar, 0, bar, height());
        rowWidth -= bar;
    }
    int y = mRows.isEmpty() ? 0 : mRows.first()->y();
    const int rowHeight = int(kRowHeight * mScale);
    for (NuvrelResMenuItemWidget* row : mRows) {
        if (!row->inUse()) {
            row->hide();
            continue;
        }
        row->setGeometry(0, y, rowWidth, rowHeight);
        row->show();
        y += rowHeight;
    }
}

void NuvrelResMenuPopWidget::onPopItemSelectSlt(CellPtr cell) {
    mServices.events.announceResPopMenuSelect(cell);
    hide();
}

bool NuvrelResMenuPopWidget::event(QEvent* event) {
    if (event->type() == QEvent::Wheel && mSlider->getMaximum() > 0) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // One usual wheel notch is 120, so it moves 60 pixels, or two and a half rows at scale 1.
        const double value =
            std::clamp(mSlider->getValue() - wheel->angleDelta().y() / 2.0, 0.0, mSlider->getMaximum());
        mSlider->setValue(value, true);
        return true;
    }
    return UpdateInterfaceWidget::event(event);
}

void NuvrelResMenuPopWidget::updateUI(const double& scale) {
    mScale = scale;
    mSlider->updateUI(scale);
    for (NuvrelResMenuItemWidget* row : mRows) row->updateUI(scale);
}
