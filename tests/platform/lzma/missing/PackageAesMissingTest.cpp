// The package cipher module that cannot be loaded (this program looks for it in a folder that does
// not exist): every package operation fails with the reason, which the log gives once at ERROR;
// nothing crashes, no package or unpacked file is begun, and crypto++ never comes in.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/MappedLibraries.h"
#include "tests/platform/lzma/PackageTestSupport.h"
#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaException.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"
#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"

using namespace packagetest;

namespace {

// Errors must begin with this text, while the module's path may stand anywhere in them.
const std::string kReason = "the package cipher module could not be loaded: ";
const std::string kModule = "no-such-folder/libPackageAes.so";
const std::string kPackage = PM_PACKAGE_FIXTURE_DIR "/folder.brp";

// Two package operations in a process that has tried none: the loader's ERROR line comes once.
void FailTwice() {
    // The result leaves the child process as its exit code: 0 for exactly one loader line, 1 for
    // any other number, 2 when an operation did not fail with the expected reason.
    int loaderLines = 0;
    {
        // The capture sits in an inner block so that it is destroyed before the final std::exit,
        // which does not run the destructors of local objects.
        const testsupport::LogCapture log;
        for (int i = 0; i < 2; ++i) {
            auto task = std::make_shared<LzmaTask>(kPackage, "", 1);
            std::shared_ptr<LzmaData> holder;
            LzmaThread job;
            const int threads = 1;
            job.RunDecompressTo(task, nullptr, &holder, &threads);
            job.Join();
            if (job.Error().find(kReason) != 0) std::exit(2);
        }
        // Each match adds 1. The file name is compared as well, so that an ERROR line logged
        // elsewhere with the same reason is not counted as the loader's.
        for (const CLogRecord& record : log.Records(LOGLEVEL_ERROR))
            loaderLines += record.file == "PackageAesModule.cpp" && record.message.find(kReason) == 0;
    }
    std::exit(loaderLines == 1 ? 0 : 1);
}

void ExpectTheReason(const std::string& error) {
    EXPECT_EQ(error.find(kReason), 0u) << error;
    EXPECT_NE(error.find(kModule), std::string::npos) << error;
}

}  // namespace

TEST(PackageAesMissing, PackingFailsWithTheReasonAndBeginsNoFile) {
    ScratchFolder source, target;
    WriteFile(source.Path() / "a.txt", std::string("some text"));
    WriteFile(source.Path() / "sub/b.bin", RandomBytes(70000, 3));
    const testsupport::LogCapture log;
    auto task = std::make_shared<LzmaTask>(source.Path().string(), target.Path().string(), 0);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, nullptr);
    job.Join();
    // The error and both folders are looked at only after Join, when the job is over.
    ExpectTheReason(job.Error());
    EXPECT_TRUE(ListTree(target.Path()).empty()) << "a package or its temporary file was begun";
    // The source folder is listed too, since a failed job must not leave anything beside its input
    // or remove any of it.
    EXPECT_EQ(ListTree(source.Path()), (std::vector<std::string>{"a.txt", "sub", "sub/b.bin"}));
    EXPECT_TRUE(log.Contains(kReason, LOGLEVEL_ERROR)) << log.All();
}

TEST(PackageAesMissing, UnpackingFailsWithTheReasonAndWritesNothing) {
    ScratchFolder scratch;
    const testsupport::LogCapture log;
    {
        auto task = std::make_shared<LzmaTask>(kPackage, "", 1);
        // The output folder is not made beforehand, so the empty listing of its parent below also
        // shows that the job did not create it.
        task->SetOutputDirectory(scratch / "out");
        LzmaThread job;
        const int threads = 2;
        job.Run(task, nullptr, &threads);
        job.Join();
        ExpectTheReason(job.Error());
        EXPECT_TRUE(ListTree(scratch.Path()).empty());
    }
    {
        auto task = std::make_shared<LzmaTask>(kPackage, "", 1);
        std::shared_ptr<LzmaData> holder;
        LzmaThread job;
        const int threads = 2;
        job.RunDecompressTo(task, nullptr, &holder, &threads);
        job.Join();
        ExpectTheReason(job.Error());
        // The holder starts out null and must stay so: a failed unpacking into memory hands over
        // no partial result.
        EXPECT_FALSE(holder);
    }
    EXPECT_TRUE(log.Contains(kReason)) << log.All();
}

TEST(PackageAesMissing, TheLoaderLogsTheReasonOnce) {
    // A process of its own, since another case in this one may have tried the module already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 stands for exactly one loader line over two failed operations.
    EXPECT_EXIT(FailTwice(), ::testing::ExitedWithCode(0), "");
}

TEST(PackageAesMissing, CipherAndKeyWrapThrowTheReason) {
    const uint8_t key[16] = {1}, iv[16] = {2};
    for (const auto direction : {PackageCipher::Direction::Encrypt, PackageCipher::Direction::Decrypt}) {
        try {
            // The constructor itself has to throw, before any data is given to the cipher; the
            // line after it is reached only when it did not.
            PackageCipher cipher(direction, key, iv);
            ADD_FAILURE() << "a cipher was made without its module";
        } catch (const LzmaException& e) {
            ExpectTheReason(e.what());
        }
    }
    uint8_t block[16] = {3};
    // This stands outside the try blocks because making the wrapping pair must work without the
    // module; only Wrap and Unwrap need it.
    const PackageWrapKey wrap = PackageWrapKey::Default();
    for (const bool unwrap : {false, true}) {
        try {
            unwrap ? wrap.Unwrap(block) : wrap.Wrap(block);
            ADD_FAILURE() << "a key was wrapped without the module";
        } catch (const LzmaException& e) {
            ExpectTheReason(e.what());
        }
        // One block serves both rounds, so its first byte must still be 3 after the failed Wrap
        // and again after the failed Unwrap.
        EXPECT_EQ(block[0], 3) << "the block was changed";
    }
    // Checked last, after both cipher directions, Wrap and Unwrap have each tried for the module,
    // so none of these attempts may leave either library mapped.
    EXPECT_FALSE(testsupport::LibraryMapped("libPackageAes.so"));
    EXPECT_FALSE(testsupport::LibraryMapped("libcrypto++.so"));
}
