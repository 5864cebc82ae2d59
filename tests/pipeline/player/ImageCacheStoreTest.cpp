/*
 * Checks how decoded sources and effect results are kept, in memory and as raw files in the cache
 * folder. A file is named after a key made from the source and the effects up to one point of the
 * chain, and holds a 14-byte text header followed by packed pixels. StoreTarget returns before its
 * file is written, so tests that look into the folder call WaitForWrites first. SearchTarget looks
 * for the longest cached prefix of the chain, and its flag decides whether the target stays in
 * memory. The folder is a global setting that the fixture sets and clears.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/MipmapLevels.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/Logging.h"

namespace fs = std::filesystem;
using namespace storetest;

namespace {

std::shared_ptr<cv::Mat> Pattern(int width, int height, int type) {
    auto mat = std::make_shared<cv::Mat>(height, width, type);
    cv::randu(*mat, 0, 255);
    return mat;
}

// Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ImageCacheStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Neither level exists yet, so the store has to create both; the raw file test checks the
        // mode of each.
        cacheFolder = temp.path + "/cache/images";
        Settings().SetString("STORAGED_IMAGE_PATH", cacheFolder);
        sourcePath = temp.path + "/source.png";
        cv::imwrite(sourcePath, *Pattern(8, 6, CV_8UC3));
        resource = std::make_shared<FileResource>();
        resource->Load(sourcePath);
        first = std::make_shared<ValueEffect>(1);
        // The only AI effect of the chain, and so the only one whose output is expected on disk.
        second = std::make_shared<PlainAIEffect>();
        third = std::make_shared<ValueEffect>(3);
        first->AssignChildIndex(1);
        second->AssignChildIndex(2);
        third->AssignChildIndex(3);
        attribute = std::make_shared<ChainAttribute>(MediaAttribute::EffectList{first, second, third});
        item = {resource, attribute, nullptr};
    }
    void TearDown() override { Settings().SetString("STORAGED_IMAGE_PATH", ""); }

    // The key is recomputed on each call from the item's current state. Changing an effect behind
    // upTo leaves the path as it was, which is what lets a prefix be found again.
    std::string CachePath(const Effect* upTo) {
        return cacheFolder + "/" + ImageCacheStore::MakeCacheKey(item, nullptr, upTo) + ".modetailtemp";
    }

    testsupport::TempFolder temp;
    std::string cacheFolder;
    std::string sourcePath;
    std::shared_ptr<FileResource> resource;
    std::shared_ptr<ValueEffect> first;
    std::shared_ptr<PlainAIEffect> second;
    std::shared_ptr<ValueEffect> third;
    std::shared_ptr<ChainAttribute> attribute;
    RenderItem item;
    ImageCacheStore store;
};

TEST_F(ImageCacheStoreTest, RawFileHasTheHeaderAndReadsBackIdentical) {
    for (int type : {CV_8UC3, CV_8UC4}) {
        auto image = Pattern(300, 200, type);
        const std::string path = ImageCacheStore::WriteRawImage("ABC", image);
        ASSERT_EQ(path, cacheFolder + "/ABC.modetailtemp");
        const int channels = CV_MAT_CN(type);
        const std::string bytes = ReadBytes(path);
        // Header plus packed pixels without row padding: 180014 bytes for three channels and
        // 240014 for four.
        ASSERT_EQ(bytes.size(), 14u + 300u * 200u * channels);
        // The header is five digits of width, five of height and one of channels, each followed by
        // an underscore, for example 00300_00200_3_.
        EXPECT_EQ(bytes.substr(0, 14), "00300_00200_" + std::to_string(channels) + "_");
        EXPECT_EQ(0, std::memcmp(bytes.data() + 14, image->data, bytes.size() - 14));
        // The data is written under this temporary name first, and nothing may be left there once
        // the write has succeeded.
        EXPECT_FALSE(fs::exists(path + "_temp"));
        auto back = ImageCacheStore::ReadRawImage(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->type(), type);
        EXPECT_EQ(cv::norm(*back, *image, cv::NORM_INF), 0.0);
    }
    struct stat info {};
    ASSERT_EQ(::stat(cacheFolder.c_str(), &info), 0);
    // Only the owner may enter the cache. The parent folder, created along the way, gets the same
    // mode.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((temp.path + "/cache").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ImageCacheStoreTest, DamagedOrForgedFilesAreIgnored) {
    const std::string path = ImageCacheStore::WriteRawImage("KEY", Pattern(30, 20, CV_8UC3));
    ASSERT_FALSE(path.empty());
    const std::string good = ReadBytes(path);
    // The good file has 1814 bytes: 14 of header and 30 x 20 x 3 = 1800 of pixels. The forged size
    // claims about 40 GB, so it has to be checked against the real length. The entry with digits
    // in place of the separators at offsets 5 and 11 keeps the length at 1814, so only the
    // header's layout gives it away.
    const std::vector<std::string> bad = {
        good.substr(0, good.size() - 1),                        // one byte short
        good + "x",                                              // one byte long
        "99999_99999_4_" + good.substr(14),                      // forged size
        "00030_00020_2_" + good.substr(14),                      // two channels
        "0003000020300" + good.substr(13),                       // no third "_"
        "00000_00020_3_" + good.substr(14),                      // zero width
        "123",                                                   // shorter than a header
    };
    for (const std::string& content : bad) {
        // The temporary stream closes at the end of the statement, so the whole content is on disk
        // before the read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        EXPECT_EQ(ImageCacheStore::ReadRawImage(path), nullptr) << content.substr(0, 14);
    }
    EXPECT_EQ(ImageCacheStore::ReadRawImage(cacheFolder + "/missing.modetailtemp"), nullptr);
}

TEST_F(ImageCacheStoreTest, OversizedOrOddImagesAreNeverWritten) {
    // 100000 has six digits, one more than the width field of the header can hold.
    EXPECT_EQ(ImageCacheStore::WriteRawImage("WIDE", Pattern(100000, 10, CV_8UC3)), "");
    EXPECT_EQ(ImageCacheStore::WriteRawImage("GRAY", Pattern(10, 10, CV_8UC1)), "");
    EXPECT_EQ(ImageCacheStore::WriteRawImage("", Pattern(10, 10, CV_8UC3)), "");
    EXPECT_EQ(ImageCacheStore::WriteRawImage("NULL", nullptr), "");
    // Refusal has to come before anything is written; the folder may not have been created at all.
    EXPECT_TRUE(!fs::exists(cacheFolder) || fs::is_empty(cacheFolder));
}

TEST_F(ImageCacheStoreTest, AFailedWriteLeavesNoFileAndKeepsTheOldOne) {
    const std::string path = ImageCacheStore::WriteRawImage("KEY", Pattern(10, 10, CV_8UC3));
    ASSERT_FALSE(path.empty());
    const std::string before = ReadBytes(path);
    {
        // The new file would need 30014 bytes and stops at 1000, while the old one has only 314.
        // The limit ends with the block.
        testsupport::FileSizeLimit full(1000);  // the disk fills up mid-write
        EXPECT_EQ(ImageCacheStore::WriteRawImage("KEY", Pattern(100, 100, CV_8UC3)), "");
    }
    EXPECT_FALSE(fs::exists(path + "_temp"));
    // The old file survives because the new data went to the temporary name and not over it.
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(ImageCacheStoreTest, KeepsTheLastTwoSourcesAndAHugeOneAlone) {
    auto a = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    auto b = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    auto c = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    store.StoreSource("A", a);
    store.StoreSource("B", b);
    // A third source pushes out the oldest, A.
    store.StoreSource("C", c);
    EXPECT_EQ(store.FindSource("A"), nullptr);
    EXPECT_EQ(store.FindSource("B"), b);
    EXPECT_EQ(store.FindSource("C"), c);
    // Storing it would otherwise push out B, the older of the two that are held.
    store.StoreSource("D", CVFrame::Create());  // no picture: ignored
    EXPECT_EQ(store.FindSource("B"), b);

    // 9000 x 8000 is 72 million pixels. A source this large is kept alone, so C has to go although
    // two would normally fit.
    auto huge = CVFrame::Create(std::make_shared<cv::Mat>(8000, 9000, CV_8UC1));
    store.StoreSource("H", huge);
    EXPECT_EQ(store.FindSource("C"), nullptr);
    EXPECT_EQ(store.FindSource("H"), huge);
    store.Clear();
    EXPECT_EQ(store.FindSource("H"), nullptr);
}

TEST_F(ImageCacheStoreTest, SearchFindsTheLongestCachedPrefixThenAnswersFromMemory) {
    auto output = Pattern(16, 12, CV_8UC3);
    store.StoreTarget(item, first, CVFrame::Create(Pattern(16, 12, CV_8UC3)));  // not an AI effect
    store.StoreTarget(item, second, CVFrame::Create(output));
    // Without this wait the checks below would race with the writer: the missing file could merely
    // be late, and the expected one not there yet.
    store.WaitForWrites();
    EXPECT_FALSE(fs::exists(CachePath(first.get())));
    ASSERT_TRUE(fs::exists(CachePath(second.get())));

    third->value = 4;  // a later effect changed
    DecodeResult found = store.SearchTarget(item, true);
    // The changed third effect is not part of the key up to the second, so that prefix still
    // matches and the id tells the caller where to go on.
    EXPECT_EQ(found.cachedEffectId, second->GetId());
    auto frame = std::dynamic_pointer_cast<CVFrame>(found.target);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(cv::norm(*frame->GetMat(), *output, cv::NORM_INF), 0.0);

    // The second search needs no disk: the file is gone and the held entry answers.
    fs::remove(CachePath(second.get()));
    DecodeResult again = store.SearchTarget(item, true);
    EXPECT_EQ(again.cachedEffectId, second->GetId());
    // The same frame object as before, not an equal picture read again.
    EXPECT_EQ(again.target, found.target);

    // Export searches do not keep the target; with the file gone nothing is found afterwards.
    store.SearchTarget(item, false);
    // The export search in between also let go of the entry held in memory, so neither memory nor
    // disk can answer now.
    EXPECT_EQ(store.SearchTarget(item, true).target, nullptr);
}

TEST_F(ImageCacheStoreTest, AResultIsWrittenBehindTheCallAndReadersWaitForIt) {
    // The writer's temporary file is a pipe here: writing it blocks until the test reads it.
    ASSERT_EQ(ImageCacheStore::GetStoragePath(), cacheFolder);
    const std::string path = CachePath(second.get());
    // The pipe can only be made if the folder exists, so GetStoragePath above must already have
    // created it. Opening a pipe for writing blocks until somebody opens it for reading.
    ASSERT_EQ(::mkfifo((path + "_temp").c_str(), 0600), 0);
    auto picture = Pattern(16, 12, CV_8UC3);
    auto stored =
        std::async(std::launch::async, [&] { store.StoreTarget(item, second, CVFrame::Create(picture)); });
    // The result is only noted here and checked after the pipe has been read. Leaving the test now
    // would hang, because the destructor of a future from std::async waits for its task.
    const bool returned = stored.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Runs on its own thread because it must block while the write is pending; still waiting after
    // 200 ms counts as blocked.
    auto waited = std::async(std::launch::async, [&] { store.WaitForWrites(); });
    const bool waitedForNothing =
        waited.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
    // Reading the pipe lets the write finish, however it was made.
    std::string bytes;
    {
        std::ifstream pipe(path + "_temp", std::ios::binary);
        // Reads until the writer closes its end, so all 590 bytes (14 + 16 x 12 x 3) have arrived.
        bytes.assign(std::istreambuf_iterator<char>(pipe), {});
    }
    EXPECT_TRUE(returned) << "the result waited for its cache file";
    EXPECT_FALSE(waitedForNothing) << "WaitForWrites returned before the file was written";
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(bytes.size(), 14u + 16 * 12 * 3);
    EXPECT_EQ(bytes.substr(0, 14), "00016_00012_3_");
    EXPECT_EQ(std::memcmp(bytes.data() + 14, picture->data, 16 * 12 * 3), 0);
    // The bytes were already checked from the pipe, so only the final name matters here.
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(ImageCacheStoreTest, SourceRewrittenWithTheSameSizeMisses) {
    store.StoreTarget(item, second, CVFrame::Create(Pattern(16, 12, CV_8UC3)));
    // No WaitForWrites comes before this search, so a result has to be found even while its file
    // may still be on the way.
    ASSERT_NE(store.SearchTarget(item, false).target, nullptr);
    const auto before = fs::last_write_time(sourcePath);
    cv::imwrite(sourcePath, *Pattern(8, 6, CV_8UC3));
    // Moves the time on explicitly, as both writes could otherwise fall within one tick of the
    // file system's clock and look like the same file.
    fs::last_write_time(sourcePath, before + std::chrono::seconds(2));
    EXPECT_EQ(store.SearchTarget(item, false).target, nullptr);
}

TEST_F(ImageCacheStoreTest, ClearResourceCacheRemovesEveryPrefixFile) {
    store.StoreTarget(item, second, CVFrame::Create(Pattern(16, 12, CV_8UC3)));
    store.WaitForWrites();
    ASSERT_TRUE(fs::exists(CachePath(second.get())));
    DecodeResult cleared = store.ClearResourceCache(item);
    EXPECT_EQ(cleared.target, nullptr);
    EXPECT_FALSE(fs::exists(CachePath(second.get())));
}

TEST_F(ImageCacheStoreTest, OpenCachedTargetNeedsTheWholeChainAtTheExpectedSize) {
    auto chain = std::make_shared<ChainAttribute>(MediaAttribute::EffectList{first, second});
    RenderItem aiLast{resource, chain, nullptr};
    store.StoreTarget(aiLast, second, CVFrame::Create(Pattern(16, 12, CV_8UC4)));
    store.WaitForWrites();
    // A static call that has no store to ask, so the result must already be on disk.
    auto image = ImageCacheStore::OpenCachedTarget(aiLast, 16, 12);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsReady());
    // Swapped sides give the same number of pixels and bytes, so width and height have to be
    // compared one by one.
    EXPECT_EQ(ImageCacheStore::OpenCachedTarget(aiLast, 12, 16), nullptr);
    // This chain goes on with a third effect, so the file holds only a prefix of it and not the
    // finished picture.
    EXPECT_EQ(ImageCacheStore::OpenCachedTarget(item, 16, 12), nullptr);  // another chain
}

TEST_F(ImageCacheStoreTest, WithoutAFolderOnlyTheSourceIsFound) {
    Settings().SetString("STORAGED_IMAGE_PATH", "");
    auto source = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    // Stored under the resource's id, which is where SearchTarget looks for the source.
    store.StoreSource(resource->GetUuid(), source);
    store.StoreTarget(item, second, CVFrame::Create(Pattern(16, 12, CV_8UC3)));
    store.WaitForWrites();
    DecodeResult found = store.SearchTarget(item, true);
    EXPECT_EQ(found.source, source);
    EXPECT_EQ(found.target, nullptr);
    EXPECT_TRUE(found.cachedEffectId.empty());
    // With no folder set, the earlier path must not be used or created either.
    EXPECT_FALSE(fs::exists(cacheFolder));
}

TEST_F(ImageCacheStoreTest, AFolderOthersMayWriteIsNotUsed) {
    const std::string shared = temp.path + "/shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 0777);
    Settings().SetString("STORAGED_IMAGE_PATH", shared);
    std::vector<std::string> warnings;
    CLogSetLogFunc([&](const CLogRecord& record) {
        if (record.level == LOGLEVEL_WARN) warnings.push_back(record.message);
    });
    EXPECT_EQ(ImageCacheStore::WriteRawImage("KEY", Pattern(4, 4, CV_8UC3)), "");
    // The hook refers to the local vector, so it has to be removed before the test ends.
    CLogSetLogFunc({});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(shared), std::string::npos);
    EXPECT_TRUE(fs::is_empty(shared));
}

TEST_F(ImageCacheStoreTest, MipmapsBelongToTheCurrentSourceOnly) {
    auto source = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    auto other = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    store.StoreSource("S", source);
    auto levels = std::make_shared<MipmapLevels>(MipmapSet{{ValueKey(1.0), source}, {ValueKey(0.5), other}});
    store.StoreMipmaps(source, levels);
    // The second frame is not a stored source, so this call must neither register its levels nor
    // displace those of the first.
    store.StoreMipmaps(other, levels);
    EXPECT_EQ(store.FindMipmaps(source), levels);
    EXPECT_EQ(store.FindMipmaps(other), nullptr);
}

}  // namespace
