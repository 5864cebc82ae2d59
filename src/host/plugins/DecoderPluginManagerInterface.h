#pragma once
// What the rest of the application asks the decoder registry: which decoder opens a file
// extension, and which formats the program opens. Slot order is fixed.

#include <string>
#include <vector>

#include "src/decoders/image/IDecoderPlugin.h"

class DecoderPluginManagerInterface {
public:
    virtual ~DecoderPluginManagerInterface() = default;
    virtual IDecoderPlugin* GetDecoder(const std::string& extension) = 0;
    virtual std::vector<IDecoderPlugin*> GetDecoders(const std::string& extension) = 0;
    virtual const std::vector<SupportedExtensionEntry>& GetAllDecoders() = 0;
};
