#pragma once
// The wide export button split into two slanted halves, "Single Export" and "Batch Export". Each
// half has its own hit area, state images and text colour; a release inside a half reports it
// (true for the single half), decided by the release position.

#include <QPainterPath>
#include <QPixmap>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CExportButton : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CExportButton(QWidget* parent);

    void updateUI(const double& scale) override;
    int singleState() const { return mSingleState; }
    int batchState() const { return mBatchState; }
    QPainterPath singleArea() const { return mSingleArea; }
    QPainterPath batchArea() const { return mBatchArea; }

signals:
    void sendExportBtnClick(bool isSig);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPixmaps(double scale);
    void setStates(int single, int batch);

    QPixmap mCorner, mBackground;
    QPixmap mSingleNormal, mSingleHover, mSingleDown;
    QPixmap mBatchNormal, mBatchHover, mBatchDown;
    QPainterPath mSingleArea, mBatchArea;
    int mSingleState = 0;
    int mBatchState = 0;
    bool mPressed = false;
};
