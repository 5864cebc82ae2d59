/*
 * Answers which decoders open an extension and which formats are known, from two tables that
 * AddDecoder fills together. One maps each extension to its decoders for the lookups; the other is
 * the merged format list, from which StillImageExtensions draws its names. Keys are stored just as
 * the decoder spells them, while lookups put a dot in front, so a listed extension must start with
 * a dot to be found.
 */
#include "src/host/plugins/DecoderManager.h"

#include <algorithm>

#include "src/foundation/utils/StringHelper.h"

namespace {

// Resource type code of still images in the decoders' format lists.
constexpr int32_t kImageCategory = 2;

}  // namespace

DecoderManager::DecoderManager() = default;

DecoderManager::~DecoderManager() = default;

std::string DecoderManager::MakeKey(const std::string& extension) {
    // "jpg" becomes ".jpg" and ".jpg" stays. The empty test comes first because front() on an
    // empty string is undefined.
    if (extension.empty() || extension.front() == '.') return extension;
    return "." + extension;
}

IDecoderPlugin* DecoderManager::GetDecoder(const std::string& extension) {
    auto found = extensions.find(MakeKey(extension));
    if (found != extensions.end()) return found->second;
    return defaultDecoder;
}

std::vector<IDecoderPlugin*> DecoderManager::GetDecoders(const std::string& extension) {
    std::vector<IDecoderPlugin*> result;
    // "JPG" is looked up as ".jpg", so an extension that a decoder lists in capitals is not found
    // here.
    auto range = extensions.equal_range(ToLower(MakeKey(extension)));
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != nullptr) result.push_back(it->second);
    }
    // The default is a substitute, not a last choice: it is left out as soon as one decoder lists
    // the extension.
    if (result.empty() && defaultDecoder != nullptr) result.push_back(defaultDecoder);
    return result;
}

const std::vector<SupportedExtensionEntry>& DecoderManager::GetAllDecoders() {
    return formats;
}

std::vector<std::string> DecoderManager::StillImageExtensions(
    const std::vector<SupportedExtensionEntry>& formats) {
    std::vector<std::string> result;
    for (const SupportedExtensionEntry& entry : formats) {
        if (entry.type != kImageCategory) continue;
        for (const ExtensionGroup& group : entry.groups) {
            for (const std::string& extension : group.extensions) {
                // A linear search over the result keeps the first-seen order, which a sorted set
                // would lose.
                if (extension.empty() || std::find(result.begin(), result.end(), extension) != result.end())
                    continue;
                result.push_back(extension);
            }
        }
        // AddDecoder joins the decoders' image lists into the first image entry.
        break;
    }
    return result;
}

void DecoderManager::AddDecoder(IDecoderPlugin* decoder) {
    if (decoder == nullptr) return;
    // Taken once, so both tables are built from the same list.
    const std::vector<SupportedExtensionEntry> copy = decoder->GetSupportedExtensions();
    for (const SupportedExtensionEntry& entry : copy) {
        // Points into formats, so it must not be used after a push_back there, which may move the
        // entries; the branch below continues at once.
        SupportedExtensionEntry* same = nullptr;
        for (SupportedExtensionEntry& existing : formats) {
            if (existing.type == entry.type) {
                same = &existing;
                break;
            }
        }
        if (same == nullptr) {
            formats.push_back(entry);
            continue;
        }
        for (const ExtensionGroup& group : entry.groups) {
            ExtensionGroup* sameGroup = nullptr;
            for (ExtensionGroup& existing : same->groups) {
                if (existing.label == group.label) {
                    sameGroup = &existing;
                    break;
                }
            }
            if (sameGroup == nullptr) {
                same->groups.push_back(group);
            } else {
                // Joining {.jpg} with {.jpg, .jpeg} gives {.jpg, .jpg, .jpeg};
                // StillImageExtensions drops such repeats for images.
                sameGroup->extensions.insert(sameGroup->extensions.end(), group.extensions.begin(),
                                             group.extensions.end());
            }
        }
    }
    // A separate pass over the whole list, because the merge above skips ahead for new types while
    // each extension still needs its key.
    for (const SupportedExtensionEntry& entry : copy) {
        for (const ExtensionGroup& group : entry.groups) {
            // A multimap inserts after the entries of an equal key: registration order is kept.
            for (const std::string& extension : group.extensions) extensions.emplace(extension, decoder);
        }
    }
}
