#pragma once
// The plug-in manager's progress report: the library being loaded, and the type and name of the
// plug-in being loaded (the manager fills only the library; the other two stay empty).
// Status codes in the manager's reports: START loading begins, PROGRESSING a library of a folder,
// DONE loading ends.

#include <string>

#include "src/model/pluginitems/ProgressBase.h"

class PluginLoadingProgress : public ProgressBase {
public:
    PluginLoadingProgress(ProgressCallback callback, void* userValue);
    ~PluginLoadingProgress() override;

    void SetLibrary(const std::string& library);
    // The plug-in being loaded (the splash shows "Load Plugin <type>-<name>").
    void SetPlugin(const std::string& type, const std::string& name);
    std::string GetLibrary() const;
    std::string GetPluginType() const;
    std::string GetPluginName() const;

private:
    int32_t reserved = 0;
    std::string library;
    std::string pluginType;
    std::string pluginName;
};
