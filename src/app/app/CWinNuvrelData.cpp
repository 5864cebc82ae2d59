/*
 * Forwards the data root's start-up hooks to the running application object, and creates or finds
 * the one shared data object they are called on. Without an application the bool hooks report
 * failure and the sample hook does nothing.
 */
#include "src/app/app/CWinNuvrelData.h"

#include "src/app/app/CNuvrelApp.h"

std::shared_ptr<CWinNuvrelData> CWinNuvrelData::createDataObject() {
    // An instance of another class gives null here and is not replaced.
    if (auto existing = CNuvrelData::GetInstance())
        return std::dynamic_pointer_cast<CWinNuvrelData>(existing);
    auto created = std::make_shared<CWinNuvrelData>();
    CNuvrelData::SetInstance(created);
    return std::dynamic_pointer_cast<CWinNuvrelData>(CNuvrelData::GetInstance());
}

bool CWinNuvrelData::preLoad() {
    CNuvrelApp* app = CNuvrelApp::instance();
    return app && app->preLoad();
}

bool CWinNuvrelData::prepareBesideLoading() {
    CNuvrelApp* app = CNuvrelApp::instance();
    return app && app->prepareGraphics();
}

bool CWinNuvrelData::initEnvironment() {
    CNuvrelApp* app = CNuvrelApp::instance();
    return app && app->initEnvironment();
}

void CWinNuvrelData::loadSamples() {
    if (CNuvrelApp* app = CNuvrelApp::instance()) app->loadSamples();
}
