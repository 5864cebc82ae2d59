// The cache key of a file: upper-case MD5 of "<path>_<size>", letter case kept, "\" read as "/".

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/foundation/utils/FileTestSupport.h"
#include "src/model/effectmodel/FileSizeKey.h"
#include "src/foundation/utils/Md5.h"
#include "src/foundation/utils/StdErrorCodeException.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

void WriteBytes(const std::string& path, size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(count, 'x');
}

std::string Md5Of(const std::string& text) {
    return Md5HexUpper(text.data(), text.size());
}

}  // namespace

TEST(FileSizeKeyTest, KeyIsTheUpperCaseMd5OfPathAndSize) {
    testsupport::TempFolder folder;
    const std::string path = folder.path + "/Data/A.JPG";
    std::filesystem::create_directories(folder.path + "/Data");
    WriteBytes(path, 1234);

    const std::string key = MakeFileSizeKey(path);
    EXPECT_EQ(key, Md5Of(path + "_1234"));
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // Backslashes name the same file and give the same key.
    std::string backslashed = path;
    ReplaceChar('/', '\\', backslashed);
    EXPECT_EQ(MakeFileSizeKey(backslashed), key);

    // A new size is a new key.
    WriteBytes(path, 1235);
    EXPECT_EQ(MakeFileSizeKey(path), Md5Of(path + "_1235"));
}

TEST(FileSizeKeyTest, NamesDifferingInCaseAreDifferentFiles) {
    testsupport::TempFolder folder;
    WriteBytes(folder.path + "/a.jpg", 10);
    WriteBytes(folder.path + "/A.jpg", 10);
    EXPECT_NE(MakeFileSizeKey(folder.path + "/a.jpg"), MakeFileSizeKey(folder.path + "/A.jpg"));
}

TEST(FileSizeKeyTest, DigestMatchesAnIndependentMd5) {
    // md5sum of the text "/x_0".
    EXPECT_EQ(Md5Of("/x_0"), "96915C8F05D0D0520FC61F8862B7178E");
}

TEST(FileSizeKeyTest, MissingFileThrows) {
    testsupport::TempFolder folder;
    EXPECT_THROW(MakeFileSizeKey(folder.path + "/none.png"), StdErrorCodeException);
}
