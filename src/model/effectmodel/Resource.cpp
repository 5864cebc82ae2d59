/*
 * Holds what resources have in common: identity, path, duration, host image and their JSON form.
 * SetPath and Serialize pass paths through the same conversion, which GetFullPath reverses, while
 * Unserialize takes the saved path as it stands. The block factories and LoadFrom answer with
 * nothing here, so a kind that supports them has to override them. No lock guards the members.
 */
#include "src/model/effectmodel/Resource.h"

#include <map>

#include "src/model/effectmodel/HostImage.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// One table serves both directions, so saving and loading cannot disagree. These names are written
// to JSON: changing one makes data saved under the old name read as type -1.
const std::map<ResourceType, std::string>& TypeNames() {
    static const std::map<ResourceType, std::string> names = {
        {kResourceVideo, "VIDEO"},           {kResourceAudio, "AUDIO"},
        {kResourceImage, "IMAGE"},           {kResourceText, "TEXT"},
        {kResourceEffect, "EFFECT"},         {kResourceBinary, "BINARY"},
        {kResourceTransition, "TRANSITION"}, {kResourceTrackLut, "TRACK_LUT"},
        {kResourceBlockLut, "BLOCK_LUT"},
    };
    return names;
}

// The empty test comes first because front() on an empty string is undefined. "/a/b.png" counts as
// absolute by its first character, other forms by their root name.
bool IsAbsolute(const std::string& path) {
    // A leading "/" is a root here, as a drive is elsewhere.
    return (!path.empty() && (path.front() == '/' || path.front() == '\\')) ||
           !diropt::RootName(path).empty();
}

// The form a path is stored in: relative to the resource root when it is relative, as given when it
// is absolute or when there is no root to be relative to.
std::string StoredPath(const std::string& path) {
    const std::string& root = Resource::ResourceRoot();
    if (path.empty() || root.empty() || IsAbsolute(path)) return path;
    return diropt::RelativePath(path, root, false);
}

// Copies the characters into the document's allocator. That is needed because callers pass
// temporaries, such as the result of StoredPath, which are gone before the document is written.
rapidjson::Value Text(const std::string& text, rapidjson::Document& document) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()),
                            document.GetAllocator());
}

}  // namespace

std::string ResourceTypeName(ResourceType type) {
    const auto it = TypeNames().find(type);
    return it == TypeNames().end() ? std::string() : it->second;
}

ResourceType ResourceTypeFromName(const std::string& name) {
    // The map is ordered by code, so a name is found by going through the entries.
    for (const auto& [code, text] : TypeNames()) {
        if (text == name) return code;
    }
    return -1;
}

Resource::Resource() = default;
Resource::~Resource() = default;

rapidjson::Value Resource::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    // Key literals are kept by reference, while the texts are copies. The name, the media source
    // flag and the configurations pointer are not written, so they do not survive saving and
    // loading.
    object.AddMember("type", Text(ResourceTypeName(type), document), allocator);
    object.AddMember("uuid", Text(uuid, document), allocator);
    object.AddMember("title", Text(title, document), allocator);
    object.AddMember("path", Text(StoredPath(path), document), allocator);
    object.AddMember("duration", duration.value, allocator);
    return object;
}

bool Resource::Unserialize(const rapidjson::Value& value) {
    // Throws on every call, so the code after a failed check never runs. The lambda below relies
    // on this when it uses its iterator.
    const auto fail = [] {
        throw SerializationException("failed to unserialize resource", BV_ORIGIN("Resource::Unserialize"));
    };
    if (!value.IsObject()) fail();
    const auto text = [&](const char* key) {
        const auto it = value.FindMember(key);
        if (it == value.MemberEnd() || !it->value.IsString()) fail();
        return std::string(it->value.GetString(), it->value.GetStringLength());
    };
    // Everything is read into locals before the first member changes, which is what keeps the
    // resource intact on a throw. A new field must be read and checked here too, not among the
    // assignments below.
    const std::string typeName = text("type");
    std::string newUuid = text("uuid");
    std::string newTitle = text("title");
    std::string newPath = text("path");
    const auto durationIt = value.FindMember("duration");
    if (durationIt == value.MemberEnd() || !durationIt->value.IsDouble()) fail();

    type = ResourceTypeFromName(typeName);
    uuid = std::move(newUuid);
    title = std::move(newTitle);
    path = std::move(newPath);
    duration = durationIt->value.GetDouble();
    // An image already set is kept. One made here is what GetHostImage returns from then on,
    // without asking CreateHostImage.
    if (!hostImage) hostImage = HostImage::Create(nullptr, std::string());
    return true;
}

bool Resource::LoadFrom(const std::string& /*path*/, const TimeKey& /*start*/) {
    return false;
}

// For images and track LUTs each call asks the host again and overwrites the stored duration,
// including one given through SetDuration. Other kinds never reach the host.
TimeKey Resource::GetDefaultDuration() {
    ResourceDefaultDurationQuery query;
    if (type == kResourceImage) {
        // The answer code is not looked at: without a host the durations stay 0.
        QueryHost("GetResourceDefaultDuration", &query);
        duration = query.image;
    } else if (type == kResourceTrackLut) {
        QueryHost("GetResourceDefaultDuration", &query);
        duration = query.trackLut;
    }
    return duration;
}

// An empty pointer means this kind of resource makes no such block; the three factories below
// answer the same way.
std::shared_ptr<BlockAttribute> Resource::CreateVideoBlock(const TimeKey& /*duration*/,
                                                           bool /*withCurveSpeed*/, bool /*withoutAudio*/) {
    return {};
}

std::shared_ptr<BlockAttribute> Resource::CreateAudioBlock(const TimeKey& /*duration*/,
                                                           bool /*withCurveSpeed*/) {
    return {};
}

std::shared_ptr<BlockAttribute> Resource::CreateTextBlock(const TimeKey& /*duration*/,
                                                          bool /*withCurveSpeed*/) {
    return {};
}

std::shared_ptr<BlockAttribute> Resource::CreateEffectBlock(const TimeKey& /*duration*/,
                                                            bool /*withCurveSpeed*/) {
    return {};
}

void Resource::SetUuid(const std::string& text) {
    uuid = text.empty() ? CreateGuidString() : text;
}

void Resource::SetPath(const std::string& newPath) {
    path = StoredPath(newPath);
}

std::string Resource::GetFullPath() const {
    // The same absolute test as in StoredPath, so a path that was stored unchanged does not get
    // the root put in front of it.
    if (path.empty() || IsAbsolute(path)) return path;
    return ResourceRoot() + "/" + path;
}

std::shared_ptr<HostImage> Resource::GetHostImage() {
    // Created on first use. An empty answer is not remembered, so the next call asks
    // CreateHostImage again.
    if (!hostImage) hostImage = CreateHostImage(nullptr);
    return hostImage;
}

void Resource::SetHostImage(std::shared_ptr<HostImage> image) {
    hostImage = std::move(image);
}

const std::string& Resource::ResourceRoot() {
    // Static because callers receive a reference, which must stay valid after the call.
    static const std::string root;
    return root;
}
