/*
 * Turns left-button drags into scroll bar movement through an event filter the area installs on
 * itself. A press records the start point, moves past the threshold shift the bars allowed by the
 * drag direction, and a release ends the drag. Key and wheel events are marked ignored.
 */
#include "src/ui/kit/CScrollArea.h"

#include <cstdlib>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

CScrollArea::CScrollArea(QWidget* parent, bool hideBars) : QScrollArea(parent), mHideBars(hideBars) {
    installEventFilter(this);
    if (hideBars) {
        // The bars shrink to nothing but keep their range and value, which dragging still writes.
        setStyleSheet(styleSheet() + QStringLiteral("QScrollBar:vertical{width:0px; height:0px;}"
                                                    "QScrollBar:horizontal{width:0px; height:0px;}"));
    }
}

bool CScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this) return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && hasFocus()) {
            mPressed = true;
            mDragging = false;
            mLastGlobalPos = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!mPressed) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // Until the drag starts, the distance is measured from the press, so small moves add up: 5
        // down, then 4 more, gives 9 and scrolls by all 9. Afterwards it is measured from the
        // previous move.
        const QPoint d = global - mLastGlobalPos;
        if (!mDragging && std::abs(d.x()) < 8 && std::abs(d.y()) < 8) break;
        mDragging = true;
        if (mDragDirection == 1 || mDragDirection == 2) verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
        if (mDragDirection == 1 || mDragDirection == 3) {
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
        }
        mLastGlobalPos = global;
        if (mHideBars) return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        mPressed = false;
        mDragging = false;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        event->ignore();
        // Returning true keeps the area from acting on the key, while the ignored event lets Qt
        // offer it to the parent.
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) return true;
        break;
    }
    case QEvent::Wheel:
        event->ignore();
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}
