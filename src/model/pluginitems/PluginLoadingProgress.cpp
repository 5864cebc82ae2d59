/*
 * Keeps the texts of a loading report under the lock inherited from ProgressBase, so one thread
 * can report while another reads. Storing a text neither empties the message nor calls the
 * callback; the reporter calls Notify itself.
 */
#include "src/model/pluginitems/PluginLoadingProgress.h"

#include <utility>

PluginLoadingProgress::PluginLoadingProgress(ProgressCallback callback, void* userValue)
    : ProgressBase(std::move(callback), userValue) {
    (void)reserved;
}

PluginLoadingProgress::~PluginLoadingProgress() = default;

void PluginLoadingProgress::SetLibrary(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    library = text;
}

void PluginLoadingProgress::SetPlugin(const std::string& type, const std::string& name) {
    std::lock_guard<std::mutex> guard(lock);
    pluginType = type;
    pluginName = name;
}

// Returns a copy made under the lock, so a later SetLibrary cannot change what the caller holds.
std::string PluginLoadingProgress::GetLibrary() const {
    std::lock_guard<std::mutex> guard(lock);
    return library;
}

std::string PluginLoadingProgress::GetPluginType() const {
    std::lock_guard<std::mutex> guard(lock);
    return pluginType;
}

std::string PluginLoadingProgress::GetPluginName() const {
    std::lock_guard<std::mutex> guard(lock);
    return pluginName;
}
