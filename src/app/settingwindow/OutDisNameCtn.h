#pragma once
// The chip strip of the output-name composer: one chip per used name part in list order, then
// ".format". Dragging a chip sideways shows a ghost at its old place and a blinking caret where it
// will land; the drop reorders the chips and reports which kind moved before or after which.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include "src/app/services/IUiFonts.h"
#include "src/app/services/OutPixItem.h"
#include "src/app/settings/ExportNameType.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class OutDisNameLab;

class OutDisNameCtn : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit OutDisNameCtn(IUiFonts& fonts, QWidget* parent = nullptr);

    void setNameItems(const QList<OutPixItem>& items);
    void updateNameItem(const OutPixItem& item, bool add);
    void updateLabPos(QWidget* skip);
    void updateCtnStyle();
    void updateUI(const double& scale) override;

    const QList<OutDisNameLab*>& chips() const { return mChips; }
    const QList<QRect>& gapRects() const { return mGapRects; }
    const QList<QRect>& dropZones() const { return mDropZones; }
    QPoint endPoint() const { return mEndPoint; }
    int dropIndex() const { return mDropIndex; }
    int sourceIndex() const { return mSourceIndex; }
    bool isBlinkOn() const { return mBlinkOn; }
    bool isMoving() const { return mMoving; }
    QTimer* blinkTimer() const { return mBlinkTimer; }
    // The caret drawn by the last paint (empty when none was).
    QRect paintedCaret() const { return mPaintedCaret; }

signals:
    void disNameCtnLabMove(ExportNameType moveType, ExportNameType posType, bool pre);

public slots:
    void onDisLabMosePointSlt(bool start, QPoint pos, int move);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OutDisNameLab* makeChip(const OutPixItem& item);

    IUiFonts& mFonts;

    QList<OutDisNameLab*> mChips;
    QList<QRect> mGapRects;
    QList<QRect> mDropZones;
    QPoint mEndPoint;
    QTimer* mBlinkTimer;
    bool mBlinkOn = false;
    bool mDragStarted = false;
    bool mMoving = false;
    int mDropIndex = -1;
    int mSourceIndex = -1;
    QRect mPaintedCaret;
};
