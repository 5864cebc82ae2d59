#pragma once
// The decoder registry: every registered decoder under each extension it lists, in registration
// order, and the merged format list. Decoders are kept by pointer and never destroyed here.
// Filled on the loading thread during start-up, read from any thread afterwards (no lock).

#include <map>
#include <string>
#include <vector>

#include "src/host/plugins/DecoderPluginManagerInterface.h"

class DecoderManager : public DecoderPluginManagerInterface {
public:
    DecoderManager();
    ~DecoderManager() override;

    // The first-registered decoder for the extension ("jpg" is read as ".jpg", the case is kept),
    // else the default decoder (null when none is set).
    IDecoderPlugin* GetDecoder(const std::string& extension) override;
    // Every decoder for the lower-cased extension, first-registered first; the default decoder alone
    // when none lists it; empty without a default.
    std::vector<IDecoderPlugin*> GetDecoders(const std::string& extension) override;
    const std::vector<SupportedExtensionEntry>& GetAllDecoders() override;

    // Merges the decoder's format list in: groups of an equal type and label are joined (duplicates
    // kept), others appended.
    void AddDecoder(IDecoderPlugin* decoder);
    void SetDefaultDecoder(IDecoderPlugin* decoder) { defaultDecoder = decoder; }

    // The still-image extensions of a merged format list (every group of its first image entry),
    // each once in its first place: what the file dialog offers and the command line lists in a
    // folder, so both take what the decoders open.
    static std::vector<std::string> StillImageExtensions(const std::vector<SupportedExtensionEntry>& formats);
    IDecoderPlugin* GetDefaultDecoder() const { return defaultDecoder; }

private:
    static std::string MakeKey(const std::string& extension);

    IDecoderPlugin* defaultDecoder = nullptr;
    std::multimap<std::string, IDecoderPlugin*> extensions;
    std::vector<SupportedExtensionEntry> formats;
};
