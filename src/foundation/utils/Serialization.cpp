#include "src/foundation/utils/Serialization.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "src/foundation/utils/SerializationException.h"

namespace {

// Whether the nesting of arrays and objects in `text` (strings skipped) stays within the limit.
bool NestingWithinLimit(const char* text) {
    int depth = 0;
    bool inString = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                if (*(p + 1) == '\0') break;
                ++p;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Text to double, correctly rounded and independent of the process locale (Qt sets it from the
// environment, and some locales write a decimal comma).
double StrtodC(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text, nullptr, cLocale);
}

// Builds the document from the reader's events, turning each number's text into a value itself.
// RapidJSON's own conversion is off by a bit for many 17-digit numbers (saved values would drift
// on every load), and its full-precision mode gives plainly wrong values for some long inputs;
// the C library's conversion is exact. Integers get the kinds RapidJSON gives them.
class ExactNumberHandler {
public:
    explicit ExactNumberHandler(rapidjson::Document& document) : document(document) {}

    bool Null() { return document.Null(); }
    bool Bool(bool b) { return document.Bool(b); }
    bool Int(int i) { return document.Int(i); }
    bool Uint(unsigned i) { return document.Uint(i); }
    bool Int64(int64_t i) { return document.Int64(i); }
    bool Uint64(uint64_t i) { return document.Uint64(i); }
    bool Double(double d) { return document.Double(d); }
    bool String(const char* str, rapidjson::SizeType length, bool copy) {
        return document.String(str, length, copy);
    }
    bool StartObject() { return document.StartObject(); }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) {
        return document.Key(str, length, copy);
    }
    bool EndObject(rapidjson::SizeType count) { return document.EndObject(count); }
    bool StartArray() { return document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return document.EndArray(count); }

    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        const std::string text(str, length);
        const char* first = text.c_str();
        const char* last = first + text.size();
        if (text.find_first_of(".eE") == std::string::npos) {
            if (text.front() == '-') {
                int64_t value = 0;
                const auto [end, error] = std::from_chars(first, last, value);
                if (error == std::errc() && end == last) {
                    return value >= INT_MIN ? document.Int(static_cast<int>(value)) : document.Int64(value);
                }
            } else {
                uint64_t value = 0;
                const auto [end, error] = std::from_chars(first, last, value);
                if (error == std::errc() && end == last) {
                    return value <= UINT_MAX ? document.Uint(static_cast<unsigned>(value))
                                             : document.Uint64(value);
                }
            }
            // Beyond 64 bits: a double, as RapidJSON makes it.
        }
        const double value = StrtodC(first);
        // JSON has no infinity: a number too big is an error, not a value.
        if (!std::isfinite(value)) return false;
        return document.Double(value);
    }

private:
    rapidjson::Document& document;
};

}  // namespace

bool ParseJson(const char* text, rapidjson::Document& document) {
    if (!text || !NestingWithinLimit(text)) return false;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text);
    bool parsed = false;
    auto generator = [&](rapidjson::Document& target) {
        ExactNumberHandler handler(target);
        parsed = !reader
                      .Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(stream,
                                                                                                     handler)
                      .IsError();
        return parsed;
    };
    document.Populate(generator);
    return parsed;
}

std::string JsonToString(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!value.Accept(writer)) return {};
    return std::string(buffer.GetString(), buffer.GetSize());
}

SerializationBase::SerializationBase() = default;

SerializationBase::SerializationBase(const SerializationBase& other)
    : loadFile(other.loadFile.Path(), other.loadFile.Mode()) {}

SerializationBase& SerializationBase::operator=(const SerializationBase& other) {
    if (this != &other) loadFile.Reset(other.loadFile.Path(), other.loadFile.Mode());
    return *this;
}

SerializationBase::~SerializationBase() = default;

void SerializationBase::Load(const std::string& path) {
    if (loadFile.IsOpen())
        throw SerializationException("reopening file", BV_ORIGIN("SerializationBase::Load"));
    loadFile.Open(path, "rb");
    // A failed read leaves the load file open; the caller closes it (CloseFile).
    const std::unique_ptr<char[]> bytes = loadFile.ReadAll();
    if (!bytes) {
        loadFile.Close();
        throw SerializationException("Invalid json file", BV_ORIGIN("SerializationBase::Load"));
    }
    try {
        rapidjson::Document document;
        if (!ParseJson(bytes.get(), document)) {
            throw SerializationException("Invalid json file", BV_ORIGIN("SerializationBase::Parse"));
        }
        Unserialize(document);
    } catch (const BvException& e) {
        loadFile.Close();
        throw BvException(e.Message(), e.Function(), e.File(), e.Line());
    } catch (...) {
        loadFile.Close();
        throw SerializationException("Unknow Error", BV_ORIGIN("SerializationBase::Load"));
    }
    loadFile.Close();
}

void SerializationBase::Parse(const std::string& text) {
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) {
        throw SerializationException("Invalid json file", BV_ORIGIN("SerializationBase::Parse"));
    }
    Unserialize(document);
}

void SerializationBase::Save(const std::string& path) {
    rapidjson::Document document;
    const rapidjson::Value value = Serialize(document);
    const std::string text = JsonToString(value);
    // No valid JSON text is empty: the value holds something JSON cannot express.
    if (text.empty()) {
        throw SerializationException("value cannot be written as JSON", BV_ORIGIN("SerializationBase::Save"));
    }
    FileOperations::WriteFileAtomically(path, text.data(), text.size());
}

std::string SerializationBase::ToJsonString() {
    rapidjson::Document document;
    const rapidjson::Value value = Serialize(document);
    return JsonToString(value);
}

rapidjson::Value SerializationBase::InvokeSerialize(SerializationBase& object,
                                                    rapidjson::Document& document) {
    return object.Serialize(document);
}

void SerializationBase::CloseFile() {
    loadFile.Close();
}
