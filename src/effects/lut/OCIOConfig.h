#pragma once
// The process-wide OpenColorIO configuration through which LUT files of formats we do not read
// ourselves become a 32^3 table: each LUT is added as a colour space whose transform to the
// reference is that file, and the table is the processor from it to "linear" evaluated on the CPU.
// OpenColorIO is called through the module libOcioTables.so beside the program (ocio/), loaded with
// the first configuration, so neither it nor the libraries it brings load with the program; a
// module that cannot be loaded leaves no configuration, with the reason in the log.

#include <memory>
#include <mutex>
#include <set>
#include <string>

class OCIOConfig {
public:
    static constexpr int kTableEdge = 32;
    // The grid the OpenColorIO LUT shader samples: per channel lower + span * i / 31.
    static constexpr float kGridLower = -0.125f;
    static constexpr float kGridSpan = 1.25f;

    // Made on the first call from "/opencolor/config.ocio" under the program's folder.
    static OCIOConfig& Instance();

    // Loads (or replaces) the configuration; false when the file is missing or OpenColorIO cannot read
    // it ("OCIOConfig Init failed" is logged once until a load succeeds), and then there is no
    // configuration.
    bool Init(const std::string& path);
    bool IsLoaded() const;
    // Adds a colour space named `name` whose transform to the reference is the LUT file `path`
    // (linear interpolation, domain -0.125..1.125); false without a configuration or when OpenColorIO
    // refuses it. A name is added once.
    bool AddLutColorSpace(const std::string& name, const std::string& path);
    // The table of `path` under the colour-space name `name`: kTableEdge^3 RGB entries, red fastest,
    // from that space to "linear" on the grid the OpenColorIO LUT program samples. Null without a
    // configuration, when OpenColorIO cannot read the file ("UpdateOCIOGLState:<reason>"), or when
    // the table holds a value that is not finite.
    std::unique_ptr<float[]> UpdateOCIOGLState(const std::string& name, const std::string& path);

    OCIOConfig(const OCIOConfig&) = delete;
    OCIOConfig& operator=(const OCIOConfig&) = delete;

private:
    OCIOConfig();
    ~OCIOConfig();
    bool AddLutColorSpaceLocked(const std::string& name, const std::string& path);
    void LogInitFailure(const std::string& detail);

    struct Impl;
    mutable std::mutex mMutex;
    std::unique_ptr<Impl> mImpl;
    std::set<std::string> mAddedSpaces;
    bool mInitFailureLogged = false;
};
