/*
 * Lays out a row of draggable chips and turns a drag into a reorder. Each change to the chips, the
 * scale or the widget size goes through updateLabPos, which rebuilds the gaps, the drop zones and
 * the end point that dragging and painting read. While a chip is dragged, its reports choose a
 * drop zone and the blink timer repaints the caret. On release the move is signalled, the chip
 * list is reordered to match, and the drag state is reset.
 */
#include "src/app/settingwindow/OutDisNameCtn.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/OutDisNameLab.h"

OutDisNameCtn::OutDisNameCtn(IUiFonts& fonts, QWidget* parent)
    : UpdateInterfaceWidget(parent), mFonts(fonts) {
    setAttribute(Qt::WA_MouseTracking);
    mBlinkTimer = new QTimer(this);
    mBlinkTimer->setInterval(400);
    connect(mBlinkTimer, &QTimer::timeout, this, [this] {
        mBlinkOn = !mBlinkOn;
        update();
    });
    updateCtnStyle();
}

// initLabHeight has to run before updateUI, which scales the base size worked out there. The
// explicit show is needed because a child added to an already visible parent stays hidden.
OutDisNameLab* OutDisNameCtn::makeChip(const OutPixItem& item) {
    auto* chip = new OutDisNameLab(item, this);
    chip->initLabHeight(20);
    chip->updateUI(mScale);
    chip->show();
    connect(chip, &OutDisNameLab::sendDisLabMovePoint, this, &OutDisNameCtn::onDisLabMosePointSlt);
    return chip;
}

void OutDisNameCtn::setNameItems(const QList<OutPixItem>& items) {
    for (OutDisNameLab* chip : mChips) {
        // A chip dropped in the middle of its own drag must not report to the strip any more.
        chip->disconnect(this);
        chip->hide();
        // Deletion is deferred because a chip emits from its own event handler, which may still be
        // running when the list is rebuilt.
        chip->deleteLater();
    }
    mChips.clear();
    for (const OutPixItem& item : items) {
        if (item.used) mChips.append(makeChip(item));
    }
    updateLabPos(nullptr);
}

// Adding appends at the end of the strip. Removing takes out the first chip whose type matches and
// does nothing if there is none.
void OutDisNameCtn::updateNameItem(const OutPixItem& item, bool add) {
    if (add) {
        mChips.append(makeChip(item));
    } else {
        for (int i = 0; i < mChips.size(); ++i) {
            if (mChips[i]->type() == item.type) {
                OutDisNameLab* chip = mChips.takeAt(i);
                chip->disconnect(this);
                chip->hide();
                chip->deleteLater();
                break;
            }
        }
    }
    updateLabPos(nullptr);
}

// Walks the chips from left to right and places each one except skip, whose slot is still counted,
// so the others do not close up while it is being dragged. For n chips it yields n - 1 gaps and n
// + 1 drop zones, as long as every chip's item is marked used.
void OutDisNameCtn::updateLabPos(QWidget* skip) {
    mGapRects.clear();
    mDropZones.clear();
    const double s = mScale;
    int x = scaledLength(4, s);
    const int y = scaledLength(4, s);
    const int g = scaledLength(6, s);
    int d = 0;
    int p = 0;
    for (int i = 0; i < mChips.size(); ++i) {
        OutDisNameLab* chip = mChips[i];
        if (!chip->item().used) continue;
        if (chip != skip) chip->move(x, y);
        const int w = chip->width();
        if (i == mChips.size() - 1) {
            mEndPoint = QPoint(x + w, y);
        } else {
            mGapRects.append(QRect(x + w, y, g, chip->height()));
        }
        // Zones meet at the chip centres, so zone i means "insert before chip i". At scale 1, with
        // a margin of 4, a gap of 6 and chips 40 and 60 wide, the chips start at 4 and 50 and the
        // zones cover 0 to 24, 24 to 80, and 80 to the right edge.
        mDropZones.append(QRect(d, 0, w / 2 + (i == 0 ? x : g + p), height()));
        p = w / 2;
        d = x + w / 2;
        x = x + w + g;
    }
    // The last zone means "after the last chip" and takes the rest of the width; with no chips it
    // is the only zone and covers the whole strip.
    mDropZones.append(QRect(d, 0, width() - d, height()));
    update();
}

void OutDisNameCtn::updateCtnStyle() {
    setStyleSheet(QStringLiteral("OutDisNameCtn {background:%1; border-radius: %2px;}")
                      .arg(colorTorgbString(QColor(38, 38, 38), true), QString::number(4 * mScale, 'g')));
}

void OutDisNameCtn::updateUI(const double& scale) {
    mScale = scale;
    for (OutDisNameLab* chip : mChips) chip->updateUI(scale);
    updateCtnStyle();
    updateLabPos(nullptr);
}

