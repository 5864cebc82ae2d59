/*
 * Holds the state that the text effects share and reaches the host's services through it. Setters
 * and getters take one mutex, and getters of shared pointers hand out copies, so a caller keeps
 * what it got even after a replacement. Text lookups go through the current item set, while
 * settings and application resources are asked of the host by service name. Until the host and the
 * item set are stored, lookups fall back to empty, false, null or the key itself.
 */
#include "src/effects/titles/plugin/TextPluginServices.h"

#include <mutex>

#include "src/foundation/log/CLog.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/effects/titles/plugin/TextAttrRes.h"
#include "src/effects/titles/plugin/TextBaseRes.h"
#include "src/effects/titles/plugin/TextBkgrdRes.h"
#include "src/effects/titles/plugin/TextBorderChildRes.h"
#include "src/effects/titles/plugin/TextCharChildRes.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/effects/titles/plugin/TextShadowChildRes.h"
#include "src/effects/titles/plugin/TextTransRes.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

// The plug-in's process-wide state: written at initialisation, read afterwards.
struct TextPluginState {
    // Not recursive, so a function that holds it must not call another accessor.
    std::mutex mutex;
    // Not owned: the table must stay alive for as long as it is set here.
    const PluginHostInterface* host = nullptr;
    std::shared_ptr<PluginItemSet> items;
    std::shared_ptr<TextResource> builtin;
};

TextPluginState& State() {
    // Built on first use, so callers depend on no static initialisation order.
    static TextPluginState state;
    return state;
}

// Asks the host to write its settings store into `store`; a negative result or a pointer left null
// counts as failure. `line` only feeds the log entry. The state lock is already released when the
// host runs, so the service may call these accessors itself.
CConfigurations* Configuration(int line) {
    const PluginHostInterface* host = GetTextPluginHost();
    CConfigurations* store = nullptr;
    if (!host || !host->InvokeService || host->InvokeService("GetConfiguration", &store, host->host) < 0 ||
        !store) {
        CLogLog1(2, "TextResource", line, "plugin service error : can not find app configure %s ",
                 "GetConfiguration");
        return nullptr;
    }
    return store;
}

}  // namespace

void SetTextPluginHost(const PluginHostInterface* host) {
    std::lock_guard guard(State().mutex);
    State().host = host;
}

const PluginHostInterface* GetTextPluginHost() {
    std::lock_guard guard(State().mutex);
    return State().host;
}

void SetTextStyleItemSet(std::shared_ptr<PluginItemSet> set) {
    std::lock_guard guard(State().mutex);
    State().items = std::move(set);
}

std::shared_ptr<PluginItemSet> GetTextStyleItemSet() {
    std::lock_guard guard(State().mutex);
    return State().items;
}

std::shared_ptr<TextResource> GetBuiltinTextResource() {
    std::lock_guard guard(State().mutex);
    return State().builtin;
}

void SetBuiltinTextResource(std::shared_ptr<TextResource> resource) {
    std::lock_guard guard(State().mutex);
    State().builtin = std::move(resource);
}

const std::vector<std::shared_ptr<Resource>>& GetTextChildResources() {
    // The lambda runs once, on the first call, and the static then holds a reference to each
    // resource. Ownership by shared pointers is what lets their CreateEffect use shared_from_this.
    static const std::vector<std::shared_ptr<Resource>> resources = [] {
        std::vector<std::shared_ptr<Resource>> list{
            std::make_shared<TextCharChildRes>(),   std::make_shared<TextBorderChildRes>(),
            std::make_shared<TextShadowChildRes>(), std::make_shared<TextBaseRes>(),
            std::make_shared<TextAttrRes>(),        std::make_shared<TextTransRes>(),
            std::make_shared<TextBkgrdRes>()};
        // Paired with the list by index, so the fourth uuid belongs to the TextBaseRes. A change
        // of order in one list needs the same change in the other.
        const char* uuids[] = {"345a1cda-8f81-403b-9b15-c817dd2b2424", "b29cb935-d2e8-4326-a63e-ef3135fce266",
                               "b117b3b6-d052-4698-a7f1-b26bfd084e85", "77fceb92-5cfd-40c6-ad14-f730a6a1b43f",
                               "1b2d0bd0-b0d5-4ec0-b0d3-3a412e8317f5", "cbafd54f-4f24-4079-98de-4bb7b1683b8c",
                               "87237b6a-48a5-4469-8ba8-42f744fd96c6"};
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->SetUuid(uuids[i]);
            list[i]->SetType(kResourceEffect);
        }
        return list;
    }();
    return resources;
}

// Null without a set, for an unknown name, or for an item of another type. The result carries no
// ownership, so something else must keep the item alive while it is used.
TextResItem* FindTextStyleItem(const std::string& name) {
    auto set = GetTextStyleItemSet();
    if (!set) return nullptr;
    return dynamic_cast<TextResItem*>(set->FindEffectItem(name).get());
}

std::string GetTextPluginText(const std::string& group, const std::string& key) {
    auto set = GetTextStyleItemSet();
    return set ? set->GetText(group, key) : std::string();
}

std::string GetTextPluginDefaultText(const std::string& key) {
    auto set = GetTextStyleItemSet();
    return set ? set->GetDefaultText(key) : std::string();
}

std::string GetTextPluginLabel(const std::string& group, const std::string& key) {
    const std::string text = group.empty() ? GetTextPluginDefaultText(key) : GetTextPluginText(group, key);
    return text.empty() ? key : text;
}

std::string GetAppLanguage() {
    CConfigurations* store = Configuration(83);
    return store ? store->GetString("lang", "") : std::string();
}

// A caller cannot tell a nonzero mode from a store that could not be reached, as both give false.
bool ZoomModeIsZero() {
    CConfigurations* store = Configuration(99);
    return store ? store->GetInt("ZoomMode", 0) == 0 : false;
}

std::shared_ptr<Resource> FindAppResource(const std::string& path) {
    if (path.empty()) return nullptr;
    const PluginHostInterface* host = GetTextPluginHost();
    using Lookup = Resource* (*)(const char*);
    // The service delivers a function pointer, not the resource; the path goes to that function in
    // a second step.
    Lookup lookup = nullptr;
    if (!host || !host->InvokeService || host->InvokeService("GetAppResource", &lookup, host->host) < 0 ||
        !lookup) {
        CLogLog1(2, "TextResource", 872, "plugin service error : cannot found %s ", "GetAppResource");
        return nullptr;
    }
    Resource* found = lookup(path.c_str());
    // Joins the existing shared ownership; it throws std::bad_weak_ptr if no shared pointer owns
    // the resource.
    return found ? found->shared_from_this() : nullptr;
}
