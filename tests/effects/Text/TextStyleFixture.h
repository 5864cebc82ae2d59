#pragma once
// A fake host over a test folder of text style items: it answers the text plug-in's folder and
// configuration services, records registrations, and runs the plug-in's init. The fonts come from
// the layout tests' fixture folder (real Debian fonts).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "tests/base/text/layout/LayoutTestSupport.h"
#include "src/effects/titles/plugin/BuildinTextPlugin.h"
#include "src/effects/titles/plugin/TextPlugin.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace texteffecttest {

// One style item: its entity name and the JSON text of its entity file.
struct StyleItem {
    std::string name;
    std::string json;
};

class FakeTextHost {
public:
    explicit FakeTextHost(const std::vector<StyleItem>& items, bool withStatic = true)
        : withStatic(withStatic) {
        texttest::LayoutFontFolder();
        root = std::make_unique<texttest::TempFolder>();
        styles = root->path + "/styles";
        std::filesystem::create_directories(styles + "/entity");
        std::string children;
        for (const auto& item : items) {
            std::ofstream(styles + "/entity/" + item.name + ".json") << item.json;
            if (!children.empty()) children += ",";
            children += "{\"res\":\"" + item.name + "\"}";
        }
        std::ofstream(styles + "/configure.json")
            << "[{\"title\":\"Titles\",\"group\":[{\"type\":\"group\",\"title\":\"basic\",\"child\":[" +
                   children + "]}]}]";
        fontFolders[0] = nullptr;
        table.host = this;
        table.major = 1;
        table.minor = 0;
        table.RegisterPlugin = &FakeTextHost::Register;
        table.InvokeService = &FakeTextHost::Service;
    }

    // Runs the plug-in's init and makes the registered plug-ins as the host would.
    void* Init() {
        void* release = BuildinTextPluginInit(&table);
        for (const auto& [name, record] : registrations) {
            PluginCreateInfo info{name.c_str(), &table};
            plugins[name].reset(static_cast<TextPlugin*>(record.create(&info)));
        }
        return release;
    }

    // Over the styles of `folder` (the shipped ones, for a title as the program's text plug-in
    // makes it) instead of the test's own: the plug-in initialised as the program's start does and
    // the title of its first registration made.
    ::testing::AssertionResult InitWithTitleOf(const std::string& folder) {
        styles = folder;
        SetBuiltinTextResource(nullptr);
        if (!Init()) return ::testing::AssertionFailure() << "the text plug-in's init gave nothing";
        if (registrations.empty()) return ::testing::AssertionFailure() << "no text plug-in registered";
        if (!MakeTitle(registrations[0].first)) return ::testing::AssertionFailure() << "no title made";
        return ::testing::AssertionSuccess();
    }

    // The title effect of the item's resource, in a text block of its own.
    std::shared_ptr<TextMainEffect> MakeTitle(const std::string& name) {
        auto& plugin = plugins[name];
        if (!plugin) return nullptr;
        resource = std::dynamic_pointer_cast<TextResource>(plugin->CreateResource(name));
        if (!resource) return nullptr;
        block = resource->CreateTextBlock(TimeKey(5000.0), false);
        if (!block || block->GetMediaAttributes().empty()) return nullptr;
        // A title reaches its duration through its block, so every block made stays with the host.
        blocks.push_back(block);
        auto groups = block->GetMediaAttributes()[0]->GetEffectGroups();
        if (groups[1].empty()) return nullptr;
        return std::dynamic_pointer_cast<TextMainEffect>(groups[1][0]);
    }

    PluginHostInterface table;
    std::unique_ptr<texttest::TempFolder> root;
    std::string styles;
    bool withStatic;
    const char* fontFolders[1];
    std::vector<std::pair<std::string, PluginRegistration>> registrations;
    std::map<std::string, std::unique_ptr<TextPlugin>> plugins;
    std::vector<std::string> services;
    std::shared_ptr<TextResource> resource;
    // The block of the last title made, and all of them.
    std::shared_ptr<BlockAttribute> block;
    std::vector<std::shared_ptr<BlockAttribute>> blocks;

private:
    static int32_t Register(const char* type, const char* name, const PluginRegistration* info, void* host) {
        auto* self = static_cast<FakeTextHost*>(host);
        EXPECT_STREQ(type, "TextPlugin");
        self->registrations.emplace_back(name, *info);
        return 0;
    }
    static int32_t Service(const char* name, void* param, void* host) {
        auto* self = static_cast<FakeTextHost*>(host);
        self->services.emplace_back(name);
        if (std::strcmp(name, "GetStaticTextEffect") == 0 && self->withStatic) {
            auto* info = static_cast<StaticTextEffectInfo*>(param);
            info->textStylesFolder = self->styles.c_str();
            info->fontFolders = self->fontFolders;
            info->textPresetsFolder = self->root->path.c_str();
            info->secondTextPresetsRoot = self->root->path.c_str();
            return 0;
        }
        return -1;
    }
};

// An entity file of a style item with the given options (a JSON array body).
inline std::string StyleJson(const std::string& uuid, const std::string& name, const std::string& options,
                             const std::string& extra = {}) {
    return "{\"uuid\":\"" + uuid + "\",\"name\":\"" + name + "\",\"title\":\"" + name + "\"" + extra +
           ",\"options\":[" + options + "]}";
}

}  // namespace texteffecttest
