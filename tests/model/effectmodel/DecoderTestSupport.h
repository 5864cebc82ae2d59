#pragma once
// Helpers shared by the media model tests: JSON in and out, and a capture of log lines.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/AudioStream.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"
#include "src/foundation/utils/Serialization.h"

namespace decodertest {

inline rapidjson::Document Json(const char* text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text, document)) << text;
    return document;
}

template <typename T>
std::string Write(T& object) {
    rapidjson::Document document;
    rapidjson::Value value = object.Serialize(document);
    return JsonToString(value);
}

using LogCapture = testsupport::LogCapture;

// Concrete streams for tests: a picture stream the decoders do not read, a sound stream they do.
class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

class SoundStream : public AudioStream {
public:
    bool IsDecoderStream() override { return true; }
};

}  // namespace decodertest
