/*
 * Converts objects to JSON text and back. Load and Parse turn text into a document and pass it to
 * Unserialize; Save and ToJsonString get a value from Serialize and write it as text. Both
 * directions share the helpers ParseJson and JsonToString, which report failure by their result,
 * and the callers decide whether to throw. Only Load uses the loadFile member, which must be
 * closed when it starts.
 */
#include "utils/Serialization.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "utils/SerializationException.h"

namespace {

// Whether the nesting of arrays and objects in `text` (strings skipped) stays within the limit.
bool NestingWithinLimit(const char* text) {
    int depth = 0;
    bool inString = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                // An escaped character is skipped together with its backslash, so an escaped quote
                // does not end the string. A backslash at the very end stops the scan, since
                // skipping the terminator would read past the text.
                if (*(p + 1) == '\0') break;
                ++p;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counted before the comparison, so exactly kMaxJsonDepth open levels pass and one
            // more fails.
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            // Bracket kinds are not matched and the depth may drop below zero; text such as "[}"
            // passes here and is left for the parser to reject.
            --depth;
        }
    }
    return true;
}

}  // namespace

bool ParseJson(const char* text, rapidjson::Document& document) {
    if (!text || !NestingWithinLimit(text)) return false;
    // The iterative flag keeps the parser from recursing once for each nesting level.
    document.Parse<rapidjson::kParseIterativeFlag>(text);
    return !document.HasParseError();
}

std::string JsonToString(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The writer refuses numbers such as NaN or infinity. The partial text is then dropped, and an
    // empty string tells the caller about the failure.
    if (!value.Accept(writer)) return {};
    return std::string(buffer.GetString(), buffer.GetSize());
}

SerializationBase::SerializationBase() = default;

// The load file is built anew from the other one's path and mode instead of being copied.
SerializationBase::SerializationBase(const SerializationBase& other)
    : loadFile(other.loadFile.Path(), other.loadFile.Mode()) {}

SerializationBase& SerializationBase::operator=(const SerializationBase& other) {
    if (this != &other) loadFile.Reset(other.loadFile.Path(), other.loadFile.Mode());
    return *this;
}

SerializationBase::~SerializationBase() = default;

void SerializationBase::Load(const std::string& path) {
    // Also hit when an earlier read failed and CloseFile was not called, or when Unserialize calls
    // Load on the same object.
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
        // The document lives only inside this block, so Unserialize must copy whatever it keeps.
        Unserialize(document);
    } catch (const BvException& e) {
        loadFile.Close();
        // Throws a plain BvException with the same message and origin, so a handler for a derived
        // type does not match it.
        throw BvException(e.Message(), e.Function(), e.File(), e.Line());
    } catch (...) {
        loadFile.Close();
        // Other exceptions, std::bad_alloc for example, lose their own type and text here.
        throw SerializationException("Unknow Error", BV_ORIGIN("SerializationBase::Load"));
    }
    loadFile.Close();
}

void SerializationBase::Parse(const std::string& text) {
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) {
        throw SerializationException("Invalid json file", BV_ORIGIN("SerializationBase::Parse"));
    }
    // Unlike in Load, whatever Unserialize throws reaches the caller unchanged.
    Unserialize(document);
}

void SerializationBase::Save(const std::string& path) {
    rapidjson::Document document;
    // The document is declared first so that it outlives the value, which may use memory from its
    // allocator.
    const rapidjson::Value value = Serialize(document);
    const std::string text = JsonToString(value);
    // No valid JSON text is empty: the value holds something JSON cannot express.
    if (text.empty()) {
        throw SerializationException("value cannot be written as JSON", BV_ORIGIN("SerializationBase::Save"));
    }
    // Reached only with the complete text in hand, so a value that cannot be converted leaves an
    // existing file as it was.
    FileOperations::WriteFileAtomically(path, text.data(), text.size());
}

std::string SerializationBase::ToJsonString() {
    rapidjson::Document document;
    const rapidjson::Value value = Serialize(document);
    // Returns an empty string where Save would throw.
    return JsonToString(value);
}

rapidjson::Value SerializationBase::InvokeSerialize(SerializationBase& object,
                                                    rapidjson::Document& document) {
    return object.Serialize(document);
}

void SerializationBase::CloseFile() {
    loadFile.Close();
}
