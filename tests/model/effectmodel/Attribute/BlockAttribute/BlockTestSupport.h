/*
 * Describes a block duration as JSON text and reads it into a real one, so a test can start from a
 * chosen state without performing edits to get there. A fixture gathers the numbers, CurveJson
 * supplies its curve member, and Json joins them into one object. Read creates a duration and
 * unserializes that text into it, and ToText turns an object back into text for comparing states
 * before and after a call.
 */
#pragma once
// What the block-time tests share: a log capture, JSON helpers and fixtures that describe a block
// duration (trimmed, reversed, with stills) as its JSON object.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "tests/support/LogCapture.h"
#include "src/foundation/utils/Serialization.h"

namespace blocktest {

using LogCapture = testsupport::LogCapture;

// A failed parse is reported with the text that caused it, but the document is still returned and
// the test goes on.
inline rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

template <typename T>
std::string ToText(T& object) {
    // The document is kept alive until the text is made, as the serialized value may use memory it
    // owns.
    rapidjson::Document document;
    rapidjson::Value value = object.Serialize(document);
    return JsonToString(value);
}

// The freeze time also serves as the still's id in lookups. Inserted time lengthens the block,
// while coverage hides file time that would otherwise play. For example {2000, 500, 2000, 300}
// inserts 500 ms at 2000 and covers 300 ms from there.
struct Still {
    double freeze;
    double inserted;
    double coverageStart;
    double coverage;
};

// The defaults describe a point at normal speed, so {0.0} is enough for the end of a curve. speedL
// and speedR are separate so that the speed can differ on the two sides.
struct Point {
    double time;
    double speedL = 1.0;
    double speedR = 1.0;
    bool stuck = false;
    double weight = 1.0 / 3.0;
};

inline std::string Number(double value) {
    std::ostringstream out;
    // Seventeen significant digits bring a double back exactly when it is read. The stream's
    // default of six would turn 1234567 into 1.23457e+06 and shift times.
    out.precision(17);
    out << value;
    return out.str();
}

inline std::string CurveJson(double duration, const std::vector<Point>& points, double baseSpeed = 1.0,
                             double framedur = 100.0) {
    // Points are written in the order given and are not compared with the duration, so the caller
    // keeps them sorted and ends them at the duration.
    std::string text = "{\"framedur\":" + Number(framedur) + ",\"duration\":" + Number(duration) +
                       ",\"baseSpeed\":" + Number(baseSpeed) + ",\"points\":[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        if (i != 0) text += ",";
        text += "{\"sourceFileTime\":" + Number(p.time) + ",\"weight\":" + Number(p.weight) +
                ",\"stuck\":" + (p.stuck ? "true" : "false") + ",\"speedL\":" + Number(p.speedL) +
                ",\"speedR\":" + Number(p.speedR) + ",\"curveTime\":-1}";
    }
    return text + "]}";
}

// A block duration object. The source-block fields are stored as given (a timed block derives them
// again on reading); `curve` is the "curveSpeed" member, empty for none.
struct BlockFixture {
    std::string curve;
    double fileDuration = 0.0;
    double validFileStart = 0.0;
    double validFileDuration = 0.0;
    double sourceBlockDuration = 0.0;
    double validSourceBlockStart = 0.0;
    double validSourceBlockDuration = 0.0;
    bool reverse = false;
    std::vector<Still> stills;

    std::string Json() const {
        std::string text = "{";
        // The curve is pasted in as it is, so it must already be a JSON object. When it is empty
        // the whole member is left out, not written as an empty value.
        if (!curve.empty()) text += "\"curveSpeed\":" + curve + ",";
        text += "\"fileDuration\":" + Number(fileDuration) + ",\"validFileStart\":" + Number(validFileStart) +
                ",\"validFileDuration\":" + Number(validFileDuration) +
                ",\"sourceBlockDuration\":" + Number(sourceBlockDuration) +
                ",\"validSourceBlockStart\":" + Number(validSourceBlockStart) +
                ",\"validSourceBlockDuration\":" + Number(validSourceBlockDuration) +
                ",\"reversePlay\":" + (reverse ? "true" : "false") + ",\"frozenframes\":[";
        for (std::size_t i = 0; i < stills.size(); ++i) {
            const Still& s = stills[i];
            if (i != 0) text += ",";
            text += "{\"mInsertdSourceFileTime\":" + Number(s.freeze) +
                    ",\"mInsertedDuration\":" + Number(s.inserted) +
                    ",\"mCoverageSourceFileTime\":" + Number(s.coverageStart) +
                    ",\"mCoverageSourceFileDuration\":" + Number(s.coverage) + "}";
        }
        return text + "]}";
    }
};

// A timed block of `duration` with a constant curve, played over [start, start + length) of file time.
inline BlockFixture Timed(double duration, double start, double length, bool reverse = false) {
    BlockFixture fixture;
    // Two points at the default speed 1 make file time and block time equal. That is why start and
    // length can fill both the file and the source-block fields: Timed(8000, 1000, 5000) plays
    // [1000, 6000) in either.
    fixture.curve = CurveJson(duration, {{0.0}, {duration}});
    fixture.fileDuration = duration;
    fixture.validFileStart = start;
    fixture.validFileDuration = length;
    fixture.sourceBlockDuration = duration;
    fixture.validSourceBlockStart = start;
    fixture.validSourceBlockDuration = length;
    fixture.reverse = reverse;
    return fixture;
}

inline std::shared_ptr<BlockDuration> Read(double defaultDuration, bool timed, const BlockFixture& fixture) {
    auto block = BlockDuration::Create(TimeKey(defaultDuration), timed, nullptr);
    rapidjson::Document document = Parse(fixture.Json());
    // The result of reading is not checked here; tests that depend on a special fixture first
    // assert the play duration it should give.
    block->Unserialize(document);
    return block;
}

}  // namespace blocktest
