/*
 * Checks how a version of up to four numbers is read from text, built from two numbers, compared
 * and written back. A part that was not given is held as -1, and that marker steers both the
 * comparison and the output. Input that yields no version ends in a VersionException whose message
 * repeats the input.
 */
#include <gtest/gtest.h>

#include <string>

#include <QString>

#include "src/foundation/utils/VersionException.h"
#include "src/foundation/utils/VersionOperations.h"

namespace {

TEST(Version, ParsesUpToFourParts) {
    struct Case {
        std::string text;
        int32_t major, minor, build, revision;
    };
    // Text after a number is ignored if no dot follows the number, so "10.20rc" gives 10 and 20.
    // Leading spaces and a sign are accepted, and 2147483647 is the largest part that fits.
    const Case cases[] = {
        {"1.2.3", 1, 2, 3, -1},
        {"2.0 beta", 2, 0, -1, -1},
        {"-1", -1, -1, -1, -1},
        {"1.2.3.4", 1, 2, 3, 4},
        {" 7. +8", 7, 8, -1, -1},
        {"10.20rc", 10, 20, -1, -1},
        {"2147483647", 2147483647, -1, -1, -1},
    };
    for (const Case& c : cases) {
        const Version v(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
        EXPECT_EQ(v.revision, c.revision) << c.text;
    }
}

TEST(Version, RefusesTextsWithoutAVersion) {
    // An empty part, a fifth part or a number beyond int32 spoils the whole text. The explicit
    // length of 4 keeps the zero byte inside the last string.
    const std::string refused[] = {"",           "1.2.",           "1..3",
                                   "1.2.3.4.5",  "beta",           "1.x",
                                   "2147483648", "1.-99999999999", std::string("1\0.2", 4)};
    for (const std::string& text : refused) {
        try {
            Version v(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const VersionException& e) {
            // Both sides are compared as C strings, so for the text with the zero byte the match
            // ends after the "1".
            EXPECT_STREQ(e.what(), ("pares version " + text).c_str()) << text;
            EXPECT_EQ(e.Function(), "Version::Version");
        }
    }
}

TEST(Version, TwoNumberConstructorNeedsAVersion) {
    const Version v(0, 1);
    EXPECT_EQ(v.ToString(4), "0.1");
    for (auto [major, minor] : {std::pair{0, 0}, std::pair{-1, 5}, std::pair{3, -2}}) {
        try {
            Version bad(major, minor);
            ADD_FAILURE() << major << "." << minor;
        } catch (const VersionException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Set version " + std::to_string(major) + "." + std::to_string(minor));
        }
    }
}

TEST(Version, ComparesNumbersPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Parts compare as numbers, so 1.10 beats 1.9. The first differing part decides, as 3 against
    // 2.9 shows; if one side lacks the part that would decide, neither is newer, as with 1.2 and
    // 1.2.1.
    const Case cases[] = {
        {"1.10", "1.9", true},        {"1.9", "1.10", false},      {"2.0", "1.9.9", true},
        {"1.2", "1.2", false},        {"1.2.1", "1.2", false},     {"1.2", "1.2.1", false},
        {"1.2.3.5", "1.2.3.4", true}, {"1.2.3", "1.2.3.4", false}, {"3", "2.9", true},
        {"1.2.4", "1.2.3.9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Version(c.a).IsNewerThan(Version(c.b)), c.newer) << c.a << " vs " << c.b;
    }
}

TEST(Version, WritesItselfBack) {
    const Version full("1.2.3.4");
    EXPECT_EQ(full.ToString(4), "1.2.3.4");
    EXPECT_EQ(full.ToString(2), "1.2");
    EXPECT_EQ(full.ToString(0), "");
    EXPECT_EQ(Version("5.6").ToString(4), "5.6");
    EXPECT_EQ(Version("-1").ToString(4), "");

    const Version none;
    // The two writers differ on missing parts: ToQString gives "0.0.0" or "-1" for an empty
    // version, where ToString leaves unset parts out.
    EXPECT_EQ(none.ToQString(4), QString("0.0.0"));
    EXPECT_EQ(none.ToQString(1), QString("-1"));
    EXPECT_EQ(full.ToQString(4), QString("1.2.3.4"));
    EXPECT_EQ(full.ToQString(3), QString("1.2.3"));
    EXPECT_EQ(Version("1.2").ToQString(3), QString("1.2"));
    EXPECT_EQ(Version("1.2").ToQString(4), QString("1.2"));
    // ToQString writes the major number even when asked for no parts; ToString(0) gives an empty
    // text.
    EXPECT_EQ(full.ToQString(0), QString("1"));

    const Version copy = full;
    EXPECT_EQ(copy.ToString(4), "1.2.3.4");
}

}  // namespace
