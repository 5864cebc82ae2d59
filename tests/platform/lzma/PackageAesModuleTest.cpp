// The package cipher's AES modes, done by the module libPackageAes.so: the published AES-128 answers
// for CFB-128 and CBC, and the module (with crypto++) comes into the process with the first package,
// which then reads as the packages committed before the module existed do.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/MappedLibraries.h"
#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"
#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::array<uint8_t, 16> Block(const std::string& text) {
    std::array<uint8_t, 16> block{};
    const auto bytes = Hex(text);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// NIST SP 800-38A, appendix F: F.3.13 (CFB128-AES128) and F.2.1 (CBC-AES128), four blocks each.
const std::string kKey = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string kIv = "000102030405060708090a0b0c0d0e0f";
const std::string kPlain[4] = {"6bc1bee22e409f96e93d7e117393172a", "ae2d8a571e03ac9c9eb76fac45af8e51",
                               "30c81c46a35ce411e5fbc1191a0a52ef", "f69f2445df4f9b17ad2b417be66c3710"};
const std::string kCfb[4] = {"3b3fd92eb72dad20333449f8e83cfb4a", "c8a64537a0b3a93fcde3cdad9f1ce58b",
                             "26751f67a3cbb140b1808cf187a4f4df", "c04b05357c5d1c0eeac4c66f9ff7f2e6"};
const std::string kCbc[4] = {"7649abac8119b246cee98e9b12e9197d", "5086cb9b507219ee95db113a917678b2",
                             "73bed6b8e3c1743b7116e69e22229516", "3ff1caa1681fac09120eca307586e1a7"};

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void Fail(const std::string& why) {
    std::cerr << why << std::endl;
    std::exit(1);
}

// The first package in a process that has read none: the module and crypto++ come with it, and the
// committed packages (written when crypto++ was linked into the program) read as before.
void ReadTheFirstPackages() {
    for (const char* library : {"libcrypto++.so", "libPackageAes.so"})
        if (testsupport::LibraryMapped(library))
            Fail(std::string(library) + " was mapped before any package");
    struct Expected {
        const char* package;
        std::vector<std::pair<std::string, std::string>> files;
    };
    const Expected packages[] = {
        {"single-file.brp", {{"model.onnx", "single"}}},
        {"folder.brp", {{"empty", ""}, {"x.bin", "abc"}, {"a.txt", "hello"}}},
    };
    for (const auto& expected : packages) {
        auto task =
            std::make_shared<LzmaTask>(std::string(PM_PACKAGE_FIXTURE_DIR "/") + expected.package, "", 1);
        std::shared_ptr<LzmaData> holder;
        LzmaThread job;
        const int threads = 2;
        job.RunDecompressTo(task, nullptr, &holder, &threads);
        job.Join();
        if (!job.Error().empty()) Fail(std::string(expected.package) + ": " + job.Error());
        if (!holder || holder->files.size() != expected.files.size())
            Fail(std::string(expected.package) + ": files");
        for (size_t i = 0; i < expected.files.size(); ++i) {
            if (holder->files[i]->name != expected.files[i].first ||
                Text(holder->files[i]->data) != expected.files[i].second)
                Fail(std::string(expected.package) + ": " + holder->files[i]->name + " differs");
        }
    }
    for (const char* library : {"libcrypto++.so", "libPackageAes.so"})
        if (!testsupport::LibraryMapped(library))
            Fail(std::string(library) + " is not mapped after a package");
    std::exit(0);
}

}  // namespace

// The payload stream: enciphered whole and in uneven pieces, and deciphered, it gives the published
// bytes.
TEST(PackageAesModule, CfbGivesThePublishedAnswers) {
    std::vector<uint8_t> plain, expected;
    for (int i = 0; i < 4; ++i) {
        const auto p = Hex(kPlain[i]), c = Hex(kCfb[i]);
        plain.insert(plain.end(), p.begin(), p.end());
        expected.insert(expected.end(), c.begin(), c.end());
    }
    const auto key = Hex(kKey), iv = Hex(kIv);
    for (const size_t piece : {size_t(64), size_t(16), size_t(5)}) {
        auto bytes = plain;
        PackageCipher encrypt(PackageCipher::Direction::Encrypt, key.data(), iv.data());
        for (size_t at = 0; at < bytes.size(); at += piece)
            encrypt.Process(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(bytes, expected) << piece;
        PackageCipher decrypt(PackageCipher::Direction::Decrypt, key.data(), iv.data());
        for (size_t at = 0; at < bytes.size(); at += piece)
            decrypt.Process(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(bytes, plain) << piece;
    }
}

// The key wrap is one CBC block under a fresh cipher: block i of the published chain is block i's
// plain text under the previous cipher-text block as IV.
TEST(PackageAesModule, CbcBlockGivesThePublishedAnswers) {
    for (int i = 0; i < 4; ++i) {
        const PackageWrapKey wrap(Block(kKey), Block(i == 0 ? kIv : kCbc[i - 1]));
        auto block = Block(kPlain[i]);
        wrap.Wrap(block.data());
        EXPECT_EQ(block, Block(kCbc[i])) << i;
        wrap.Unwrap(block.data());
        EXPECT_EQ(block, Block(kPlain[i])) << i;
    }
}

TEST(PackageAesModule, LoadedWithTheFirstPackageWhichThenReadsAsBefore) {
    // A process of its own (the test program started again for this case), since another case in
    // this one may have loaded the module already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadTheFirstPackages(), ::testing::ExitedWithCode(0), "");
}
