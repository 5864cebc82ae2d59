#include "Decoder/Resource.h"

#include "utils/DirectroyOperations.h"

Resource::~Resource() = default;

void Resource::OnHostImageUpdated(const std::shared_ptr<HostImage>& /*image*/) {}

std::string Resource::GetFullPath() const {
    // On this platform an absolute path has no drive but starts at the root.
    if (!path.empty() && path.front() == '/') return path;
    if (!diropt::RootName(path).empty()) return path;
    return ResourceRoot() + "/" + path;
}

const std::string& Resource::ResourceRoot() {
    static const std::string root;
    return root;
}
