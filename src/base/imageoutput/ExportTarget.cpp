/*
 * Turns an export folder and a file name into a numbered path inside that folder. Plan checks and
 * cleans both and stores folder, stem and extension. Name and Path build their text from these and
 * the number on each call, so FindFree and Next move on just by counting up. A non-empty folder
 * marks a finished plan, and without one FindFree and Next return false. A name found free is not
 * held: another process may take it before the file gets it, and Next then gives the following
 * one.
 */
#include "src/base/imageoutput/ExportTarget.h"

#include <exception>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// A file name on this system may not exceed 255 bytes.
constexpr size_t kMaxNameBytes = 255;
// Numbered names tried before giving up; only a folder crowded beyond reason reaches it.
constexpr long long kMaxNumbered = 100000;

// A lone "/" is kept, since an empty folder would read as not planned.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

int ExportTarget::Plan(const std::string& exportFolder, const std::string& fileName,
                       std::set<std::string>* writableFolders) {
    using namespace FileOperations;
    // Reset first, so an object used again does not keep its earlier plan when a check below
    // fails.
    folder.clear();
    requested.clear();
    number = 0;
    shortened = false;
    // C file calls stop at a NUL byte, so a text holding one would be checked and opened as a
    // shorter path.
    if (exportFolder.empty() || fileName.empty() || exportFolder.find('\0') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        return kCreatableBadInput;
    std::string absolute;
    try {
        absolute = WithoutTrailingSlash(diropt::AbsolutePath(exportFolder));
    } catch (const std::exception& e) {
        LOG_WARN("ExportTarget: no absolute form of %s: %s", exportFolder.c_str(), e.what());
        return kCreatableBadInput;
    }
    if (!diropt::IsDirectory(absolute)) return kCreatableBadInput;
    if (fileName.find_first_of("/\\") != std::string::npos) {
        LOG_WARN("ExportTarget: the file name %s would leave the export folder %s", fileName.c_str(),
                 absolute.c_str());
        return kCreatableBadInput;
    }
    // Once per folder and run when the caller keeps the folders found writable.
    if (!writableFolders || !writableFolders->count(absolute)) {
        // Only a success is remembered; a folder that failed is tested again for the next file.
        if (!IsWritable(absolute)) return kCreatableNotWritable;
        if (writableFolders) writableFolders->insert(absolute);
    }
    std::string name = fileName;
    if (!SanitizeFileName(name)) return kCreatableEmptyName;
    int limit = 0;
    if (!FitFileName(absolute, name, stem, limit, &extension)) return kCreatableNoRoom;
    requested = name;
    shortened = stem + extension != name;
    if (shortened)
        LOG_WARN("ExportTarget: the name %s does not fit in %s and was shortened to %s", name.c_str(),
                 absolute.c_str(), (stem + extension).c_str());
    folder = absolute;
    // Path() reads folder, so it is set before this last check and cleared again on a mismatch.
    // The composed path is split once more, and both halves must come back as they went in.
    const std::string composed = diropt::AbsolutePath(Path());
    if (WithoutTrailingSlash(GetDirectory(composed)) != folder || GetFileName(composed) != Name()) {
        LOG_WARN("ExportTarget: %s is not a file of the export folder %s", composed.c_str(), folder.c_str());
        folder.clear();
        return kCreatableBadInput;
    }
    return kCreatableOk;
}

bool ExportTarget::FindFree(const std::function<bool(const std::string& path)>& reserved) {
    if (!IsPlanned()) return false;
    for (;;) {
        // Checked on each pass because the number adds bytes: a plain name of 254 bytes fits, but
        // with "_1" it has 256 and the search ends.
        if (Name().size() > kMaxNameBytes) return false;
        const std::string path = Path();
        if (!FileOperations::Exists(path) && !(reserved && reserved(path))) return true;
        if (++number > kMaxNumbered) return false;
    }
}

bool ExportTarget::Next() {
    // Moves on without looking at the disk; the caller learns whether the name is taken by trying
    // it.
    if (!IsPlanned() || ++number > kMaxNumbered) return false;
    return Name().size() <= kMaxNameBytes;
}

std::string ExportTarget::Name() const {
    if (number == 0) return stem + extension;
    std::string name = stem;
    name += "_";
    name += std::to_string(number);
    name += extension;
    return name;
}

std::string ExportTarget::Path() const {
    return JoinPath(folder, Name(), "/");
}
