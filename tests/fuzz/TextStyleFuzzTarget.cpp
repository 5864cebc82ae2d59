// Fuzz entry of the text style and preset readers: the input's bytes are parsed as JSON and read
// as a text preset (then written back) and as a text style item. Every input is read without a
// crash; a style item keeps a style file name only when it is a plain file name, and a written
// preset names its plate image by a bare file name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

#include "src/foundation/log/CLog.h"
#include "src/effects/titles/plugin/TextFileNames.h"
#include "src/effects/titles/plugin/TextPresetItem.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResItemLoader.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_text_styles: broken promise: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        CLogSetLogFunc([](const CLogRecord&) {});
        return true;
    }();
    (void)quiet;
    rapidjson::Document document;
    document.Parse(reinterpret_cast<const char*>(data), size);
    if (document.HasParseError()) return 0;
    try {
        TextPresetItem preset;
        if (preset.Unserialize("en", document)) {
            rapidjson::Document out;
            rapidjson::Value written = preset.Serialize(out);
            const auto& bkgrd = written["bkgrd"];
            const std::string image = bkgrd["image"].GetString();
            Require(image.find('/') == std::string::npos && image.find('\\') == std::string::npos,
                    "a written plate image is a bare file name");
        }
    } catch (const SerializationException&) {
        // A member of another JSON kind in the item keys is refused by the item reader.
    }
    try {
        TextResItemLoader loader("en", "", "");
        auto item = std::dynamic_pointer_cast<TextResItem>(loader.CreateItem(document));
        if (item) {
            Require(item->styleFile.empty() || IsPlainFileName(item->styleFile),
                    "a style file is a plain name");
            Require(item->category >= 0 && item->category <= 2, "a category is text, sticker or shape");
        }
    } catch (const SerializationException&) {
    }
    return 0;
}
