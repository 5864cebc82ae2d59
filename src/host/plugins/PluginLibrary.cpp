#include "src/host/plugins/PluginLibrary.h"

#include <utility>

#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/Logging.h"

PluginLibrary::PluginLibrary(std::shared_ptr<DynamicLoading> loaderIn, std::string nameIn)
    : loader(std::move(loaderIn)), name(std::move(nameIn)) {}

PluginLibrary::~PluginLibrary() {
    // Release runs while the library's code is still mapped. Nothing may leave a destructor.
    if (release != nullptr) {
        try {
            release();
        } catch (...) {
            LOG_WARN("release of plug-in library %s threw", name.c_str());
        }
    }
    loader.reset();
}
