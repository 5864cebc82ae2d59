// Fuzz entry of the JSON readers of outside text: the strict parser behind every persistent object
// and the settings store loading a file. Any input must give a clean result or a clean error; the
// checks below abort (which the fuzzer reports as a crash) when a promise of the readers breaks.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/inference/modelmanager/ModelCrcCheck.h"
#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/Serialization.h"

#ifdef PM_FUZZ_BLOCK_READERS
#include <memory>
#include <stdexcept>

#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/StabMotions.h"
#include "src/model/effectmodel/Attribute/StabTrimRatios.h"
#include "src/foundation/utils/SerializationException.h"
#endif

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_json: broken promise: %s\n", what);
        std::abort();
    }
}

// A private folder for the settings files of one process, removed when the process ends normally.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pm-fuzz-json-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        path = pattern;
        // A bad settings file is logged on every run; the fuzzer's output stays readable without it.
        CLogSetLogFunc([](const CLogRecord&) {});
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

    std::string path;
};

// Whatever parses must write back as text that parses and writes to the same text again (texts,
// not documents, are compared: a document with a repeated member name is not equal to itself
// under RapidJSON's comparison).
void CheckParser(const std::string& text) {
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) return;
    const std::string written = JsonToString(document);
    Require(!written.empty(), "a parsed document can be written");
    rapidjson::Document again;
    Require(ParseJson(written.c_str(), again), "written text parses");
    Require(JsonToString(again) == written, "written text is written back unchanged");
}

// Loading never fails the caller and always leaves a usable store; a store that loaded saves a
// file that loads again.
void CheckSettingsStore(const std::string& folder, const uint8_t* data, size_t size) {
    const std::string file = folder + "/config.json";
    FileOperations::WriteFileAtomically(file, data, size);

    auto store = CJsonConfigurations::Create();
    Require(store->Load(file), "Load answers true");
    // Getters on whatever the file held: nested paths, every kind.
    (void)store->GetInt("general/count", 3);
    (void)store->GetString("general/name", "x");
    (void)store->GetDouble("ratio", 0.5);
    (void)store->GetBool("flags/on", true);
    std::vector<std::string> list{"a"};
    (void)store->GetStringList("recent", list);
    (void)store->Contains("general");
    // The file may hold "fuzz" of any kind, even more than once (lookups see the first); without
    // it a fresh path can always be written.
    while (store->Remove("fuzz")) {
    }
    Require(store->SetInt("fuzz/int", 7), "a fresh key can be set");
    Require(store->Save(), "the store saves");
    std::error_code ec;
    std::filesystem::remove(file + ".bad", ec);

    auto reloaded = CJsonConfigurations::Create();
    reloaded->Load(file);
    Require(reloaded->GetInt("fuzz/int", 0) == 7, "a saved store loads again");
    Require(!FileOperations::Exists(file + ".bad"), "a saved store is not put aside");

    std::filesystem::remove(file, ec);
}

// The model CRC records: a document either reads or is refused with the reader's error, and what
// was read writes back as a document that reads to the same records.
void CheckCrcRecords(const std::string& text) {
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) return;
    ModelCrcCheck records;
    try {
        records.Unserialize(document);
    } catch (const BvException&) {
        Require(!document.IsObject() && records.records.empty(), "only a non-object is refused, leaving no records");
        return;
    }
    rapidjson::Document written;
    rapidjson::Value value = records.Serialize(written);
    const std::string text2 = JsonToString(value);
    ModelCrcCheck again;
    again.Parse(text2);
    Require(again.records.size() == records.records.size(), "written records read back whole");
    for (const auto& [key, record] : records.records) {
        auto found = again.records.find(key);
        Require(found != again.records.end() && found->second.crc == record.crc && found->second.size == record.size,
                "written records read back unchanged");
    }
}

#ifdef PM_FUZZ_BLOCK_READERS
template <typename T>
std::string TextOf(T& object) {
    rapidjson::Document document;
    rapidjson::Value value = object.Serialize(document);
    return JsonToString(value);
}

