#include "src/host/resources/PictureOpener.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "src/model/effectmodel/ImageContent.h"
#include "src/model/effectmodel/Resource.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Resource type code of still images in the decoders' format lists.
constexpr int32_t kImageCategory = 2;

bool IsShortName(const std::string& name) {
    return name.size() == 8 && name.find('~') != std::string::npos;
}

}  // namespace

PictureOpener::PictureOpener(DecoderLookup decoderLookup) : lookup(std::move(decoderLookup)) {}

PictureOpener::Outcome PictureOpener::Open(const std::string& path) const {
    Outcome outcome;
    // The extension of the file name only: a dot in a folder name is no extension.
    outcome.extension = FileOperations::GetExtension(FileOperations::GetFileName(path));
    if (!lookup) return outcome;
    std::vector<IDecoderPlugin*> tried;
    bool asked = false;
    if (OpenWith(path, lookup(outcome.extension), outcome.extension, tried, outcome, asked)) return outcome;
    if (outcome.refused) return outcome;
    // Every decoder of the extension refused the file: ask the ones of what its content is.
    const std::string byContent = ImageContent::Extension(ImageContent::SniffFile(path));
    if (!byContent.empty() && ToLower(byContent) != ToLower(outcome.extension)) {
        LOG_INFO("%s holds %s content; trying its decoders", path.c_str(), byContent.c_str());
        if (OpenWith(path, lookup(byContent), byContent, tried, outcome, asked) || outcome.refused)
            return outcome;
    }
    // The decoders of a picture format declined a file without bytes: that, not its format, is
    // what is wrong with it.
    std::error_code error;
    if (asked && std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) == 0 && !error) {
        outcome.refused = true;
        outcome.refusal = PictureRefusal::Damaged;
        outcome.message = "it is empty, 0 bytes long";
    }
    return outcome;
}

bool PictureOpener::OpenWith(const std::string& path, const std::vector<IDecoderPlugin*>& decoders,
                             const std::string& extension, std::vector<IDecoderPlugin*>& tried,
                             Outcome& outcome, bool& asked) const {
    for (IDecoderPlugin* decoder : decoders) {
        if (decoder == nullptr || std::find(tried.begin(), tried.end(), decoder) != tried.end()) continue;
        tried.push_back(decoder);
        try {
            const std::vector<SupportedExtensionEntry>& formats = decoder->GetSupportedExtensions();
            if (formats.empty()) continue;
            if (!PassesExtensionTest(path, extension, formats)) continue;
            asked = true;
            std::shared_ptr<Resource> resource = decoder->OpenResource(path);
            if (!resource) continue;
            outcome.resource = std::move(resource);
            outcome.message.clear();
            return true;
        } catch (const PictureRefusal& e) {
            // The decoder knows the file and will not deliver it: no other decoder is asked, and
            // the report says why.
            LOG_WARN("%s refused: %s", path.c_str(), e.what());
            outcome.refused = true;
            outcome.refusal = e.GetKind();
            outcome.message = e.what();
            return false;
        } catch (const std::exception& e) {
            LOG_WARN("%s", e.what());
            outcome.message = e.what();
        } catch (...) {
            LOG_WARN("unknown exception while opening %s", path.c_str());
            outcome.message = "unknown exception";
        }
    }
    return false;
}

bool PictureOpener::PassesExtensionTest(const std::string& path, const std::string& extension,
                                        const std::vector<SupportedExtensionEntry>& formats) {
    try {
        const std::vector<std::string>* extensions = nullptr;
        for (const SupportedExtensionEntry& entry : formats) {
            if (entry.type != kImageCategory) continue;
            if (!entry.groups.empty()) extensions = &entry.groups.front().extensions;
            break;
        }
        if (extensions == nullptr) return false;
        const std::string wanted = ToLower("." + extension);
        for (const std::string& candidate : *extensions) {
            if (ToLower(candidate) == wanted) return true;
        }
        // A path shortened to its 8.3 form keeps only three letters of ".jpeg" and ".webp".
        std::string folder = FileOperations::GetDirectory(path);
        while (folder != ".") {
            if (IsShortName(FileOperations::GetFileName(folder))) {
                const std::string lower = ToLower(extension);
                return lower == "jpe" || lower == "web";
            }
            std::string parent = FileOperations::GetDirectory(folder);
            if (parent.size() >= folder.size()) break;
            folder = std::move(parent);
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}
