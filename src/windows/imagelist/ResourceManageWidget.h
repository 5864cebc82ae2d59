#pragma once
// Container of the image list in the main window: owns the view, confirms removals with the user
// and passes the main window's commands on.

#include <memory>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class Cell;
class ResourceViewWidget;
using CellPtr = std::shared_ptr<Cell>;

class ResourceManageWidget : public UpdateInterfaceWidget {
    Q_OBJECT

public:
    explicit ResourceManageWidget(const AppServices& services, QWidget* parent = nullptr);

    CellPtr getCurrentCell() const;
    void setResExpand(bool expand);
    void setViewEnabled(bool enable);
    void updateUI(const double& scale) override;
    ResourceViewWidget* view() const { return mView; }

public slots:
    void onDeleteSelectResSlt();
    void onDeleteUnSelectResSlt() {}
    void onSelectAllResSlt();
    void onDelectAllResSlt();

signals:
    void resWidgetHideSig(bool hide);
    void resSelectResource(CellPtr resource);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppServices mServices;
    void layoutView();
    int confirm(const QString& question, const QString& info);

    ResourceViewWidget* mView = nullptr;
    double mScaleFactor = 1.0;
    int mLastWidth = 100;
};