// Reads `value` into `object`: a refused value leaves the object exactly as it was. Returns whether
// the object took it.
template <typename T>
bool ReadWholeOrNothing(T& object, const rapidjson::Value& value) {
    const std::string before = TextOf(object);
    try {
        return object.Unserialize(value);
    } catch (const SerializationException&) {
    } catch (const std::runtime_error& error) {
        Require(std::string(error.what()) == "CHECK_FATAL", "readers fail only by their documented errors");
    }
    Require(TextOf(object) == before, "a refused object changes nothing");
    return false;
}

// The timeline block readers: a block duration of either kind, or a bare speed curve, from the
// document or its "curveSpeed" member. A block that took the object still answers its queries.
void CheckBlockReaders(const std::string& text) {
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) return;
    for (bool timed : {true, false}) {
        auto block = BlockDuration::Create(TimeKey(8000.0), timed, nullptr);
        if (!ReadWholeOrNothing(*block, document)) continue;
        try {
            TimeKey start(0.0);
            TimeKey end = block->GetPlayDuration();
            (void)block->GetSourceFileRanges(start, end);
            (void)block->BlockTimeToFileTime(TimeKey(block->GetPlayDuration().value / 2.0));
            (void)block->GetAverageSpeed();
            (void)block->GetFrozenFrames();
        } catch (const std::runtime_error& error) {
            Require(std::string(error.what()) == "CHECK_FATAL", "queries fail only by their fatal checks");
        }
    }
    // A whole block of both kinds around a video and a text attribute: whatever it refuses leaves it
    // as it was, and what it took it writes out and reads again.
    for (bool timed : {true, false}) {
        BlockAttribute::AttributeList attributes{
            std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr),
            std::make_shared<TextAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr)};
        auto block = BlockAttribute::CreateWithDuration(nullptr, TimeKey(8000.0), timed, attributes);
        if (!ReadWholeOrNothing(*block, document)) continue;
        rapidjson::Document written;
        rapidjson::Value value = block->Serialize(written);
        auto again = std::static_pointer_cast<BlockAttribute>(block->Clone(nullptr));
        Require(ReadWholeOrNothing(*again, value) || !value.IsObject(), "a written block reads again");
        Require(TextOf(*again) == TextOf(*block), "a written block reads back the same");
    }
    const rapidjson::Value* curveValue = &document;
    if (document.IsObject() && document.HasMember("curveSpeed")) curveValue = &document["curveSpeed"];
    auto curve = std::make_shared<BlockCurveSpeed>(TimeKey(8000.0), nullptr);
    if (ReadWholeOrNothing(*curve, *curveValue)) {
        try {
            (void)curve->ConvertToSpeedCSTime(TimeKey(1000.0));
        } catch (const std::runtime_error& error) {
            Require(std::string(error.what()) == "CHECK_FATAL",
                    "conversions fail only by their fatal checks");
        }
    }
}
#endif

}  // namespace

#ifdef PM_FUZZ_BLOCK_READERS
// The stabilisation data settings: a saved setting either reads whole or is refused with the
// setting's SerializationException (never the map keys' own errors); what was read writes back as a
// document that reads to the same value.
template <typename V>
void CheckDataSetting(const rapidjson::Value& value) {
    auto setting = std::make_shared<EffectSetting<V>>(1, TimeKey(8000.0), V());
    setting->SetInfo("fuzz", "fuzz", "");
    if (!ReadWholeOrNothing(*setting, value)) return;
    rapidjson::Document written;
    rapidjson::Value again = setting->Serialize(written);
    auto reread = std::make_shared<EffectSetting<V>>(1, TimeKey(8000.0), V());
    reread->SetInfo("fuzz", "fuzz", "");
    Require(ReadWholeOrNothing(*reread, again), "a written data setting reads again");
    Require(reread->GetValue(TimeKey(0.0)) == setting->GetValue(TimeKey(0.0)),
            "a written data setting reads back the same");
}

void CheckStabilisationData(const std::string& text) {
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) return;
    CheckDataSetting<StabMotions>(document);
    CheckDataSetting<StabTrimRatios>(document);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFolder scratch;
    // The parser reads up to the first zero byte, as it does for a file's bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckParser(text);
    CheckCrcRecords(text);
#ifdef PM_FUZZ_BLOCK_READERS
    // The block readers log their refusals; the sink the scratch folder installed keeps them quiet.
    CheckBlockReaders(text);
    CheckStabilisationData(text);
#endif
    CheckSettingsStore(scratch.path, data, size);
    return 0;
}
