#pragma once
// The process-wide services of the built-in text plug-in: the host table it was started with, the
// text style items, the built-in text resource, the seven child resources, and the lookups the
// text effects share (style items, localized texts, language, zoom mode, application resources).
// Set once at initialisation, read afterwards.

#include <memory>
#include <string>
#include <vector>

struct PluginHostInterface;
class PluginItemSet;
class Resource;
class TextResItem;
class TextResource;

// Keeps the host's table (null clears it); every service call goes through it.
void SetTextPluginHost(const PluginHostInterface* host);
const PluginHostInterface* GetTextPluginHost();
// The text style items (kept for the process; a new set replaces the old one).
void SetTextStyleItemSet(std::shared_ptr<PluginItemSet> set);
std::shared_ptr<PluginItemSet> GetTextStyleItemSet();

// The resource the image pipeline and subtitle streams make their text effects from; empty until
// the resource of the project's default style item has been made.
std::shared_ptr<TextResource> GetBuiltinTextResource();
void SetBuiltinTextResource(std::shared_ptr<TextResource> resource);
// The seven child resources in their fixed order; the same objects on every call.
const std::vector<std::shared_ptr<Resource>>& GetTextChildResources();

TextResItem* FindTextStyleItem(const std::string& name);
std::string GetTextPluginText(const std::string& group, const std::string& key);
std::string GetTextPluginDefaultText(const std::string& key);
// A setting's display name: the group's text for `key` (the default texts with an empty group), or
// the key itself when the style items have none.
std::string GetTextPluginLabel(const std::string& group, const std::string& key);
// The settings store's "lang"; empty (with a log line) without the host's configuration service.
std::string GetAppLanguage();
// True when the settings store's "ZoomMode" is 0; false without the store.
bool ZoomModeIsZero();
// The application resource of a file; this host offers no such lookup, so null (logged).
std::shared_ptr<Resource> FindAppResource(const std::string& path);

// The uuid of the project's default style item, whose resource is the built-in text resource.
inline constexpr const char* kBuiltinTextItemUuid = "6b990177-627e-4a37-9ad6-05cb212e9c5b";
inline constexpr const char* kPlainTextItemUuid = "96c768f8-0257-4ea9-8d78-e1923827f5e5";
