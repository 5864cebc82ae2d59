// The bytes the still-image decoders read: a file shortened by another program after it was opened
// must not take the process down, and the bytes read are the file's, whole, from files and streams.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/decoders/image/StillImageFile.h"
#include "src/foundation/utils/FileOperations.h"

namespace {

class StillImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("pm_still_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir;
};

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    return bytes;
}

}  // namespace

TEST_F(StillImageFileTest, BytesAreTheFilesWholeForEverySize) {
    for (size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{65536}, size_t{3'000'001}}) {
        const std::vector<uint8_t> bytes = Pattern(size);
        const StillImageFile file(WriteFile("whole.bin", bytes));
        ASSERT_EQ(file.Bytes().size(), size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.Bytes().begin())) << size;
    }
    const StillImageFile empty(WriteFile("empty.bin", {}));
    EXPECT_TRUE(empty.Bytes().empty());
}

TEST_F(StillImageFileTest, AStreamIsReadToItsEnd) {
    const std::string fifo = (dir / "stream").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<uint8_t> bytes = Pattern(200'000);
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    const StillImageFile file(fifo);
    writer.join();
    ASSERT_EQ(file.Bytes().size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.Bytes().begin()));
}

// A mapped file that another program cuts short faults (SIGBUS) on the first touch of a page past
// the new end; what the decoders read must stay readable.
TEST_F(StillImageFileTest, AFileCutShortAfterOpeningStaysReadable) {
    const std::vector<uint8_t> bytes = Pattern(8 << 20);
    const std::string path = WriteFile("cut.bin", bytes);
    const StillImageFile file(path);
    std::filesystem::resize_file(path, 100);
    const auto view = file.Bytes();
    ASSERT_EQ(view.size(), bytes.size());
    const uint64_t sum = std::accumulate(view.begin(), view.end(), uint64_t{0});
    EXPECT_EQ(sum, std::accumulate(bytes.begin(), bytes.end(), uint64_t{0}));
}

TEST_F(StillImageFileTest, AMissingFileOrAFolderIsAFileException) {
    EXPECT_THROW(StillImageFile((dir / "missing.jpg").string()), FileOperations::FileException);
    EXPECT_THROW(StillImageFile(dir.string()), FileOperations::FileException);
    EXPECT_THROW(StillImageFile(""), FileOperations::FileException);
}
