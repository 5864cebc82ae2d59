#pragma once
// The application's plug-in manager (host version 1.0): initialises the plug-ins compiled into the
// program, sorts their registrations into the decoder registry and the built-in effect registry,
// and offers the host services "GetConfiguration", "GetStaticTextEffect", "GetStaticOpenImage" and
// "GetResourceDefaultDuration". Always owned by a shared pointer (registrations take a strong
// reference to it).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/host/plugins/DecoderManager.h"
#include "src/host/plugins/PluginManager.h"
#include "src/host/plugins/TextManagerPriv.h"

class AppPluginManager : public PluginManager, public std::enable_shared_from_this<AppPluginManager> {
public:
    // `libraries` are what InitStaticPlugin initialises, by default those built into the program.
    explicit AppPluginManager(std::vector<StaticPluginLibrary> libraries = BuiltinPluginLibraries());
    ~AppPluginManager() override;

    // Hands the host table to the media host channels, then initialises the decoders in the table's
    // order and then the text plug-in. The first failure stops the sequence and is thrown as
    // ApplicationException "failed to initialize <display name> static plug-in : <text>".
    void InitStaticPlugin() override;
    // "decoder": the created object joins the decoder registry ("opencvdecoder" becomes the default);
    // "TextPlugin": the created object joins the built-in effect registry; other types are ignored.
    void OnPluginRegistered(const char* type, const char* name, std::shared_ptr<Plugin> plugin) override;

    DecoderManager& GetDecoderManager() { return decoders; }
    TextManagerPriv& GetBuildInEffectManager() { return effects; }

private:
    std::vector<StaticPluginLibrary> staticLibraries;
    // The decoder objects made here with their plug-ins' destroy functions; destroyed with this
    // manager, while the libraries that made them are still loaded.
    std::vector<std::pair<void*, PluginRegistration::DestroyFunction>> madeDecoders;
    DecoderManager decoders;
    TextManagerPriv effects;
};
