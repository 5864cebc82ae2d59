// Version files: the xz form on disk, what reading keeps and skips, and how local files load.

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "tests/base/update/UpdateTestSupport.h"
#include "src/base/update/UpdateProcess.h"
#include "src/base/update/VersionInfoList.h"

using namespace updatetest;

namespace {

const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// Each test gets a fresh fixture and with it its own temporary folder, which is removed when the
// fixture goes. Files are written under that folder as plain text or xz, loaded back through
// VersionInfoList or UpdateProcess, and judged by the resulting maps, flags and signals.
class VersionInfoListTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    void WriteXz(const std::string& name, const std::string& json) {
        const QByteArray bytes = XzOf(json);
        // The bytes pass through a std::string that carries its length, so zero bytes inside the
        // xz stream reach the disk instead of ending the text early.
        WriteText(Path(name), bytes.toStdString());
    }
    QTemporaryDir dir;
};

TEST_F(VersionInfoListTest, SavedFileIsOneXzStreamOfCompactJson) {
    VersionInfoList list;
    list.mVersions["upgrade_exe"] = kMd5;
    list.SaveFile(Path("upgrade_exe.json"));

    const std::string bytes = ReadText(Path("upgrade_exe.json"));
    ASSERT_GE(bytes.size(), 6u);
    // The explicit length of 6 keeps the closing zero byte in the expected text. Without it the
    // string would end at that zero and hold five bytes, and the comparison would fail.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFD\x37\x7A\x58\x5A\x00", 6));
    // Python's own lzma module decodes the file, so a mistake shared by the project's writer and
    // reader would still show. If the script fails, the result starts with "ERROR: " and the
    // comparison below prints it.
    const std::string text = RunPython(
        QStringLiteral("import lzma,sys; sys.stdout.write(lzma.open(sys.argv[1]).read().decode('utf-8'))"),
        {QString::fromStdString(Path("upgrade_exe.json"))});
    EXPECT_EQ(text, "{\"upgrade_exe\":\"" + kMd5 + "\"}");

    VersionInfoList back;
    ASSERT_TRUE(back.LoadFile(Path("upgrade_exe.json")));
    EXPECT_EQ(back.mVersions, list.mVersions);
}

TEST_F(VersionInfoListTest, ReadingKeepsStringMembersAndTheFirstOfARepeatedName) {
    VersionInfoList list;
    ASSERT_TRUE(list.LoadData([] {
        // The number "n" and the object "o" are dropped because they are not strings, and the
        // second "a" does not replace the first. Five members thus leave two: a=1 and b=3.
        const QByteArray bytes = XzOf(R"({"a":"1","n":5,"o":{},"a":"2","b":"3"})");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }()));
    EXPECT_EQ(list.mVersions, (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}));

    VersionInfoList array;
    // A top-level array is well-formed JSON, so loading succeeds with an empty map. Text that is
    // not JSON makes the load fail instead, as the next test shows.
    const QByteArray bytes = XzOf("[1,2]");
    ASSERT_TRUE(array.LoadData(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    EXPECT_TRUE(array.mVersions.empty());
}

TEST_F(VersionInfoListTest, UnreadableFilesAreFalseWithAnErrorLine) {
    WriteText(Path("plain.json"), "{\"a\":\"1\"}");
    WriteXz("notjson.json", "{not json");
    const std::string cut = XzOf("{\"a\":\"1\"}").toStdString();
    // Half of the stream still begins with the xz magic bytes, so this case reaches the decoder
    // and fails on the missing end, unlike plain.json, which has no xz header.
    WriteText(Path("cut.json"), cut.substr(0, cut.size() / 2));
    // Four MiB of spaces around an object: more than a version file may hold.
    WriteXz("huge.json", "{\"a\":\"1\"" + std::string(4u << 20, ' ') + "}");
    for (const char* name : {"plain.json", "notjson.json", "cut.json", "huge.json", "missing.json"}) {
        SCOPED_TRACE(name);
        // The capture is made anew for each name, so the count of one below belongs to a single
        // failed load and does not add up over the loop.
        LogCapture log;
        VersionInfoList list;
        EXPECT_FALSE(list.LoadFile(Path(name)));
        EXPECT_EQ(log.Count(LOGLEVEL_ERROR, ""), 1);
    }
}

TEST_F(VersionInfoListTest, LocalVersionsTakeTheFirstFileThatNamesAModule) {
    WriteXz("one.json", R"({"shared":"from-one","a":"1"})");
    WriteXz("two.json", R"({"shared":"from-two","b":"2","n":3})");
    UpdateProcess process;
    QSignalSpy info(&process, &UpdateProcess::sig_update_info);
    // Names are given without ".json". The missing file stands between the two good ones to show
    // that a failed load does not stop the files after it; "shared" stays "from-one" because
    // one.json is read first.
    process.LoadLocalVersions(dir.path().toStdString(), {"one", "missing", "two"});
    EXPECT_EQ(process.mLocalVersions,
              (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {"shared", "from-one"}}));
    EXPECT_EQ(process.mTargetFolder, dir.path().toStdString());
    EXPECT_FALSE(process.mNoValidLocalVersion);
    // Begin and end for each of the three files; the missing one ends at level 2.
    ASSERT_EQ(info.count(), 6);
    // Signals come in pairs per name: 0 and 1 for "one", 2 and 3 for "missing", 4 and 5 for "two".
    // Index 3 is therefore the end of the missing file.
    EXPECT_EQ(info.at(3).at(0).toInt(), 2);
    EXPECT_EQ(info.at(3).at(1).toString(), "End load local version file: failed");
}

TEST_F(VersionInfoListTest, SingleLoadFailureMarksTheStateInvalid) {
    UpdateProcess process;
    QSignalSpy finished(&process, &UpdateProcess::sig_update_finished);
    // No updateinfo.json was written. Here a failed file marks the whole state invalid, whereas
    // the list form above leaves the flag false when one of its files is missing.
    process.LoadLocalVersion(dir.path().toStdString(), "updateinfo");
    EXPECT_TRUE(process.mNoValidLocalVersion);
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{7});
    EXPECT_EQ(process.mErrors, std::vector<std::string>{"Invalid local version file"});
    ASSERT_EQ(finished.count(), 1);
    // The first argument is true although the load failed, so it must not be read as a sign of
    // success.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST_F(VersionInfoListTest, UpdateAllModeReadsNothing) {
    WriteXz("a.json", R"({"a":"1"})");
    UpdateProcess process;
    process.mUpdateAllModules = true;
    QSignalSpy info(&process, &UpdateProcess::sig_update_info);
    QSignalSpy finished(&process, &UpdateProcess::sig_update_finished);
    process.LoadLocalVersions(dir.path().toStdString(), {"a"});
    EXPECT_TRUE(process.mLocalVersions.empty());
    // In this mode the call returns true even for a file that does not exist, so its result does
    // not prove that a file was read.
    EXPECT_TRUE(process.LoadLocalVersionFile(Path("missing.json")));
    process.LoadLocalVersion(dir.path().toStdString(), "missing");
    EXPECT_FALSE(process.mNoValidLocalVersion);
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(finished.count(), 0);
}

}  // namespace
