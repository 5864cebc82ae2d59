#pragma once
// What the custom ONNX list keeps of one user's super-resolution model besides its key, file and
// digest: the name shown, the scale and pixel conventions found when it was added, its fixed input
// size, its reach and its speed. Stored under "custom" in onnx.config, by model key; a list without
// that member (written before) still reads, its models without these facts.

#include <string>

#include <rapidjson/document.h>

struct CustomModelEntry {
    std::string name;             // as the user named it; the style value is StyleOf(name)
    std::string file;             // full path of the model file
    std::string sha256;           // lower-case hexadecimal digest of the file when it was added
    int scale = 1;                // 1..8, equal in both directions
    bool channelsLast = false;    // NHWC (else NCHW)
    bool float16 = false;         // input and output float16 (else float32)
    bool range255 = false;        // values 0..255 (else 0..1)
    bool bgr = false;             // channel order BGR (else RGB)
    std::string conventionsFrom;  // "metadata", "probe" or both, as found
    int fixedWidth = 0;           // the model's one input size; 0 for open sizes
    int fixedHeight = 0;
    int reach = -1;                  // input pixels a change reaches; -1 when unbounded or unmeasured
    double secondsPerMegapixel = 0;  // per output megapixel, on this machine when added

    // The model key: style value, "_x", scale.
    std::string Key() const;
    // The style value of a name: letters, digits and "-" kept, every other character a "-" (keys
    // split at "_"), so "My net 2" is "My-net-2".
    static std::string StyleOf(const std::string& name);

    rapidjson::Value ToJson(rapidjson::Document::AllocatorType& allocator) const;
    // False (the entry left as it was) when `value` is not such an object.
    bool FromJson(const rapidjson::Value& value);
};
