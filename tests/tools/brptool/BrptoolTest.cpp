/*
 * Drives the built brptool program through the shell and judges it from outside, by its exit code,
 * its two output streams and the files it leaves. Each test gets a fresh temporary folder, into
 * which Write puts the input and from which Slurp reads results back. Run captures the streams in
 * that same folder, so removing the folder at the end clears up everything.
 */
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BrptoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pm_brptool_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // The arguments go to the shell as they stand, so callers put single quotes around each path.
    // A program that did not exit normally, such as one ended by a signal, gives exit code -1.
    Result Run(const std::string& arguments) {
        const std::string command = std::string(PM_TEST_BIN_DIR) + "/brptool " + arguments + " >" +
                                    (root / "out.txt").string() + " 2>" + (root / "err.txt").string();
        const int status = std::system(command.c_str());
        Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(root / "out.txt"),
                      Slurp(root / "err.txt")};
        // Both streams have been read into the result by now; removing the files keeps them out of
        // the folder the test looks at.
        fs::remove(root / "out.txt");
        fs::remove(root / "err.txt");
        return result;
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path root;
};

}  // namespace

TEST_F(BrptoolTest, PackThenUnpackRestoresTheFolder) {
    std::mt19937 rng(17);
    std::string random(100000, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    for (auto& c : random) c = static_cast<char>(rng());
    Write(root / "src/big.bin", random);
    Write(root / "src/docs/readme.txt", "nested text\n");
    Write(root / "src/empty", "");
    Write(root / "src/.hidden", "skipped");
    fs::create_directories(root / "packages");

    const auto packed = Run("pack '" + (root / "src").string() + "' '" + (root / "packages").string() + "'");
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    // The first line of standard output is taken as the package path; without a line break, find
    // gives npos and the whole output is used.
    const std::string package = packed.out.substr(0, packed.out.find('\n'));
    EXPECT_EQ(fs::path(package).extension(), ".brp");
    EXPECT_EQ(fs::path(package).stem().string().size(), 32u);
    ASSERT_TRUE(fs::exists(package));

    const auto unpacked = Run("unpack '" + package + "' '" + (root / "restored").string() + "'");
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(Slurp(root / "restored/big.bin"), random);
    EXPECT_EQ(Slurp(root / "restored/docs/readme.txt"), "nested text\n");
    EXPECT_TRUE(fs::exists(root / "restored/empty"));
    EXPECT_EQ(fs::file_size(root / "restored/empty"), 0u);
    EXPECT_FALSE(fs::exists(root / "restored/.hidden"));
}

TEST_F(BrptoolTest, FailuresExitNonZeroWithTheErrorOnStandardError) {
    Write(root / "bad.brp", "XYZW and more");
    const auto bad = Run("unpack '" + (root / "bad.brp").string() + "' '" + (root / "out").string() + "'");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Brevanti Resource Package FourCC Error"), std::string::npos) << bad.err;
    // Either outcome passes: no output folder, or an empty one.
    EXPECT_FALSE(fs::exists(root / "out") && !fs::is_empty(root / "out"));

    const auto missing = Run("pack '" + (root / "nothing").string() + "' '" + root.string() + "'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no such file or folder"), std::string::npos);

    // A missing or unknown command gives 2, apart from the 1 of a known command that failed.
    EXPECT_EQ(Run("").exitCode, 2);
    EXPECT_EQ(Run("frobnicate a b").exitCode, 2);
}
