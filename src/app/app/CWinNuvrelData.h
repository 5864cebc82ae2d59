#pragma once
// The application's data object: routes the four start-up hooks of the data root to the
// running CNuvrelApp.

#include <memory>

#include "src/host/plugins/CNuvrelData.h"

class CWinNuvrelData : public CNuvrelData {
public:
    // The process-wide data object: the one already kept, else a new one (which is then kept).
    // Null when the kept one is not of this class.
    static std::shared_ptr<CWinNuvrelData> createDataObject();

protected:
    bool preLoad() override;
    bool prepareBesideLoading() override;
    bool initEnvironment() override;
    void loadSamples() override;
};
