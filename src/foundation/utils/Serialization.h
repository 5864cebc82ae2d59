#pragma once
// Base of every object stored as JSON: each persistent class writes itself as a RapidJSON value
// and reads itself back; this base gives all of them the same loading from a file or a text and
// saving to a file. A save replaces the file whole or not at all.

#include <string>

#include <rapidjson/document.h>

#include "src/foundation/utils/FileOperations.h"

// Deepest nesting of arrays and objects accepted from outside text; deeper input is refused
// rather than walked by the recursive copy and write routines.
constexpr int kMaxJsonDepth = 512;

class SerializationBase {
public:
    SerializationBase();
    // A copy takes the other's load-file path and mode, never its open stream.
    SerializationBase(const SerializationBase& other);
    SerializationBase& operator=(const SerializationBase& other);
    virtual ~SerializationBase();

    // The object as a JSON value whose memory comes from `document`'s allocator.
    virtual rapidjson::Value Serialize(rapidjson::Document& document) = 0;
    // Sets the object from a parsed value; malformed input throws SerializationException.
    virtual bool Unserialize(const rapidjson::Value& value) = 0;

    // Reads the file as strict JSON (up to its first zero byte) and unserializes its root.
    // Errors: SerializationException "reopening file" (a failed read left the file open),
    // FileException (cannot open or read), SerializationException "Invalid json file" (empty
    // file), BvException "Invalid json file" (malformed), a BvException copy of what
    // Unserialize threw, SerializationException "Unknow Error" for anything else.
    void Load(const std::string& path);
    // Parses the text and unserializes its root; "Invalid json file" when malformed.
    void Parse(const std::string& text);
    // Writes the compact JSON text (no BOM, no line feed) in place of the file, atomically. A
    // value that has no JSON text (a NaN) throws SerializationException and writes nothing.
    void Save(const std::string& path);
    // The compact JSON text of Serialize.
    std::string ToJsonString();
    static rapidjson::Value InvokeSerialize(SerializationBase& object, rapidjson::Document& document);
    // Closes the load file if a failed read left it open.
    void CloseFile();

private:
    FileOperations::File loadFile;
};

// Compact JSON text: no spaces or line breaks, shortest exact numbers, UTF-8 unescaped. Empty
// when the value cannot be written (a number that is not finite).
std::string JsonToString(const rapidjson::Value& value);

// Strict JSON parse of `text` up to its first zero byte, without recursion and refusing nesting
// deeper than kMaxJsonDepth. False when the text is not one valid JSON value.
bool ParseJson(const char* text, rapidjson::Document& document);
