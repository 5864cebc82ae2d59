#pragma once
// The process-wide settings store: typed values under "/"-separated key paths ("a/b" is member b
// of object a), kept in one document and written to one file. A getter that finds no usable value
// returns the caller's default and records it, so the next save lists every setting asked for.
// Setters never save; the caller does.

#include <cstdint>
#include <string>
#include <vector>

class CConfigurations {
public:
    virtual ~CConfigurations();

    virtual bool Load(const std::string& filePath) = 0;
    virtual bool Save() = 0;
    virtual bool SetInt(const std::string& key, int32_t value) = 0;
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
    virtual bool SetStringList(const std::string& key, const std::vector<std::string>& values) = 0;
    virtual bool SetDouble(const std::string& key, double value) = 0;
    virtual bool SetBool(const std::string& key, bool value) = 0;
    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    // In: the default list; out: the stored strings appended. True when stored strings were found
    // or the default was recorded.
    virtual bool GetStringList(const std::string& key, std::vector<std::string>& values) = 0;
    virtual double GetDouble(const std::string& key, double defaultValue) = 0;
    virtual bool GetBool(const std::string& key, bool defaultValue) = 0;
    // Removes the root member named by the whole key (not split at "/").
    virtual bool Remove(const std::string& key) = 0;
    virtual bool Contains(const std::string& key) = 0;

protected:
    // The file of the last Load, written by Save.
    std::string path;
};
