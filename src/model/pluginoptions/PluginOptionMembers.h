#pragma once
// The member readers of option objects and the value texts ("0.5,2"). A member that is absent or
// of another JSON kind reads as its default. Numbers in texts are read and written independent
// of the process locale, with the results of the C locale's "%f"/"%d" reading and "%g" writing.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace optionjson {

rapidjson::Value Text(const std::string& text, rapidjson::Document::AllocatorType& allocator);

bool ReadBoolMember(const rapidjson::Value& object, const char* name);
float ReadFloatMember(const rapidjson::Value& object, const char* name, float absent = 0.0f);
int32_t ReadIntMember(const rapidjson::Value& object, const char* name, int32_t absent = 0);
// The member's text; `absent` when absent or not a string.
std::string ReadStringMember(const rapidjson::Value& object, const char* name,
                             const std::string& absent = {});

// Up to `count` comma-separated numbers from the start of `text` into `values` (left as preset
// where the text ends or stops parsing); returns how many were read, as sscanf would.
int ReadDoubles(const std::string& text, double* values, int count);
int ReadInts(const std::string& text, int32_t* values, int count);
// "%g" of each value joined with commas, cut to `bufferSize` - 1 bytes.
std::string FormatG(const std::vector<double>& values, size_t bufferSize);

// A non-empty picture name becomes "<folder>/entity/<name>"; one that is not a plain file name is
// refused (empty) with an INFO line.
std::string EntityImagePath(const std::string& name, const std::string& folder);

}  // namespace optionjson
