/*
 * Checks the stream records a decoder fills in: their time conversion, display size and key times,
 * and the JSON form of video, audio and text streams. The small JSON values, rationals, times and
 * tolerant pairs, come first because the stream formats are built from them. Most JSON tests write
 * a stream, compare the text, read it into a fresh stream and write or inspect it again. Refusal
 * tests damage one member at a time and check that the target keeps its earlier state.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "src/model/effectmodel/AudioStream.h"
#include "src/model/effectmodel/MediaJson.h"
#include "src/model/effectmodel/TextStream.h"
#include "src/model/effectmodel/VideoStream.h"
#include "tests/model/effectmodel/DecoderTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

using decodertest::Json;
using decodertest::LogCapture;
using decodertest::PictureStream;
using decodertest::SoundStream;
using decodertest::Write;

namespace {

// The value of -1.0 marks a record without an override, so the fraction decides.
Rational Fraction(int num, int den) {
    Rational r;
    r.num = num;
    r.den = den;
    r.value = -1.0;
    return r;
}

std::string WriteValue(const rapidjson::Value& value) {
    return JsonToString(value);
}

}  // namespace

TEST(MediaJson, RationalsAsPairOrOverride) {
    rapidjson::Document document;
    EXPECT_EQ(WriteValue(SerializeRational(Fraction(1, 25), document)), "[1,25]");
    EXPECT_EQ(WriteValue(SerializeRational(MakeRationalOverride(0.04), document)), "0.04");
    // A numerator of 0 does not count as a fraction, even over a valid denominator, so the single
    // number is written.
    EXPECT_EQ(WriteValue(SerializeRational(Fraction(0, 1), document)), "-1.0");  // no fraction: the override

    const Rational pair = UnserializeRational(Json("[30000,1001]"));
    EXPECT_EQ(pair.num, 30000);
    EXPECT_EQ(pair.den, 1001);
    EXPECT_EQ(pair.value.value, -1.0);
    // Reading a single number leaves the fraction at 0/0, the mark of a record that holds only an
    // override.
    const Rational single = UnserializeRational(Json("0.04"));
    EXPECT_EQ(single.num, 0);
    EXPECT_EQ(single.den, 0);
    EXPECT_EQ(single.value.value, 0.04);

    // A lone number must be a floating-point literal, so 25 is refused where 0.04 passes. A pair
    // needs exactly two 32-bit integers; 4294967296 is 2 to the power of 32 and does not fit.
    for (const char* bad :
         {"25", "[1]", "[1,2,3]", "[1.5,2]", "[1,\"2\"]", "[1,4294967296]", "\"1/25\"", "{}"}) {
        try {
            UnserializeRational(Json(bad));
            ADD_FAILURE() << bad;
        } catch (const SerializationException& e) {
            // The spelling is part of the expected message and has to match exactly.
            EXPECT_STREQ(e.what(), "unserializ rational error");
            EXPECT_EQ(e.Function(), "UnserializeRational");
        }
    }
}

TEST(MediaJson, TimesAndTolerantPairs) {
    EXPECT_EQ(UnserializeTimeKey(Json("1234.75")).value, 1234.75);
    // A time must be a floating-point literal, so 1234 without a fraction is refused.
    EXPECT_THROW(UnserializeTimeKey(Json("1234")), SerializationException);
    EXPECT_THROW(UnserializeTimeKey(Json("[1.0]")), SerializationException);

    rapidjson::Document document;
    EXPECT_EQ(WriteValue(SerializeValueKey(ValueKey(2333.5, 1e-6), document)), "[2333.5,0.000001]");
    const ValueKey key = UnserializeValueKey(Json("[2333.5,1e-6]"));
    EXPECT_EQ(key.value, 2333.5);
    EXPECT_EQ(key.tolerance, 1e-6);
    // Tolerant pairs are less strict than times and accept integers, but they still need exactly
    // two numbers.
    EXPECT_EQ(UnserializeValueKey(Json("[3,0]")).value, 3.0);
    for (const char* bad : {"[1.0]", "[1.0,2.0,3.0]", "1.0", "[\"1\",0.1]"}) {
        EXPECT_THROW(UnserializeValueKey(Json(bad)), SerializationException) << bad;
    }
}

TEST(StreamTime, PtsAndMillisecondsThroughTheTimeBase) {
    PictureStream stream;
    stream.timebase = Fraction(1, 25);

    Rational base = Fraction(1, 25);
    // 50 ticks of 1/25 second are 2 seconds, or 2000 ms, which makes one tick 40 ms.
    EXPECT_EQ(stream.PtsToTime(50, base).value, 2000.0);
    EXPECT_EQ(stream.TimeToPts(TimeKey(2000.0), base), 50);
    // 2039 / 40 is 50.975, cut to 50. The negative time gives -50 and not -51, so the cut goes
    // toward zero and not downward.
    EXPECT_EQ(stream.TimeToPts(TimeKey(2039.0), base), 50);  // toward zero
    EXPECT_EQ(stream.TimeToPts(TimeKey(-2039.0), base), -50);

    // An empty record takes the stream's own time base, and the caller sees it.
    Rational empty = Fraction(0, 0);
    // Clears the -1.0 set by the helper, so that neither the fraction nor the override holds
    // anything.
    empty.value = 0.0;
    EXPECT_EQ(stream.PtsToTime(50, empty).value, 2000.0);
    // The record is passed by reference and filled in, so later calls with it use the same base.
    EXPECT_EQ(empty.num, 1);
    EXPECT_EQ(empty.den, 25);

    // A record holding only an override keeps it and converts by it.
    Rational seconds = MakeRationalOverride(0.001);
    // 90 ticks of 0.001 second are 90 ms; the stream's own 1/25 would have given 3600.
    EXPECT_EQ(stream.PtsToTime(90, seconds).value, 90.0);
    EXPECT_EQ(stream.TimeToPts(TimeKey(90.0), seconds), 90);
    EXPECT_EQ(seconds.num, 0);

    // A stream whose time base has no value converts everything to 0, not to NaN.
    PictureStream unknown;
    unknown.timebase = MakeRationalOverride(0.0);
    // The record is empty as well, so falling back to the stream's time base finds nothing usable
    // either.
    Rational none = MakeRationalOverride(0.0);
    EXPECT_EQ(unknown.PtsToTime(50, none).value, 0.0);
    EXPECT_EQ(unknown.TimeToPts(TimeKey(2000.0), none), 0);
}

TEST(VideoStreamSize, DisplaySizeFollowsTheRotation) {
    PictureStream stream;
    stream.width = 1920;
    stream.height = 1080;
    struct Case {
        int rotate;
        double width;
        double height;
    };
    // Odd quarter turns swap the sides, including the negative one. 45 degrees is not a quarter
    // turn and leaves the size as it is.
    for (const Case& c : {Case{0, 1920, 1080}, Case{90, 1080, 1920}, Case{180, 1920, 1080},
                          Case{270, 1080, 1920}, Case{-90, 1080, 1920}, Case{45, 1920, 1080}}) {
        stream.rotate = c.rotate;
        const PairF size = stream.GetDisplaySize();
        EXPECT_EQ(size.x.value, c.width) << c.rotate;
        EXPECT_EQ(size.y.value, c.height) << c.rotate;
    }
}

TEST(VideoStreamKeytimes, InstalledOnceWithTheMeanGap) {
    PictureStream stream;
    EXPECT_FALSE(stream.HasKeytimes());
    // -1.0 means the gop is unknown, and a pair of -1 means there is no range to give.
    EXPECT_EQ(stream.GetGop().value, -1.0);
    EXPECT_EQ(stream.GetKeytimeRange(3000, 1), std::make_pair(int64_t{-1}, int64_t{-1}));

    stream.SetKeytimes({0, 2000, 4000, 7000});
    EXPECT_TRUE(stream.HasKeytimes());
    // The gaps are 2000, 2000 and 3000, so their mean is 7000 / 3, about 2333.33.
    EXPECT_DOUBLE_EQ(stream.GetGop().value, 7000.0 / 3);

    // A replacement would have made the gop 10.
    stream.SetKeytimes({0, 10});  // never merged or replaced
    EXPECT_DOUBLE_EQ(stream.GetGop().value, 7000.0 / 3);
    EXPECT_EQ(stream.GetKeytimeRange(3000, 1), std::make_pair(int64_t{4000}, int64_t{7000}));

    // One key time installs the set but leaves the gop.
    PictureStream single;
    // A single time has no gap to average, so the gop stays unknown although the set counts as
    // installed.
    single.SetKeytimes({500});
    EXPECT_TRUE(single.HasKeytimes());
    EXPECT_EQ(single.GetGop().value, -1.0);

    // Only the first 100 gaps count.
    PictureStream longer;
    VideoStream::KeytimeSet times;
    // These 101 times give 100 gaps of 1000 each.
    for (int64_t i = 0; i <= 100; ++i) times.insert(i * 1000);
    // Adds a 101st gap of 900000. Counted, it would lift the mean to about 9901.
    times.insert(1000000);
    longer.SetKeytimes(times);
    EXPECT_DOUBLE_EQ(longer.GetGop().value, 1000.0);
}

TEST(VideoStreamKeytimes, RangesAroundATime) {
    PictureStream stream;
    stream.SetKeytimes({0, 2000, 4000, 7000});
    struct Case {
        int64_t time;
        uint8_t count;
        int64_t lower;
        int64_t upper;
    };
    // The expected ranges hang on the first key time at or after the given time. The lower end
    // lies count - 1 keys before it and the upper end count keys after it, both held at the ends
    // of the set. For 3000 that key is 4000, so a count of 2 gives 2000 to 7000. A time outside
    // the set gives -1 twice, but a count of 0 returns the time itself even there.
    const Case cases[] = {
        {3000, 1, 4000, 7000}, {3000, 2, 2000, 7000}, {3000, 3, 0, 7000},    {7500, 1, -1, -1},
        {3000, 0, 3000, 3000}, {-5, 1, -1, -1},       {-5, 0, -5, -5},       {0, 1, 0, 2000},
        {4000, 1, 4000, 7000}, {7000, 1, 7000, 7000}, {7000, 2, 4000, 7000}, {1, 255, 0, 7000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stream.GetKeytimeRange(c.time, c.count), std::make_pair(c.lower, c.upper))
            << c.time << " x" << int(c.count);
    }
}

TEST(VideoStreamJson, RoundTripWithColourKeyTimesAndPackets) {
    PictureStream stream;
    stream.index = 0;
    stream.duration = 10000.5;
    stream.timebase = Fraction(1, 90000);
    stream.lang = "eng";
    // Held by pointer so that absence can be told from any value. Only this packet is set, and the
    // other must still be null after reading.
    stream.startPacket = std::make_shared<int64_t>(-1024);
    stream.width = 3840;
    stream.height = 2160;
    stream.rotate = 90;
    stream.framerate = Fraction(30000, 1001);
    stream.isStatic = true;
    stream.hdr = true;
    stream.codecWidth = 3840;
    stream.codecHeight = 2176;
    stream.colorParams = std::make_unique<ColorParameter>();
    stream.colorParams->colorPrimaries = 9;
    stream.SetKeytimes({0, 2000, 4000, 7000});
    const std::string text = Write(stream);
    // Compares the text up to the colour parameters, whose own members are not spelled out in this
    // test. The comparison of the two whole texts at the end covers them.
    EXPECT_EQ(text.substr(0, text.find(",\"sColorParams\"")),
              R"({"index":0,"duration":10000.5,"timebase":[1,90000],"lang":"eng","start_packet":-1024,)"
              R"("iWidth":3840,"iHeight":2160,"iRotate":90,"rFramerate":[30000,1001],"eFiledOrder":0,)"
              R"("bVflip":false,"bCoverArt":false,"bStatic":true,"bAlpha":false,"bHDR":true,)"
              R"("iCodecWidth":3840,"iCodecHeight":2176)");
    // The gop is written as a value with its tolerance, after the key times it was computed from.
    EXPECT_NE(text.find(R"(,"keytime":[0,2000,4000,7000],"gop":[2333.3333333333337,1e-9]})"),
              std::string::npos)
        << text;

    PictureStream read;
    ASSERT_TRUE(read.Unserialize(Json(text.c_str())));
    EXPECT_EQ(read.index, 0);
    EXPECT_EQ(read.lang, "eng");
    ASSERT_TRUE(read.startPacket);
    EXPECT_EQ(*read.startPacket, -1024);
    EXPECT_FALSE(read.firstPacket);
    ASSERT_TRUE(read.colorParams);
    EXPECT_EQ(read.colorParams->colorPrimaries, 9);
    EXPECT_TRUE(read.HasKeytimes());
    // Ranges work on the read stream too, so the key times were restored as a usable set.
    EXPECT_EQ(read.GetKeytimeRange(3000, 1), std::make_pair(int64_t{4000}, int64_t{7000}));
    EXPECT_EQ(Write(read), text);
}

// Optional parts leave no trace when unset: no packet, colour or key time members appear. The
// index of -1 is written as an unsigned 32-bit number, 4294967295, and has to come back as -1.
TEST(VideoStreamJson, DefaultsAndNoIndex) {
    PictureStream stream;
    const std::string text = Write(stream);
    EXPECT_EQ(
        text,
        R"({"index":4294967295,"duration":0.0,"timebase":-1.0,"lang":"","iWidth":-1,"iHeight":-1,)"
        R"("iRotate":0,"rFramerate":-1.0,"eFiledOrder":0,"bVflip":false,"bCoverArt":false,"bStatic":false,)"
        R"("bAlpha":false,"bHDR":false,"iCodecWidth":-1,"iCodecHeight":-1,"gop":[-1.0,1e-9]})");
    // The single-number time base and frame rate read back too.
    PictureStream read;
    // Preset to something other than the defaults, to show that reading resets them.
    read.index = 3;
    read.colorParams = std::make_unique<ColorParameter>();
    ASSERT_TRUE(read.Unserialize(Json(text.c_str())));
    EXPECT_EQ(read.index, -1);
    EXPECT_EQ(read.timebase.value.value, -1.0);
    EXPECT_EQ(read.colorParams, nullptr);  // dropped: the object has none
    EXPECT_TRUE(read.HasKeytimes());       // an empty set is installed
    EXPECT_EQ(read.GetKeytimeRange(0, 1), std::make_pair(int64_t{-1}, int64_t{-1}));
    // A value that is not an object returns false, whereas an object with a bad member throws.
    EXPECT_FALSE(read.Unserialize(Json("[]")));  // not an object: ignored
}

TEST(VideoStreamJson, MalformedMembersAreRefusedWithoutChanges) {
    PictureStream source;
    source.index = 1;
    source.width = 640;
    const std::string good = Write(source);
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // The message tells which step refused: members common to all streams, the video members, or a
    // nested value. An rFramerate of {} has the wrong kind and fails the video check, while [1]
    // passes as an array and is refused by the rational reader. The index must be unsigned, so -1
    // is refused in the text even though it is the value in memory.
    const Case cases[] = {
        {R"("index":1)", R"("index":-1)", "error unserialize stream object"},
        {R"("duration":0.0)", R"("duration":0)", "error unserialize stream object"},
        {R"("timebase":-1.0)", R"("timebase":"1/25")", "error unserialize stream object"},
        {R"("lang":"")", R"("lang":0)", "error unserialize stream object"},
        {R"("iWidth":640)", R"("iWidth":640.0)", "error Unserialize video stream object"},
        {R"("bHDR":false)", R"("bHDR":0)", "error Unserialize video stream object"},
        {R"("rFramerate":-1.0)", R"("rFramerate":{})", "error Unserialize video stream object"},
        {R"(,"gop":[-1.0,1e-9])", "", "error Unserialize video stream object"},
        {R"("gop":[-1.0,1e-9])", R"("gop":[-1.0])", "unserializ valuekey error"},
        {R"("rFramerate":-1.0)", R"("rFramerate":[1])", "unserializ rational error"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        const size_t at = text.find(c.from);
        // Makes sure the damage is really applied; otherwise a changed format would leave the text
        // valid.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        SCOPED_TRACE(text);
        PictureStream stream;
        // Neither the default of -1 nor the 640 in the text, so any write to it would show.
        stream.width = 7;
        try {
            stream.Unserialize(Json(text.c_str()));
            ADD_FAILURE() << "accepted";
        } catch (const SerializationException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(stream.width, 7);
        // In the later cases the index in the text is a valid 1, yet it is not stored. Everything
        // has to be checked before the first member changes.
        EXPECT_EQ(stream.index, -1);
        EXPECT_FALSE(stream.HasKeytimes());
    }
}

TEST(AudioStreamJson, KeysKeepTheirTrailingBlank) {
    SoundStream stream;
    stream.index = 1;
    stream.timebase = Fraction(1, 48000);
    stream.codeName = "aac";
    stream.codeLongName = "AAC (Advanced Audio Coding)";
    stream.sampleRate = 48000;
    stream.channels = 2;
    stream.sampleBits = 16;
    stream.bitRate = 192000;
    stream.channelLayout = 3;
    stream.channelLayoutName = "stereo";
    const std::string text = Write(stream);
    // The keys for channels, sampleBits and bitRateMode end in a blank, and the blank is part of
    // the format. The second piece uses x in its raw string delimiter because the codec name ends
    // in a bracket followed by a quote, which would close a plain one.
    EXPECT_EQ(text, R"({"index":1,"duration":0.0,"timebase":[1,48000],"lang":"","codeName":"aac",)"
                    R"x("codeLongName":"AAC (Advanced Audio Coding)","formatName":"","formatLongName":"",)x"
                    R"("channelLayoutName":"stereo","sampleRate":48000,"channels ":2,"sampleBits ":16,)"
                    R"("bitRateMode ":0,"bitRate":192000,"format":0,"channelLayout":3})");

    SoundStream read;
    ASSERT_TRUE(read.Unserialize(Json(text.c_str())));
    EXPECT_EQ(read.GetSampleRate(), 48000);
    EXPECT_EQ(read.GetChannels(), 2);
    EXPECT_EQ(read.GetSampleBits(), 16);
    EXPECT_EQ(read.GetBitRate(), 192000);
    EXPECT_EQ(read.GetCodecLongName(), "AAC (Advanced Audio Coding)");
    EXPECT_EQ(Write(read), text);

    for (const char* key : {R"("channels ")", R"("sampleBits ")", R"("bitRateMode ")"}) {
        std::string bad = text;
        const std::string quoted(key);
        // Cuts the blank and the closing quote and puts the quote back, turning "channels " into
        // "channels". Reading must then fail for the missing key and not accept the tidier
        // spelling.
        bad.replace(bad.find(quoted), quoted.size(), quoted.substr(0, quoted.size() - 2) + "\"");
        SoundStream refused;
        try {
            refused.Unserialize(Json(bad.c_str()));
            ADD_FAILURE() << bad;
        } catch (const SerializationException& e) {
            EXPECT_STREQ(e.what(), "error unserialize audio stream");
        }
        // The sample rate and index in the text are valid, so their defaults show that nothing was
        // applied before the refusal.
        EXPECT_EQ(refused.GetSampleRate(), 0);
        EXPECT_EQ(refused.index, -1);
    }
}

TEST(TextStreamJson, SectionsRoundTripAndBadOnesAreSkipped) {
    TextStream stream;
    stream.index = 2;
    stream.encoding = "UTF-8";
    stream.format = 1;
    // The content is bytes, not text: a zero and 0xFF are included to show that both survive. The
    // four bytes 48 69 00 FF become SGkA/w== in base64.
    stream.sections.push_back({TimeKey(1234.75), TimeKey(500.0), {'H', 'i', 0, 0xFF}});
    const std::string text = Write(stream);
    EXPECT_NE(text.find(R"("encoding":"UTF-8","format":1,"subtitle":[{"start":1234.75,"duration":500.0,)"
                        R"("content":"SGkA/w=="}]})"),
              std::string::npos)
        << text;

    TextStream read;
    ASSERT_TRUE(read.Unserialize(Json(text.c_str())));
    ASSERT_EQ(read.sections.size(), 1u);
    // Writing keeps the fraction of 1234.75, but reading cuts it off, so a start time survives
    // only in whole milliseconds.
    EXPECT_EQ(read.sections[0].start.value, 1234.0);  // whole milliseconds
    EXPECT_EQ(read.sections[0].duration.value, 500.0);
    EXPECT_EQ(read.sections[0].content, (std::vector<uint8_t>{'H', 'i', 0, 0xFF}));
    // Sections are replaced by a read and not appended to those already there.
    ASSERT_TRUE(read.Unserialize(Json(text.c_str())));
    EXPECT_EQ(read.sections.size(), 1u);  // read again: not doubled

    // Created before the read so that its warning is captured.
    LogCapture log;
    TextStream mixed;
    // The middle section has an integer start, which is refused, but it costs only that section:
    // the read succeeds and the ones before and after it are kept.
    ASSERT_TRUE(mixed.Unserialize(Json(
        R"({"index":2,"duration":0.0,"timebase":[1,1000],"lang":"","encoding":"","format":0,"subtitle":[)"
        R"({"start":0.0,"duration":1.0,"content":"QQ=="},)"
        R"({"start":10,"duration":1.0,"content":"Qg=="},)"
        R"({"start":-2.5,"duration":3e12,"content":"Qw=="}]})")));
    ASSERT_EQ(mixed.sections.size(), 2u);
    EXPECT_EQ(mixed.sections[0].content, std::vector<uint8_t>{'A'});
    // -2.5 is cut toward zero, giving -2 and not -3.
    EXPECT_EQ(mixed.sections[1].start.value, -2.0);
    EXPECT_EQ(mixed.sections[1].duration.value, 2147483647.0);  // held within 32 bits
    const auto warnings = log.Records(LOGLEVEL_WARN);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "error unserialize subtitle->section object");

    // A bad section is skipped, but a subtitle member that is not an array refuses the whole
    // object.
    EXPECT_THROW(mixed.Unserialize(Json(R"({"index":2,"duration":0.0,"timebase":[1,1000],"lang":"",)"
                                        R"("encoding":"","format":0,"subtitle":{}})")),
                 SerializationException);
    // The two sections from the earlier read are still there, so the list is not cleared before
    // the refusal.
    EXPECT_EQ(mixed.sections.size(), 2u);
}
