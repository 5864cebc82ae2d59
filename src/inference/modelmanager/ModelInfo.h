#pragma once
// What the rest of the system reads of one model category's catalogue: the option names, the
// values of each option, the model keys and their CRC texts, and the model file of a key.
// Every list is returned as a copy, so a reader never holds into a catalogue being reloaded.

#include <memory>
#include <string>
#include <vector>

class ModelFile;

class ModelInfo {
public:
    virtual ~ModelInfo();

    // The option names in catalogue order (for example style, scale, resolution).
    virtual std::vector<std::string> getOptions() = 0;
    // The allowed values of one option in catalogue order; empty for an unknown option.
    virtual std::vector<std::string> getOptionValues(const std::string& option) = 0;
    // Every model key, in ascending byte order.
    virtual std::vector<std::string> getModels() = 0;
    // The unpacked model of a key, or an empty pointer when it is not available.
    virtual std::shared_ptr<ModelFile> requestModel(const std::string& key) = 0;
    // The CRC text of the current version of a model; empty for an unknown key.
    virtual std::string getValue(const std::string& key) = 0;
    // The name of a key's model file as the catalogue lists it (the package name without ".brp",
    // or a custom list's path); empty for an unknown key and for catalogues that name no files.
    virtual std::string getModelFile(const std::string& key);
    // The catalogue's default value of an option (its "defaults" member); empty when it names none.
    virtual std::string getDefaultValue(const std::string& option);
    // Whether a key's model is on this machine (its package in the model folder), so that it runs
    // without a download; true for catalogues whose models are files of their own.
    virtual bool isModelPresent(const std::string& key);
};
