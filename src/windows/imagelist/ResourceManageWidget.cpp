/*
 * Fills itself with the image list view and stands between the view's requests and their
 * execution. A removal request comes up from the view as a signal, is put to the user here, and
 * goes back down as a direct call on the view. Scale, expansion and enabling are handed straight
 * down.
 */
#include "src/windows/imagelist/ResourceManageWidget.h"

#include <cmath>

#include "src/app/services/AppServices.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/ResourceViewWidget.h"

ResourceManageWidget::ResourceManageWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    mView = new ResourceViewWidget(mServices, this);
    mView->setStyleSheet(QStringLiteral("ResourceViewWidget{background:rgb(19,19,20);}"));
    connect(mView, &ResourceViewWidget::sig_sendDeleteSelectRes, this,
            &ResourceManageWidget::onDeleteSelectResSlt);
    connect(mView, &ResourceViewWidget::sig_sendDeleteUnSelectRes, this,
            &ResourceManageWidget::onDeleteUnSelectResSlt);
    connect(mView, &ResourceViewWidget::sig_sendDelectAllRes, this, &ResourceManageWidget::onDelectAllResSlt);
    connect(mView, &ResourceViewWidget::sig_sendSelectAllRes, this, &ResourceManageWidget::onSelectAllResSlt);
    layoutView();
}

// The view is placed by hand, without a layout, so this has to run after each change of size or
// scale.
void ResourceManageWidget::layoutView() {
    mView->setGeometry(0, 0, width(), height());
    mLastWidth = width();
}

void ResourceManageWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutView();
}

CellPtr ResourceManageWidget::getCurrentCell() const {
    return mView ? mView->getCurrentCell() : nullptr;
}

void ResourceManageWidget::setResExpand(bool expand) {
    mView->scene()->setExpand(expand);
}

void ResourceManageWidget::setViewEnabled(bool enable) {
    mView->setViewEnabled(enable);
}

// An unchanged scale returns early. mScaleFactor starts at 1.0, so a first call with 1.0 does not
// reach the view.
void ResourceManageWidget::updateUI(const double& scale) {
    if (scale == mScaleFactor && !std::isnan(scale) && !std::isnan(mScaleFactor)) return;
    mScaleFactor = scale;
    mScale = scale;
    mView->updateUI(scale);
    layoutView();
}

// The callers remove only on a result of 1, the position of "Remove" in the button list; keep that
// order and their comparison in step.
int ResourceManageWidget::confirm(const QString& question, const QString& info) {
    return mServices.dialogs.showMessage(QString(), question, info, {tr("Cancel"), tr("Remove")}, 1,
                                         QString(), mServices.dialogs.getMainWindow(), true);
}

// The question is asked only here: calling removeSelectedRes() on the view directly removes
// without asking.
void ResourceManageWidget::onDeleteSelectResSlt() {
    if (confirm(tr("Remove the selected images?"),
                tr("\"Remove\" will remove the selected images from the resource manager.")) == 1)
        mView->removeSelectedRes();
}

void ResourceManageWidget::onDelectAllResSlt() {
    if (confirm(tr("Remove all images?"),
                tr("\"Remove\" will remove all images from the resource manager.")) == 1)
        mView->removeAllRes();
}

// Selecting loses nothing, so it goes back to the view without a question.
void ResourceManageWidget::onSelectAllResSlt() {
    mView->selectAllRes();
}
