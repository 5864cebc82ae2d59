/*
 * Turns one style item into a loaded text resource and labels it with the item's title, folder,
 * category and prefixed uuid. The item is held by raw pointer and not owned, so it must outlive
 * the plug-in. Making the resource of the built-in item also publishes it through
 * SetBuiltinTextResource, where the shared services find it.
 */
#include "src/effects/titles/plugin/TextPlugin.h"

#include "src/model/effectmodel/HostImage.h"
#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/FileOperations.h"

TextPlugin::TextPlugin(std::string pluginName, TextResItem* styleItem)
    : name(std::move(pluginName)), item(styleItem) {}
TextPlugin::~TextPlugin() = default;

std::shared_ptr<VideoEffectResource> TextPlugin::CreateResource(const std::string&) {
    if (!item) return nullptr;
    auto resource = std::make_shared<TextResource>();
    resource->Load(item->path);
    resource->SetType(kResourceText);
    resource->SetTitle(item->title);
    resource->SetName("");
    // A path such as "styles/a/b.json" gives the folder "styles/a"; a path without a slash gives
    // an empty folder.
    const size_t slash = item->path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : item->path.substr(0, slash);
    resource->SetItem(folder, name, item->styleFile, item->category);
    // Every category other than 1 and 2 counts as text.
    const char* prefix = item->category == 2 ? "Shape@" : item->category == 1 ? "Sticker@" : "Text@";
    resource->SetUuid(prefix + item->uuid);
    if (!item->icon.empty() && FileOperations::Exists(item->icon))
        resource->SetHostImage(HostImage::Create(resource.get(), item->icon));
    if (item->uuid == kPlainTextItemUuid) {
        resource->SetIsMediaSource(false);
    } else if (item->uuid == kBuiltinTextItemUuid) {
        resource->SetIsMediaSource(false);
        // A repeated call replaces the shared resource with the newest one.
        SetBuiltinTextResource(resource);
    }
    return resource;
}

std::vector<std::string> TextPlugin::GetGroupNames(std::string* title) {
    if (!item || !item->group) return {};
    // The caller's string stays as it was when the item has no title.
    if (title && !item->title.empty()) *title = item->title;
    return {item->group->name};
}
