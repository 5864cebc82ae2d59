/*
 * Paints one popup row and turns a mouse press into sendSelectItem with the row's cell, all inside
 * event(). The popup hands the same widget different cells while scrolling, so the row keeps no
 * state tied to an entry beyond the cell pointer and the hover flag.
 */
#include "src/windows/mainwindow/NuvrelResMenuItemWidget.h"

#include <QEvent>
#include <QFont>
#include <QPainter>

#include "src/host/resources/Cell.h"

NuvrelResMenuItemWidget::NuvrelResMenuItemWidget(IUiFonts& fonts, QWidget* parent)
    : UpdateInterfaceWidget(parent), mFonts(fonts) {
    setAttribute(Qt::WA_Hover, true);
}

void NuvrelResMenuItemWidget::setCell(const CellPtr& cell) {
    if (cell == mCell) return;
    mCell = cell;
    update();
}

bool NuvrelResMenuItemWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Cleared before the signal because the popup hides itself on it; the row then isn't
            // still lit when shown again.
            mHovered = false;
            emit sendSelectItem(mCell);
            return true;
        case QEvent::Enter:
            mHovered = true;
            update();
            break;
        case QEvent::Leave:
            mHovered = false;
            update();
            break;
        case QEvent::Paint:
            if (mCell) {
                QPainter painter(this);
                if (mHovered) painter.fillRect(rect(), QColor(50, 50, 50));
                QFont font(mFonts.getFontFamily());
                // Qt needs a pixel size above zero, and a small scale such as 0.05 would give
                // int(0.6) = 0.
                font.setPixelSize(qMax(1, int(12 * mScale)));
                painter.setFont(font);
                painter.setPen(QColor(200, 200, 200));
                const QRect box(int(6 * mScale), 0, int(width() - 6 * mScale), height());
                const QString title = QString::fromStdString(mCell->GetTitle());
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                                 painter.fontMetrics().elidedText(title, Qt::ElideMiddle, box.width()));
            }
            return true;
        default:
            break;
    }
    return UpdateInterfaceWidget::event(event);
}
