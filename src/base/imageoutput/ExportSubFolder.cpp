#include "src/base/imageoutput/ExportSubFolder.h"

#include <exception>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

bool ExportSubFolder::Make(const std::string& exportFolder, std::string title, std::string& made) {
    const std::string asked = title;
    if (FileOperations::GetCreatableDirName(exportFolder, title) != FileOperations::kCreatableOk) {
        LOG_WARN("ExportSubFolder: no creatable folder name for \"%s\" in %s", asked.c_str(),
                 exportFolder.c_str());
        return false;
    }
    std::string dir = JoinPath(exportFolder, title, "/");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string error;
    try {
        diropt::CreateDirectories(dir);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Something other than a folder may already stand at the path; a folder that stands there
    // however the creation went is the one to use.
    if (!diropt::IsDirectory(dir)) {
        LOG_WARN("ExportSubFolder: the folder %s could not be made%s%s", dir.c_str(),
                 error.empty() ? "" : ": ", error.c_str());
        return false;
    }
    made = dir + "/";
    return true;
}
