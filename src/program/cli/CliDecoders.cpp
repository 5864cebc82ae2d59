#include "src/program/cli/CliDecoders.h"

#include <exception>
#include <utility>

#include "src/host/plugins/AppPluginManager.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/host/plugins/DecoderManager.h"

namespace {

// The program's built-in libraries, decoders only, in the program's order.
std::vector<StaticPluginLibrary> DecoderLibraries() {
    std::vector<StaticPluginLibrary> decoders;
    for (StaticPluginLibrary& library : BuiltinPluginLibraries())
        if (library.kind == StaticPluginLibrary::Decoder) decoders.push_back(std::move(library));
    return decoders;
}

}  // namespace

CliDecoders::CliDecoders() {
    try {
        auto made = std::make_shared<AppPluginManager>(DecoderLibraries());
        made->InitStaticPlugin();
        DecoderManager* registry = &made->GetDecoderManager();
        extensions = DecoderManager::StillImageExtensions(registry->GetAllDecoders());
        // The registry is filled and only read from here on; the manager outlives the opener.
        opener = std::make_unique<PictureOpener>(
            [registry](const std::string& extension) { return registry->GetDecoders(extension); });
        manager = std::move(made);
    } catch (const std::exception& error) {
        failure = error.what();
        extensions.clear();
    }
}

CliDecoders::~CliDecoders() {
    // The opener's lookup points into the manager's registry.
    opener.reset();
    manager.reset();
}

PictureOpener::Outcome CliDecoders::Open(const std::string& path) const {
    if (!opener) return PictureOpener::Outcome{};
    return opener->Open(path);
}
