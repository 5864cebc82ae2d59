/*
 * Builds a settings window of fixed size and places its contents by hand, without a layout
 * manager. The constructor puts two pages, both fed from the same settings, into one container
 * that the scroll area shows. A size change recomputes the geometry from the scale factor. A scale
 * change restyles the scroll bar, rescales the pages and then runs the same size pass.
 */
#include "src/app/settingwindow/NuvrelSetWidget.h"

#include <QScrollBar>

#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/app/settingwindow/COutNameWidget.h"
#include "src/app/settingwindow/SetBaseControl.h"
#include "src/app/settingwindow/SetCustomModelsWidget.h"
#include "src/app/settingwindow/SetGenWidget.h"

NuvrelSetWidget::NuvrelSetWidget(const AppSettings& settings, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)) {
    setTitle(tr("Settings"), 48);
    setTitlePixSize(24, false);
    SetBaseControl::fitTextLabel(getTitleLabel(), 48, 8);
    setTitleColor(QColor(255, 255, 255), QColor(71, 71, 71));
    mSplitLine = new CSplitLine(mContent, 0, true);
    mScrollArea = new CScrollArea(mContent, false);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->horizontalScrollBar()->setEnabled(false);
    mScrollArea->setFrameShape(QFrame::NoFrame);
    mScrollArea->setDragDirection(0);
    // Created without a parent because setWidget hands its ownership to the scroll area.
    mContainer = new QWidget();
    mScrollArea->setWidget(mContainer);
    const QString background = QStringLiteral("QWidget {background: rgb(52,52,54);}");
    mContainer->setStyleSheet(background);
    if (getHeadWidget()) getHeadWidget()->setStyleSheet(background);
    mGeneral = new SetGenWidget(settings, mContainer, QString());
    mCustomModels = new SetCustomModelsWidget(settings, mContainer, tr("Your own models"));
    setResizeDisabled(true);
    // Comes after the pages are created, since subDialogSizeChange uses them without a null check.
    setDialogSize(884, 560);
    mScrollArea->verticalScrollBar()->setStyleSheet(
        scrollBarStyleSheet(6, 30, QStringLiteral("rgb(52,52,54)")));
}

void NuvrelSetWidget::itemClick(QListWidgetItem*) {}

void NuvrelSetWidget::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    const double s = getScaleFactor();
    const int w = mContent->width();
    const int h = mContent->height();
    const int lineY = scaledLength(48, s) + 1;
    mSplitLine->setGeometry(1, lineY, w - 2, 1);
    // Starts just below the split line and leaves one pixel free at the bottom: with h = 560 and
    // lineY = 49, the area runs from 50 to 559.
    mScrollArea->setGeometry(1, lineY + 1, w - 3, h - lineY - 2);
    const int pageWidth = mScrollArea->width();
    mGeneral->setGeometry(0, 0, pageWidth, scaledLength(756, s));
    mCustomModels->setGeometry(0, mGeneral->height(), pageWidth, scaledLength(240, s));
    const int pages = mCustomModels->y() + mCustomModels->height();
    // At scale 1 the pages need 756 + 240 = 996 pixels; when they need less than the area offers,
    // the container still fills it.
    mContainer->setGeometry(0, 0, pageWidth, std::max(pages, mScrollArea->height()));
}

void NuvrelSetWidget::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    const double s = getScaleFactor();
    mScrollArea->verticalScrollBar()->setStyleSheet(
        scrollBarStyleSheet(scaledLength(6, s), scaledLength(30, s), QStringLiteral("rgb(52,52,54)")));
    mGeneral->updateUI(s);
    mCustomModels->updateUI(s);
    // The page heights depend on the scale factor, so they are laid out again even if the window
    // size stays the same.
    subDialogSizeChange();
}

void NuvrelSetWidget::dialogMovePress() {
    mGeneral->outNameWidget()->clearEditFocus(true);
}

void NuvrelSetWidget::dialogMoveRelease() {
    mGeneral->outNameWidget()->clearEditFocus(false);
}
