#pragma once
// The window's decoder plug-ins for the command line: the program's built-in decoder libraries in
// the order the window tries them, registered with a plug-in manager of the command's own (without
// the text plug-in and the data root the window adds around them), the still-image extensions they
// offer, and a picture opened with them the way the window's import opens it (PictureOpener).

#include <memory>
#include <string>
#include <vector>

#include "src/host/resources/PictureOpener.h"

class AppPluginManager;

class CliDecoders {
public:
    // Registers the decoders. Their registration hands the plug-in manager's table to the media
    // host channel, which keeps the first table it gets: the run's own table must be there first.
    // Never throws; a failure leaves no decoders and says why in Failure().
    CliDecoders();
    ~CliDecoders();
    CliDecoders(const CliDecoders&) = delete;
    CliDecoders& operator=(const CliDecoders&) = delete;

    // Empty when the decoders are registered.
    const std::string& Failure() const { return failure; }
    // The extensions of still images the decoders open, lower case with their dot (".heic").
    const std::vector<std::string>& PictureExtensions() const { return extensions; }
    PictureOpener::Outcome Open(const std::string& path) const;

private:
    std::shared_ptr<AppPluginManager> manager;
    std::vector<std::string> extensions;
    std::unique_ptr<PictureOpener> opener;
    std::string failure;
};
