#pragma once

#include "src/app/services/AppServices.h"
// The image list view: a QGraphicsView on the list scene with two overlay scroll sliders, and the
// strip's arrow buttons that step a page on a click or scroll smoothly while held.

#include <memory>

#include <QList>
#include <QWidget>

class CLocalResScene;
class Cell;
class QGraphicsView;
class QSlider;
class QTimer;
class ResHorMoveButton;
using CellPtr = std::shared_ptr<Cell>;

class ResourceViewWidget : public QWidget {
    Q_OBJECT

public:
    explicit ResourceViewWidget(const AppServices& services, QWidget* parent = nullptr);

    CellPtr getCurrentCell() const;
    void removeSelectedRes();
    void removeAllRes();
    void selectAllRes();
    void setViewEnabled(bool enable);
    void updateUI(const double& scale);
    void setItemZoom(int width);

    CLocalResScene* scene() const { return mScene; }
    QGraphicsView* graphicsView() const { return mView; }
    ResHorMoveButton* leftButton() const { return mLeft; }
    ResHorMoveButton* rightButton() const { return mRight; }
    void layoutChildren();

signals:
    void sig_sendDeleteSelectRes();
    void sig_sendDeleteUnSelectRes();
    void sig_sendDelectAllRes();
    void sig_sendSelectAllRes();
    void sendSelectResource(CellPtr resource);
    void currentWidthChanged(int width);
    void clearViewFilter();
    void setCurrentShowView(int id);

private slots:
    void initResourceView();
    void onSceneSelectChangedSlt(QList<CellPtr> selectItems);
    void onUpScreneSlt();
    void onLeftRBtnPress();
    void onLeftRBtnRelease();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppServices mServices;
    void onHoldTimeout();
    void onArrowState(bool visibel, bool leftEnabled, bool rightEnabled);

    ResHorMoveButton* mLeft = nullptr;
    ResHorMoveButton* mRight = nullptr;
    bool mLeftEnabled = true;
    bool mRightEnabled = true;
    QTimer* mHoldTimer = nullptr;
    int mPressedArrow = -1;
    bool mHoldFired = false;
    QGraphicsView* mView = nullptr;
    CLocalResScene* mScene = nullptr;
    double mScale = 1.0;
    // Until the view has taken the list's manager: at its first show with a manager there.
    bool mInitAtShow = true;
};
