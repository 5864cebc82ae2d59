#pragma once
// One shared library loaded at run time and the functions found in it by name. Libraries are
// loaded by absolute path only, never through the search path or the working folder; a library's
// own dependencies come from its run path ($ORIGIN for ours). Owners share it through a shared
// pointer, so functions taken from it stay usable while anybody holds it.

#include <cstdint>
#include <string>

class DynamicLoading {
public:
    DynamicLoading();
    DynamicLoading(const DynamicLoading&) = delete;
    DynamicLoading& operator=(const DynamicLoading&) = delete;
    // Unloads the library when one is loaded and clears the name.
    ~DynamicLoading();

    // Loads the library at the absolute UTF-8 path (a library already held is unloaded first).
    // Throws DynamicLoadingExecption with the loader's text; the object then holds nothing and an
    // empty name.
    void Load(const std::string& fileName);
    // The address of the exported function; throws DynamicLoadingExecption (code 127) when the
    // library does not export it or nothing is loaded. Never returns null.
    void* GetFunction(std::string functionName) const;
    // Unloads the library when one is loaded; the name stays.
    void Free();

    bool IsLoaded() const { return module != nullptr; }
    // Whether the library at the absolute path is in this process, loaded by anyone; never loads it.
    static bool InProcess(const std::string& fileName);
    const std::string& Name() const { return name; }
    // The loader's text (which may span lines) on one line: every run of white space one space,
    // none at the ends.
    static std::string OneLine(const std::string& text);

    // The error code of a name the library does not export.
    static constexpr uint32_t kProcedureNotFound = 127;

private:
    void* module = nullptr;
    std::string name;
};