// Handles both the steps of a drag (start is true on each of them) and its release. pos is in
// strip coordinates and selects the zone; move is the chip's new x and is used only during the
// drag.
void OutDisNameCtn::onDisLabMosePointSlt(bool start, QPoint pos, int move) {
    auto* chip = qobject_cast<OutDisNameLab*>(sender());
    mMoving = start;
    if (start) {
        // The source index is taken once per drag, because the list keeps its old order until the
        // release.
        if (!mDragStarted) {
            mDragStarted = true;
            mSourceIndex = mChips.indexOf(chip);
            mBlinkTimer->stop();
            mBlinkTimer->start();
        }
        for (int i = 0; i < mDropZones.size(); ++i) {
            const QRect& zone = mDropZones[i];
            // Both comparisons are strict, so a pointer exactly on a border, or outside the strip,
            // keeps the previous drop index.
            if (zone.x() < pos.x() && zone.x() + zone.width() > pos.x()) {
                if (i != mDropIndex) {
                    mDropIndex = i;
                    update();
                }
                break;
            }
        }
        updateLabPos(chip);
        if (chip) {
            chip->raise();
            chip->move(move, chip->y());
        }
        return;
    }
    // Dropping in the zone with the chip's own index changes nothing. The index checks also cover
    // a chip that was not found, where indexOf gave -1.
    if (mDragStarted && mDropIndex != -1 && mDropIndex != mSourceIndex && chip && mSourceIndex >= 0 &&
        mSourceIndex < mChips.size()) {
        const auto dragged = static_cast<ExportNameType>(chip->type());
        if (mDropIndex == 0) {
            const auto pos0 = static_cast<ExportNameType>(mChips[0]->type());
            emit disNameCtnLabMove(dragged, pos0, true);
            mChips.move(mSourceIndex, 0);
        } else if (mDropIndex < mSourceIndex) {
            const auto posType = static_cast<ExportNameType>(mChips[mDropIndex]->type());
            emit disNameCtnLabMove(dragged, posType, true);
            mChips.move(mSourceIndex, mDropIndex);
        } else if (mDropIndex - 1 < mChips.size()) {
            // Moving right, the chip lands behind its new neighbour, and taking it out shifts that
            // neighbour one place left. Dragging chip 0 of three to zone 2 reports "after chip 1"
            // and moves it to index 1.
            const auto posType = static_cast<ExportNameType>(mChips[mDropIndex - 1]->type());
            emit disNameCtnLabMove(dragged, posType, false);
            mChips.move(mSourceIndex, mDropIndex - 1);
        }
    }
    updateLabPos(nullptr);
    mBlinkTimer->stop();
    mDragStarted = false;
    mDropIndex = -1;
    update();
}

void OutDisNameCtn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The last zone reaches to the widget's right edge and all zones use its height, so they go
    // stale on a resize.
    updateLabPos(nullptr);
}

void OutDisNameCtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A plain QWidget subclass does not draw its style sheet background by itself once paintEvent
    // is overridden.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const double s = mScale;

    painter.setPen(QColor(230, 230, 230));
    for (const QRect& r : mGapRects)
        painter.drawLine(r.x(), r.y() + r.height(), r.x() + r.width(), r.y() + r.height());

    if (mMoving && mSourceIndex >= 0 && mSourceIndex < mChips.size()) {
        OutDisNameLab* chip = mChips[mSourceIndex];
        QPixmap ghost(chip->size());
        // A new pixmap holds undefined pixels, so it is made transparent before the ghost is
        // drawn.
        ghost.fill(QColor(0, 0, 0, 0));
        {
            // The inner scope ends this painter before the pixmap is drawn onto the strip.
            QPainter gp(&ghost);
            gp.setRenderHint(QPainter::Antialiasing);
            if (chip->type() != 0) {
                gp.setPen(Qt::NoPen);
                gp.setBrush(QColor(70, 70, 70, 155));
                gp.drawRoundedRect(QRectF(0, 0, chip->width(), chip->height()), 4 * s, 4 * s);
            } else {
                gp.setPen(QColor(70, 70, 70, 155));
                gp.setBrush(Qt::NoBrush);
                gp.drawRoundedRect(QRectF(0, 0, chip->width() - s, chip->height() - s), 4 * s, 4 * s);
            }
            QFont font;
            font.setPixelSize(std::max(1, scaledLength(11, s)));
            gp.setFont(font);
            gp.setPen(QColor(255, 255, 255, 125));
            gp.drawText(QRect(scaledLength(1, s), 0, chip->width() - scaledLength(4, s),
                              chip->height() - scaledLength(2, s)),
                        Qt::AlignHCenter | Qt::AlignVCenter, chip->item().text);
        }
        QPoint at(scaledLength(4, s), scaledLength(2, s));
        // The ghost goes where the gap before the source chip ends: a gap at x 44 that is 6 wide
        // puts it at 50. Chip 0 has no gap before it and uses the left margin.
        if (mSourceIndex >= 1 && mSourceIndex - 1 < mGapRects.size()) {
            const QRect& gap = mGapRects[mSourceIndex - 1];
            at = QPoint(gap.x() + gap.width(), gap.y());
        }
        painter.drawPixmap(at, ghost);
    }

    mPaintedCaret = QRect();
    if (mDropIndex != -1 && mBlinkOn) {
        QRect caret;
        // Zone 0 has its caret at the left edge and the last zone at the end point; a zone between
        // them fills the gap to the left of its chip.
        if (mDropIndex == 0) {
            caret = QRect(0, scaledLength(4, s), scaledLength(6, s), scaledLength(20, s));
        } else if (mDropIndex == mDropZones.size() - 1) {
            caret = QRect(mEndPoint.x(), scaledLength(4, s), scaledLength(6, s), scaledLength(20, s));
        } else if (mDropIndex - 1 < mGapRects.size()) {
            caret = mGapRects[mDropIndex - 1];
        }
        if (!caret.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor("#0C72E7"));
            painter.drawRect(caret);
            mPaintedCaret = caret;
        }
    }

    QFont font;
    font.setPixelSize(std::max(1, scaledLength(11, s)));
    font.setFamily(mFonts.getFontFamily());
    const QString format = tr(".format");
    painter.setFont(font);
    painter.setPen(QColor(128, 128, 128));
    painter.drawText(
        QRect(mEndPoint, QSize(scaledLength(4, s) + getTextWidth(font, format), scaledLength(20, s))),
        Qt::AlignHCenter | Qt::AlignVCenter, format);
}
