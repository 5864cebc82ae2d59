// The application's links to the main window's player panel and the export run.
#include "app/CNuvrelApp.h"
#include "app/hardware/AppLog.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"

NuvrelPlayerWidget* CNuvrelApp::getPlayerWidget() const {
    return static_cast<NuvrelPlayerWidget*>(mPlayerWidget.data());
}

void CNuvrelApp::setPlayerWidget(NuvrelPlayerWidget* widget) {
    mPlayerWidget = widget;
}

void CNuvrelApp::startExport(const std::vector<CellPtr>& cells, bool single) {
    if (mExportStarter) {
        mExportStarter(cells, single);
        return;
    }
    APP_LOG_WARN("startExport: no export run available for %d images", static_cast<int>(cells.size()));
}
