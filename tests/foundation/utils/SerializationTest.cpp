/*
 * Runs the persistence base class on real files in a temporary folder, then the JSON text
 * functions without files. A small object supplies Serialize and Unserialize, and Save, Load and
 * Parse are judged by the text on disk, the object's members, or the exception with its message
 * and the function it names. Load holds a file open in the object while it works, so several cases
 * load a second time just to show that it was closed again. The closing cases check which numbers
 * can be written and that they come back exactly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

// A small persistent object: {"name": text, "ratio": number}. Reading checks every kind.
class Sample : public SerializationBase {
public:
    std::string name = "sample";
    double ratio = 0.25;
    // Makes Unserialize throw a type unknown to the serializer, to see what Load turns it into.
    bool throwOther = false;

    rapidjson::Value Serialize(rapidjson::Document& document) override {
        rapidjson::Value value(rapidjson::kObjectType);
        // Members are written in the order they are added, and the exact text comparisons in the
        // cases rely on name coming before ratio.
        value.AddMember("name", rapidjson::Value(name.c_str(), document.GetAllocator()),
                        document.GetAllocator());
        value.AddMember("ratio", ratio, document.GetAllocator());
        return value;
    }

    bool Unserialize(const rapidjson::Value& value) override {
        if (throwOther) throw std::runtime_error("not ours");
        // IsNumber rather than IsDouble, because a file may hold "ratio":1, an integer that
        // GetDouble converts. Both members are checked before either is assigned.
        if (!value.IsObject() || !value.HasMember("name") || !value["name"].IsString() ||
            !value.HasMember("ratio") || !value["ratio"].IsNumber()) {
            throw SerializationException("value lost key information", BV_ORIGIN("Sample::Unserialize"));
        }
        name = value["name"].GetString();
        ratio = value["ratio"].GetDouble();
        return true;
    }
};

class SerializationTest : public ::testing::Test {
protected:
    // Each case runs on a new fixture, so names such as good.json can be used again without
    // meeting an older file.
    TempFolder temp;
};

TEST_F(SerializationTest, SaveWritesCompactJsonAndLoadReadsItBack) {
    Sample out;
    // Bytes outside ASCII go to the file unchanged, while the quotes get a backslash; the expected
    // text below shows both.
    out.name = "caf\xC3\xA9 \"quoted\"";
    out.ratio = 0.1;
    const std::string path = temp / "sample.json";
    out.Save(path);
    EXPECT_EQ(ReadText(path), "{\"name\":\"caf\xC3\xA9 \\\"quoted\\\"\",\"ratio\":0.1}");
    EXPECT_EQ(out.ToJsonString(), ReadText(path));

    Sample in;
    in.Load(path);
    EXPECT_EQ(in.name, out.name);
    EXPECT_EQ(in.ratio, 0.1);
    in.name.clear();
    in.Load(path);  // the load file was closed, so a second load works
    EXPECT_EQ(in.name, out.name);
}

TEST_F(SerializationTest, BadFilesAreInvalidJson) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // The deep entries would need one level of recursion per bracket in a simple parser, so they
    // must end in an error and not in an exhausted stack. The closed one is well-formed, yet it
    // has to be refused before Sample sees it.
    const Case cases[] = {
        {"spaces only", "  \r\n\t "},
        {"byte-order mark", "\xEF\xBB\xBF{\"name\":\"a\",\"ratio\":1}"},
        {"two objects", "{\"name\":\"a\",\"ratio\":1}{\"name\":\"b\",\"ratio\":2}"},
        {"truncated", "{\"name\":\"a\",\"ra"},
        {"trailing comma", "{\"name\":\"a\",\"ratio\":1,}"},
        {"NaN literal", "{\"name\":\"a\",\"ratio\":NaN}"},
        {"comment", "// x\n{\"name\":\"a\",\"ratio\":1}"},
        {"deep nesting", std::string(200000, '[') + std::string(200000, ']')},
        {"deep, unclosed", std::string(1000000, '{')},
    };
    const std::string good = temp / "good.json";
    WriteText(good, "{\"name\":\"a\",\"ratio\":1}");
    for (const Case& c : cases) {
        const std::string path = temp / "bad.json";
        WriteText(path, c.bytes);
        Sample sample;
        // Parse called directly throws SerializationException, but through Load the same failure
        // arrives as BvException with message and function kept. The narrower class has its own
        // handler first, so that the two can be told apart.
        try {
            sample.Load(path);
            ADD_FAILURE() << c.label << " loaded";
        } catch (const SerializationException&) {
            ADD_FAILURE() << c.label << ": the class should not be passed on";
        } catch (const BvException& e) {
            EXPECT_STREQ(e.what(), "Invalid json file") << c.label;
            EXPECT_EQ(e.Function(), "SerializationBase::Parse") << c.label;
        }
        // The load file was closed again: the next load goes ahead.
        EXPECT_NO_THROW(sample.Load(good)) << c.label;
    }
}

TEST_F(SerializationTest, EmptyFilesZeroBytesAndUnserializeFailures) {
    Sample sample;
    WriteText(temp / "empty.json", "");
    try {
        // An empty file is refused by Load itself, so the class stays SerializationException and
        // the function named is Load, unlike the malformed files above.
        sample.Load(temp / "empty.json");
        FAIL() << "no exception";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(e.what(), "Invalid json file");
        EXPECT_EQ(e.Function(), "SerializationBase::Load");
    }
    // The load file is closed again: the next load is not refused.
    WriteText(temp / "nul.json", std::string("{\"name\":\"z\",\"ratio\":2}\0garbage", 31));
    // The object takes 22 bytes, followed by a zero byte, seven letters and the literal's own
    // terminator, 31 in all. Reading ends at the first zero, so the letters do not count as
    // trailing text.
    sample.Load(temp / "nul.json");
    EXPECT_EQ(sample.name, "z");

    WriteText(temp / "wrong.json", "{\"name\":5,\"ratio\":2}");
    try {
        // Well-formed JSON that Sample refuses: message and function come from Sample, while the
        // class is again the base one.
        sample.Load(temp / "wrong.json");
        FAIL() << "no exception";
    } catch (const SerializationException&) {
        FAIL() << "the class should not be passed on";
    } catch (const BvException& e) {
        EXPECT_STREQ(e.what(), "value lost key information");
        EXPECT_EQ(e.Function(), "Sample::Unserialize");
    }
    // The foreign exception does not leave Load as it is. A SerializationException with a fixed
    // text takes its place, and "not ours" is lost.
    sample.throwOther = true;
    try {
        sample.Load(temp / "nul.json");
        FAIL() << "no exception";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(e.what(), "Unknow Error");
    }
    // Errors of the file layer pass through Load with their own class.
    EXPECT_THROW(sample.Load(temp / "missing.json"), FileOperations::FileException);

    sample.throwOther = false;
    // Without a file, both kinds of failure arrive as SerializationException. The good text
    // afterwards shows that the object can still be used.
    EXPECT_THROW(sample.Parse("{\"name\":5,\"ratio\":2}"), SerializationException);
    EXPECT_THROW(sample.Parse("{"), SerializationException);
    sample.Parse("{\"name\":\"parsed\",\"ratio\":3}");
    EXPECT_EQ(sample.name, "parsed");
}

TEST_F(SerializationTest, AFailedReadKeepsTheLoadFileOpenOnlyInTheSource) {
    // A pipe has no size: reading it whole fails after it was opened.
    const std::string pipe = temp / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // so opening the reader does not wait
    ASSERT_GE(writer, 0);
    WriteText(temp / "good.json", "{\"name\":\"good\",\"ratio\":1}");

    Sample source;
    // On this path the object keeps its file open, and from then on it refuses each Load with
    // "reopening file" until CloseFile is called.
    EXPECT_THROW(source.Load(pipe), FileOperations::FileException);
    try {
        source.Load(temp / "good.json");
        ADD_FAILURE() << "no exception";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(e.what(), "reopening file");
    }
    // Neither copying nor assigning takes over the open file, so both new objects can load at
    // once.
    Sample copy(source);
    copy.Load(temp / "good.json");
    EXPECT_EQ(copy.name, "good");

    Sample assigned;
    assigned = source;
    assigned.Load(temp / "good.json");
    EXPECT_EQ(assigned.name, "good");
    assigned = assigned;

    // The open file stayed with source through both copies; CloseFile makes the object usable
    // again.
    EXPECT_THROW(source.Load(temp / "good.json"), SerializationException);
    source.CloseFile();
    source.Load(temp / "good.json");
    EXPECT_EQ(source.name, "good");
    ::close(writer);
}

TEST_F(SerializationTest, SavesThatCannotCompleteLeaveTheOldFile) {
    const std::string path = temp / "doc.json";
    Sample sample;
    sample.Save(path);
    const std::string before = ReadText(path);

    // JSON has no form for NaN, so no text can be made and the old file has to stay.
    sample.ratio = std::nan("");
    EXPECT_THROW(sample.Save(path), SerializationException);
    EXPECT_EQ(ReadText(path), before);

    sample.ratio = 0.5;
    sample.name = std::string(10000, 'n');
    {
        // The name alone is far longer than the limit, so the write fails as on a full disk. The
        // limit ends with this block, before the later saves need to succeed.
        testsupport::FileSizeLimit full(64);
        EXPECT_THROW(sample.Save(path), FileOperations::FileException);
    }
    EXPECT_EQ(ReadText(path), before);
    // A single entry means that only doc.json is left, with no partly written file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path), {}), 1);

    try {
        // Save does not create missing folders, and its exception carries the path that was asked
        // for.
        sample.Save(temp / "missing/doc.json");
        ADD_FAILURE() << "no exception";
    } catch (const FileOperations::FileException& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        EXPECT_EQ(e.Path(), temp / "missing/doc.json");
    }
    EXPECT_FALSE(FileOperations::Exists(temp / "missing"));

    const std::string lockedFolder = temp / "locked";
    std::filesystem::create_directory(lockedFolder);
    sample.Save(lockedFolder + "/doc.json");
    const std::string lockedBefore = ReadText(lockedFolder + "/doc.json");
    ::chmod(lockedFolder.c_str(), 0555);
    // Mode 0555 forbids creating or renaming files in the folder, though doc.json itself is there.
    // Root is not bound by these bits, so the check has to run without privileges.
    EXPECT_TRUE(testsupport::RunUnprivileged([&] {
        Sample other;
        other.name = "changed";
        try {
            other.Save(lockedFolder + "/doc.json");
        } catch (const FileOperations::FileException&) {
            return ReadText(lockedFolder + "/doc.json") == lockedBefore;
        }
        // Reached when Save went through in spite of the folder's mode, which fails the
        // expectation.
        return false;
    }));
}

TEST(JsonToString, WritesShortestNumbersAndRefusesNonFinite) {
    rapidjson::Document document;
    EXPECT_EQ(JsonToString(rapidjson::Value(0.1)), "0.1");
    // A whole double keeps its ".0", so it reads back as a double, while the integer 5 is written
    // without one.
    EXPECT_EQ(JsonToString(rapidjson::Value(2.0)), "2.0");
    EXPECT_EQ(JsonToString(rapidjson::Value(5)), "5");
    // The empty text is the sign of failure. It cannot be mistaken for a result, since even an
    // empty JSON string is written as two quotes.
    EXPECT_EQ(JsonToString(rapidjson::Value(std::numeric_limits<double>::quiet_NaN())), "");
    EXPECT_EQ(JsonToString(rapidjson::Value(std::numeric_limits<double>::infinity())), "");
    rapidjson::Value text("\xE2\x82\xAC\n", document.GetAllocator());
    EXPECT_EQ(JsonToString(text), "\"\xE2\x82\xAC\\n\"");

    Sample sample;
    // The value takes its memory from the document's allocator, so it must not be used after the
    // document is gone.
    rapidjson::Value member = SerializationBase::InvokeSerialize(sample, document);
    EXPECT_EQ(JsonToString(member), "{\"name\":\"sample\",\"ratio\":0.25}");
}

// A saved number must load as the same double, or values drift by a bit on every save and load.
TEST(ParseJson, ReadsEveryWrittenNumberBackExactly) {
    // Among these are the limits of the type: 5e-324 is the smallest positive double,
    // 1.7976931348623157e308 the largest, and 2.2250738585072014e-308 the smallest normal one,
    // here negative.
    std::vector<double> numbers = {0.1,       1.8446744073678903e25,  1.2345678901234566e29,
                                   5e-324,    1.7976931348623157e308, -2.2250738585072014e-308,
                                   123456.789};
    // The fixed seed gives the same numbers on each run, so a failure can be repeated. Random bit
    // patterns reach all exponents, where values drawn from a plain range would crowd at the large
    // end; NaN and the infinities are left out, having no JSON text.
    std::mt19937_64 random(20240131);
    while (numbers.size() < 20000) {
        const uint64_t bits = random();
        double number = 0;
        std::memcpy(&number, &bits, sizeof(number));
        if (std::isfinite(number)) numbers.push_back(number);
    }
    int drifted = 0;
    for (const double number : numbers) {
        const std::string text = JsonToString(rapidjson::Value(number));
        rapidjson::Document document;
        ASSERT_TRUE(ParseJson(text.c_str(), document)) << text;
        ASSERT_TRUE(document.IsDouble()) << text;
        const double read = document.GetDouble();
        // Comparing bytes tells -0.0 from 0.0, which == would not. Each mismatch is counted, but
        // only the first five are printed.
        if (std::memcmp(&number, &read, sizeof(number)) != 0 && ++drifted <= 5) {
            ADD_FAILURE() << text << " read back as " << JsonToString(document);
        }
    }
    EXPECT_EQ(drifted, 0);
}

TEST(ParseJson, NumbersKeepTheirKindsAndExactValues) {
    struct Case {
        const char* text;
        bool isInt, isUint, isInt64, isUint64, isDouble;
        double value;
    };
    // An integer reports each kind that can hold it: 2147483648 is one past int, so it is uint,
    // int64 and uint64. One past the unsigned 64-bit range becomes a double. A fraction or an
    // exponent makes a double even of a whole value such as 1E+2.
    const Case cases[] = {
        {"-0", true, true, true, true, false, 0},
        {"2147483648", false, true, true, true, false, 2147483648.0},
        {"-2147483649", false, false, true, false, false, -2147483649.0},
        {"18446744073709551615", false, false, false, true, false, 18446744073709551615.0},
        {"18446744073709551616", false, false, false, false, true, 18446744073709551616.0},
        {"184467440737095516158", false, false, false, false, true, 184467440737095516158.0},
        {"0.0000000000000000000000000000", false, false, false, false, true, 0},
        {"1e-400", false, false, false, false, true, 0},
        {"1E+2", false, false, false, false, true, 100},
    };
    for (const Case& c : cases) {
        rapidjson::Document document;
        ASSERT_TRUE(ParseJson(c.text, document)) << c.text;
        EXPECT_EQ(document.IsInt(), c.isInt) << c.text;
        EXPECT_EQ(document.IsUint(), c.isUint) << c.text;
        EXPECT_EQ(document.IsInt64(), c.isInt64) << c.text;
        EXPECT_EQ(document.IsUint64(), c.isUint64) << c.text;
        EXPECT_EQ(document.IsDouble(), c.isDouble) << c.text;
        EXPECT_EQ(document.GetDouble(), c.value) << c.text;
    }
    rapidjson::Document document;
    // Too large is an error, too small is not: 1e-400 above reads as 0, but these two lie beyond
    // the largest double, about 1.8e308.
    EXPECT_FALSE(ParseJson("[1e400]", document));
    EXPECT_FALSE(ParseJson("[-1e309]", document));
}

}  // namespace
