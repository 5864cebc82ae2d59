#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "tests/support/process/SyscallStepper.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"
#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"
#include "src/platform/lzma/ResourcePackage.h"
#include "src/platform/lzma/lzmahelper.h"

namespace fs = std::filesystem;
using namespace packagetest;

namespace {

struct Outcome {
    std::string error;
    std::string package;
};

Outcome Pack(const std::string& source, const std::string& target) {
    auto task = std::make_shared<LzmaTask>(source, target, 0);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, nullptr);
    job.Join();
    return {job.Error(), target + "/" + task->packageName + ".brp"};
}

std::string Unpack(const std::string& package, const std::string& output, int threads = 2,
                   const LzmaThread::Limits* limits = nullptr) {
    auto task = std::make_shared<LzmaTask>(package, "", 1);
    task->SetOutputDirectory(output);
    LzmaThread job;
    if (limits) job.SetLimits(*limits);
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, &threads);
    job.Join();
    if (job.Error().empty()) {
        EXPECT_EQ(counter.load(), fs::file_size(package));
    }
    return job.Error();
}

std::string UnpackToMemory(const std::string& package, std::shared_ptr<LzmaData>& holder) {
    auto task = std::make_shared<LzmaTask>(package, "", 1);
    LzmaThread job;
    const int threads = 8;
    job.RunDecompressTo(task, nullptr, &holder, &threads);
    job.Join();
    return job.Error();
}

// The plain stream of a package: deciphered with its own key and decoded in memory.
std::vector<uint8_t> OpenPackage(const std::vector<uint8_t>& package) {
    ResourcePackage::Key key, iv;
    ResourcePackage::UnwrapKeyAndIv(package.data() + 12, PackageWrapKey::Default(), key, iv);
    std::vector<uint8_t> payload(package.begin() + 44, package.end());
    PackageCipher(PackageCipher::Direction::Decrypt, key.data(), iv.data())
        .Process(payload.data(), payload.size());
    return LzmaHelper::DecompressM2MVector(payload);
}

class PackageJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        big = RandomBytes(100000, 42);
        WriteFile(source.Path() / "big.bin", big);
        WriteFile(source.Path() / "nested/deeper/note.txt", std::string("a nested text file\n"));
        WriteFile(source.Path() / "empty.dat", std::string());
        WriteFile(source.Path() / ".hidden", std::string("not packed"));
    }

    ScratchFolder source, target, output;
    std::vector<uint8_t> big;
};

}  // namespace

TEST_F(PackageJobTest, FolderRoundTripThroughFilesAndMemory) {
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    ASSERT_TRUE(fs::exists(packed.package));
    EXPECT_EQ(ListTree(target.Path()),
              std::vector<std::string>{fs::path(packed.package).filename().string()});

    ASSERT_EQ(Unpack(packed.package, output.Path().string()), "");
    EXPECT_EQ(ListTree(output.Path()), (std::vector<std::string>{"big.bin", "empty.dat", "nested",
                                                                 "nested/deeper", "nested/deeper/note.txt"}));
    EXPECT_EQ(ReadFile(output.Path() / "big.bin"), big);
    EXPECT_EQ(ReadFile(output.Path() / "nested/deeper/note.txt"),
              ReadFile(source.Path() / "nested/deeper/note.txt"));
    EXPECT_EQ(fs::file_size(output.Path() / "empty.dat"), 0u);

    // The memory form gives one record per list entry, in list order, named by the last component.
    const auto plain = OpenPackage(ReadFile(packed.package));
    auto task = std::make_shared<LzmaTask>("", "", 1);
    const uint64_t listSize = ResourcePackage::ReadFileinfoSize(ReadFile(packed.package).data() + 4);
    task->Parse(std::string(plain.begin(), plain.begin() + static_cast<long>(listSize)));
    std::shared_ptr<LzmaData> holder;
    ASSERT_EQ(UnpackToMemory(packed.package, holder), "");
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->files.size(), task->files.size());
    EXPECT_EQ(holder->count, 3);
    for (size_t i = 0; i < task->files.size(); ++i) {
        const auto& record = *holder->files[i];
        EXPECT_EQ(record.name, fs::path(task->files[i].path).filename().string());
        EXPECT_EQ(record.size, task->files[i].size);
        EXPECT_EQ(record.data, ReadFile(source.Path() / task->files[i].path));
    }
}

// The package bytes: "BREV", the little-endian list size, the wrapped key and IV, then the CFB
// payload holding one xz stream of the list followed by the file contents.
TEST_F(PackageJobTest, PackageLayoutAndFreshKeys) {
    const auto first = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(first.error, "");
    const auto bytes = ReadFile(first.package);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "BREV", 4));
    const uint64_t listSize = ResourcePackage::ReadFileinfoSize(bytes.data() + 4);
    const auto plain = OpenPackage(bytes);
    ASSERT_GE(plain.size(), listSize);
    const std::string list(plain.begin(), plain.begin() + static_cast<long>(listSize));
    EXPECT_EQ(list.front(), '[');
    EXPECT_EQ(list.back(), ']');
    // Paths are relative to the packed folder: nothing of the packing machine's folders.
    EXPECT_EQ(list.find(source.Path().string()), std::string::npos) << list;
    EXPECT_NE(list.find("\"path\":\"nested/deeper/note.txt\",\"size\":19"), std::string::npos) << list;
    EXPECT_EQ(list.find(".hidden"), std::string::npos);
    EXPECT_EQ(plain.size(), listSize + big.size() + 19);

    // The same content packed again: same first 12 bytes, then nothing in common but chance.
    const auto firstBytes = bytes;
    fs::remove(first.package);
    const auto second = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(second.error, "");
    const auto again = ReadFile(second.package);
    EXPECT_EQ(0, std::memcmp(again.data(), firstBytes.data(), 12));
    size_t same = 0;
    const size_t n = std::min(again.size(), firstBytes.size());
    for (size_t i = 12; i < n; ++i) same += again[i] == firstBytes[i];
    EXPECT_LT(same, (n - 12) / 64) << "packages share too many bytes";
    for (size_t i = 12; i < 44; i += 16)
        EXPECT_NE(0, std::memcmp(again.data() + i, firstBytes.data() + i, 16));
}

TEST(PackageJob, EmptyFolderAndSingleFile) {
    ScratchFolder source, target, output;
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    const auto bytes = ReadFile(packed.package);
    EXPECT_EQ(ResourcePackage::ReadFileinfoSize(bytes.data() + 4), 2u);
    EXPECT_EQ(OpenPackage(bytes), (std::vector<uint8_t>{'[', ']'}));
    EXPECT_EQ(Unpack(packed.package, output.Path().string()), "");
    EXPECT_TRUE(ListTree(output.Path()).empty());

    // A single file is stored under its own name.
    WriteFile(source.Path() / "model.onnx", RandomBytes(5000, 1));
    const auto single = Pack((source.Path() / "model.onnx").string(), target.Path().string());
    ASSERT_EQ(single.error, "");
    const auto plain = OpenPackage(ReadFile(single.package));
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 35), "[{\"path\":\"model.onnx\",\"size\":5000}]");
    EXPECT_EQ(Unpack(single.package, output.Path().string()), "");
    EXPECT_EQ(ReadFile(output.Path() / "model.onnx"), RandomBytes(5000, 1));
}

// Hidden entries stay out of a package, but a hidden folder is walked: the files in it that are not
// hidden themselves are packed. A link to a folder is not followed.
TEST(PackageJob, HiddenEntriesAreSkippedAndHiddenFoldersWalked) {
    ScratchFolder source, target, output, outside;
    WriteFile(source.Path() / "visible.txt", std::string("v"));
    WriteFile(source.Path() / ".skipped", std::string("s"));
    WriteFile(source.Path() / ".cache/inside.txt", std::string("inside"));
    WriteFile(source.Path() / ".cache/.secret", std::string("secret"));
    WriteFile(outside.Path() / "elsewhere.txt", std::string("e"));
    fs::create_directory_symlink(outside.Path(), source.Path() / "linked");

    auto task = std::make_shared<LzmaTask>(source.Path().string(), target.Path().string(), 0);
    std::vector<std::string> listed;
    for (const auto& entry : task->files)
        listed.push_back(fs::path(entry.path).lexically_relative(source.Path()).generic_string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{".cache/inside.txt", "visible.txt"}));

    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    ASSERT_EQ(Unpack(packed.package, output.Path().string()), "");
    EXPECT_EQ(ListTree(output.Path()),
              (std::vector<std::string>{".cache", ".cache/inside.txt", "visible.txt"}));
    EXPECT_EQ(ReadFile(output.Path() / ".cache/inside.txt"), ReadFile(source.Path() / ".cache/inside.txt"));
}

// A file that cannot be read fails the job with an error naming it; a listed file that shrank
// before it was read fails too. No package is left behind.
TEST(PackageJob, UnreadableFilesFailTheJobByName) {
    ScratchFolder source, target, output;
    const std::string gone = source / "gone.bin";
    const std::string shrunk = source / "shrunk.bin";
    WriteFile(gone, RandomBytes(100, 3));
    WriteFile(shrunk, RandomBytes(10000, 4));
    {
        auto task = std::make_shared<LzmaTask>(gone, target.Path().string(), 0);
        fs::remove(gone);
        LzmaThread job;
        job.Run(task, nullptr, nullptr);
        job.Join();
        EXPECT_EQ(job.Error(), gone + ": No such file or directory");
    }
    {
        auto task = std::make_shared<LzmaTask>(shrunk, target.Path().string(), 0);
        WriteFile(shrunk, RandomBytes(5000, 4));
        LzmaThread job;
        job.Run(task, nullptr, nullptr);
        job.Join();
        EXPECT_EQ(job.Error(), "file " + shrunk + " changed while it was packed");
    }
    EXPECT_TRUE(ListTree(target.Path()).empty());
    const std::string missing = source / "missing.brp";
    EXPECT_EQ(Unpack(missing, output.Path().string()), missing + ": No such file or directory");
    EXPECT_TRUE(ListTree(output.Path()).empty());
}

// Each bad header gives its own message naming the package; nothing is created.
TEST(PackageJob, BadHeadersAreRefusedByName) {
    ScratchFolder folder, output;
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> zeroSize = MakePackage("[]", {}, 0);
    const std::vector<uint8_t> good = MakePackage("[]", {});
    std::vector<uint8_t> otherFourCC = good;
    otherFourCC[0] = 'X';
    const Case cases[] = {
        {{}, "Brevanti Resource Package Length is 0 (%s)"},
        {{'B', 'R', 'E'}, "Brevanti Resource Package FourCC Error (%s)"},
        {otherFourCC, "Brevanti Resource Package FourCC Error (%s)"},
        {zeroSize, "Brevanti Resource Package Files Info Error (%s)"},
        {MakePackage("[]", {}, 1ull << 40), "Brevanti Resource Package Files Info Error (%s)"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 20), "Brevanti Resource Package Key Error (%s)"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = folder / ("case" + std::to_string(i++) + ".brp");
        WriteFile(path, c.bytes);
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(Unpack(path, output.Path().string()), expected);
        std::shared_ptr<LzmaData> holder;
        EXPECT_EQ(UnpackToMemory(path, holder), expected);
        EXPECT_FALSE(holder);
    }
    EXPECT_TRUE(ListTree(output.Path()).empty());
}

// Hand-made packages whose list or stream is wrong: each fails, creates nothing anywhere (no
// partial file, no temporary file, nothing outside the output folder).
TEST(PackageJob, UntrustedListsAndStreamsFailCleanly) {
    ScratchFolder folder, outside;
    const auto data = RandomBytes(10000, 9);
    const std::string ten = "{\"path\":\"ok.bin\",\"size\":10000}";
    struct Case {
        std::string list;
        std::vector<uint8_t> content;
        std::string expected;  // prefix of the error
    };
    const std::string escape = "../" + fs::path(outside.Path()).filename().string() + "/x";
    std::vector<Case> cases = {
        {"[{\"path\":\"" + escape + "\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        {"[{\"path\":\"../x\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        {"[{\"path\":\"" + (outside.Path() / "abs").string() + "\",\"size\":3}]",
         {1, 2, 3},
         "lzma file data format is incorrect"},
        {"[{\"path\":\"C:/x\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        {"[{\"path\":\"a\\\\b\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        {"[{\"path\":\"a//b\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        {"[{\"path\":\"a/./b\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        {"[{\"path\":\"\",\"size\":3}]", {1, 2, 3}, "lzma file data format is incorrect"},
        // A malformed entry fails the job rather than shifting the bytes of the entries after it.
        {"[{\"path\":\"a\",\"size\":\"3\"}," + ten + "]", {}, "lzma file data format is incorrect"},
        {"[{\"path\":\"a\",\"size\":-3}," + ten + "]", {}, "lzma file data format is incorrect"},
        {"[{\"path\":\"a\",\"size\":3.0}," + ten + "]", {}, "lzma file data format is incorrect"},
        {"{\"path\":\"a\"}", {}, "lzma filelist data format is incorrect"},
        {"[{\"path\":\"a\",", {}, "Invalid json file"},
        // The list promises more than the stream holds, or less.
        {"[" + ten + "]", std::vector<uint8_t>(data.begin(), data.begin() + 5000), "decompression failure"},
        {"[" + ten + "]", RandomBytes(10001, 9), "the package holds more data than its file list names"},
        // Sizes over the limits are refused before anything is written.
        {"[{\"path\":\"huge\",\"size\":18446744073709551615}]", {}, "package entry huge is too large"},
    };
    const fs::path out = folder.Path() / "out";
    int i = 0;
    for (const auto& c : cases) {
        std::vector<uint8_t> content = c.content;
        const std::string path = folder / ("case" + std::to_string(i++) + ".brp");
        WriteFile(path, MakePackage(c.list, content));
        const std::string error = Unpack(path, out.string());
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.list << " -> " << error;
        std::shared_ptr<LzmaData> holder;
        const std::string memoryError = UnpackToMemory(path, holder);
        EXPECT_EQ(memoryError.rfind(c.expected, 0), 0u) << c.list << " -> " << memoryError;
        EXPECT_FALSE(holder);
        EXPECT_TRUE(ListTree(out).empty()) << c.list;
        EXPECT_TRUE(ListTree(outside.Path()).empty()) << c.list;
        EXPECT_EQ(ListTree(folder.Path()).size(), static_cast<size_t>(i + (fs::exists(out) ? 1 : 0)));
    }
}

TEST(PackageJob, CutOrDamagedPayloadFails) {
    ScratchFolder source, target, output;
    WriteFile(source.Path() / "a.bin", RandomBytes(60000, 4));
    WriteFile(source.Path() / "b.bin", RandomBytes(60000, 5));
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    const auto bytes = ReadFile(packed.package);
    // Cut inside the data, inside the last bytes (the stream's index and checks), one byte short.
    for (size_t keep : {bytes.size() / 2, bytes.size() - 30, bytes.size() - 1}) {
        WriteFile(packed.package + ".cut",
                  std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
        const std::string error = Unpack(packed.package + ".cut", output.Path().string());
        EXPECT_TRUE(error == "decompression failure" || error.rfind("Decompression error: ", 0) == 0)
            << keep << ": " << error;
        EXPECT_TRUE(ListTree(output.Path()).empty()) << keep;
    }
    auto flipped = bytes;
    flipped[bytes.size() / 2] ^= 1;
    WriteFile(packed.package + ".bad", flipped);
    EXPECT_NE(Unpack(packed.package + ".bad", output.Path().string()), "");
    EXPECT_TRUE(ListTree(output.Path()).empty());
}

// The packer always writes CRC-64. A stream declared without a check (made here by the xz program)
// would pass a flipped byte into the unpacked file and into a model loaded in memory: such a
// package is refused, whole or damaged; streams with another check liblzma computes still unpack.
TEST(PackageJob, APackageWithoutIntegrityCheckIsRefused) {
    ScratchFolder folder, output;
    const auto data = RandomBytes(20000, 21);
    const std::string list = "[{\"path\":\"model.onnx\",\"size\":20000}]";
    std::vector<uint8_t> plain(list.begin(), list.end());
    plain.insert(plain.end(), data.begin(), data.end());
    for (const char* check : {"crc32", "sha256"}) {
        SCOPED_TRACE(check);
        const auto stream = XzProgramStream(plain, check);
        ASSERT_FALSE(stream.empty());
        const std::string path = folder / (std::string(check) + ".brp");
        WriteFile(path, WrapPackage(stream, list.size()));
        EXPECT_EQ(Unpack(path, output.Path().string()), "");
        EXPECT_EQ(ReadFile(output.Path() / "model.onnx"), data);
        fs::remove(output.Path() / "model.onnx");
    }
    const auto stream = XzProgramStream(plain, "none");
    ASSERT_FALSE(stream.empty());
    const auto package = WrapPackage(stream, list.size());
    // Random data is stored as it is: a flipped bit of the enciphered stream (a stream cipher) is a
    // flipped bit of the model.
    auto flipped = package;
    flipped[package.size() - 10000] ^= 0x10;
    for (const auto& [name, bytes] : {std::pair{"whole", package}, std::pair{"flipped", flipped}}) {
        SCOPED_TRACE(name);
        const std::string path = folder / (std::string(name) + ".brp");
        WriteFile(path, bytes);
        EXPECT_EQ(Unpack(path, output.Path().string()),
                  "Decompression error:  Input stream has no integrity check");
        EXPECT_TRUE(ListTree(output.Path()).empty());
        std::shared_ptr<LzmaData> holder;
        EXPECT_EQ(UnpackToMemory(path, holder), "Decompression error:  Input stream has no integrity check");
        EXPECT_FALSE(holder);
    }
}

// An unpack killed while it writes keeps the files it would replace but leaves its hidden
// temporary file; the next unpack of the package removes it.
TEST(PackageJob, TheNextUnpackRemovesWhatAKilledOneLeft) {
    ScratchFolder source, target, output;
    const auto model = RandomBytes(1 << 20, 22);
    WriteFile(source.Path() / "model.onnx", model);
    WriteFile(source.Path() / "sub/notes.txt", std::string("notes"));
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    const std::string inUse = "the model in use";
    WriteFile(output.Path() / "model.onnx", inUse);
    const auto hidden = [&]() {
        std::vector<std::string> names;
        for (const std::string& name : ListTree(output.Path()))
            if (fs::path(name).filename().string().front() == '.') names.push_back(name);
        return names;
    };
    SyscallStepper stepper([&] {
        auto task = std::make_shared<LzmaTask>(packed.package, "", 1);
        task->SetOutputDirectory(output.Path().string());
        LzmaThread job;
        const int threads = 2;
        job.Run(task, nullptr, &threads);
        job.Join();
    });
    // Killed as soon as a temporary file is there.
    const auto end = stepper.Run([&](const SyscallStepper::Stop&) {
        return hidden().empty() ? SyscallStepper::Action::Go : SyscallStepper::Action::Kill;
    });
    ASSERT_EQ(end, SyscallStepper::End::Killed) << stepper.Error();
    ASSERT_EQ(hidden().size(), 1u);
    EXPECT_EQ(ReadFile(output.Path() / "model.onnx"), std::vector<uint8_t>(inUse.begin(), inUse.end()));

    EXPECT_EQ(Unpack(packed.package, output.Path().string()), "");
    EXPECT_TRUE(hidden().empty()) << hidden().front();
    EXPECT_EQ(ReadFile(output.Path() / "model.onnx"), model);
    EXPECT_EQ(ListTree(output.Path()), (std::vector<std::string>{"model.onnx", "sub", "sub/notes.txt"}));
}

// A killed unpack's hidden temporary stays when the next package has no entry of that name, unless
// the unpack clears every part file of the packer's naming below its output folder first (one in a
// sub-folder too). Names of other forms and links of that form stay.
TEST(PackageJob, AnUnpackClearsThePartFilesAKilledUnpackOfAnotherPackageLeft) {
    ScratchFolder source, target, output, outside, folder;
    WriteFile(source.Path() / "z", RandomBytes(1 << 20, 23));
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    const auto parts = [&]() {
        std::vector<std::string> names;
        for (const std::string& name : ListTree(output.Path()))
            if (fs::path(name).extension() == ".part") names.push_back(name);
        return names;
    };
    SyscallStepper stepper([&] {
        auto task = std::make_shared<LzmaTask>(packed.package, "", 1);
        task->SetOutputDirectory(output.Path().string());
        LzmaThread job;
        const int threads = 2;
        job.Run(task, nullptr, &threads);
        job.Join();
    });
    const auto end = stepper.Run([&](const SyscallStepper::Stop&) {
        return parts().empty() ? SyscallStepper::Action::Go : SyscallStepper::Action::Kill;
    });
    ASSERT_EQ(end, SyscallStepper::End::Killed) << stepper.Error();
    ASSERT_EQ(parts().size(), 1u);
    EXPECT_EQ(parts()[0].substr(0, 3), ".z.");

    WriteFile(output.Path() / "sub/.y.bin.0123456789abcdef.part", std::string("an older one"));
    WriteFile(output.Path() / ".z.part", std::string("not of that form"));
    WriteFile(output.Path() / "z.0123456789abcdef.part", std::string("not hidden"));
    WriteFile(output.Path() / ".z.0123456789ABCDEF.part", std::string("not lower-case"));
    WriteFile(outside.Path() / "victim", std::string("elsewhere"));
    fs::create_symlink(outside.Path() / "victim", output.Path() / ".w.0123456789abcdef.part");
    const std::string other = folder / "other.brp";
    WriteFile(other, MakePackage("[{\"path\":\"new.bin\",\"size\":3}]", {1, 2, 3}));
    EXPECT_EQ(Unpack(other, output.Path().string()), "");
    std::vector<std::string> left;  // ListTree would name the link by where it leads
    for (const auto& entry : fs::recursive_directory_iterator(output.Path()))
        left.push_back(entry.path().lexically_relative(output.Path()).generic_string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".w.0123456789abcdef.part", ".z.0123456789ABCDEF.part",
                                              ".z.part", "new.bin", "sub", "z.0123456789abcdef.part"}));
    EXPECT_TRUE(fs::is_symlink(output.Path() / ".w.0123456789abcdef.part"));
    EXPECT_EQ(ReadFile(outside.Path() / "victim"),
              std::vector<uint8_t>({'e', 'l', 's', 'e', 'w', 'h', 'e', 'r', 'e'}));
}

// A link inside the output folder could carry an entry elsewhere: it is refused.
TEST(PackageJob, LinksInTheOutputFolderAreNotFollowed) {
    ScratchFolder folder, output, outside;
    fs::create_directory_symlink(outside.Path(), output.Path() / "sub");
    const std::string path = folder / "link.brp";
    WriteFile(path, MakePackage("[{\"path\":\"sub/x\",\"size\":3}]", {1, 2, 3}));
    EXPECT_EQ(Unpack(path, output.Path().string()),
              "package entry path \"sub/x\" would leave the output folder");
    EXPECT_TRUE(ListTree(outside.Path()).empty());

    // A link planted under a target file's name is replaced, not written through.
    fs::remove(output.Path() / "sub");
    fs::create_symlink(outside.Path() / "victim", output.Path() / "x");
    WriteFile(path, MakePackage("[{\"path\":\"x\",\"size\":3}]", {1, 2, 3}));
    EXPECT_EQ(Unpack(path, output.Path().string()), "");
    EXPECT_FALSE(fs::exists(outside.Path() / "victim"));
    EXPECT_FALSE(fs::is_symlink(output.Path() / "x"));
    EXPECT_EQ(ReadFile(output.Path() / "x"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PackageJob, MemoryFormKeepsOnlyTheLastNameInListOrder) {
    ScratchFolder folder;
    const std::string path = folder / "dup.brp";
    WriteFile(path,
              MakePackage("[{\"path\":\"a/same\",\"size\":2},{\"path\":\"b/same\",\"size\":1}]", {7, 8, 9}));
    std::shared_ptr<LzmaData> holder;
    ASSERT_EQ(UnpackToMemory(path, holder), "");
    ASSERT_EQ(holder->files.size(), 2u);
    EXPECT_EQ(holder->files[0]->name, "same");
    EXPECT_EQ(holder->files[0]->data, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(holder->files[1]->name, "same");
    EXPECT_EQ(holder->files[1]->data, (std::vector<uint8_t>{9}));
}

TEST(PackageJob, ZeroCoderThreadsFailAtSetUp) {
    ScratchFolder source, target, output;
    WriteFile(source.Path() / "a.txt", std::string("abc"));
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    EXPECT_EQ(Unpack(packed.package, output.Path().string(), 0),
              "Failed to initialize the decoder:  Invalid or unsupported options");
    EXPECT_TRUE(ListTree(output.Path()).empty());
}

TEST(PackageJob, RunDecompressToIgnoresAPackingTask) {
    ScratchFolder source;
    auto task = std::make_shared<LzmaTask>(source.Path().string(), source.Path().string(), 0);
    LzmaThread job;
    std::shared_ptr<LzmaData> holder;
    job.RunDecompressTo(task, nullptr, &holder, nullptr);
    job.Join();
    EXPECT_EQ(job.Error(), "");
    EXPECT_FALSE(holder);
}

// Cancel ends all three threads (Join returns) and leaves neither a package nor unpacked files.
TEST(PackageJob, CancelEndsEveryThreadAndLeavesNothing) {
    ScratchFolder source, target, output;
    WriteFile(source.Path() / "big.bin", RandomBytes(1 << 20, 8));
    {
        auto task = std::make_shared<LzmaTask>(source.Path().string(), target.Path().string(), 0);
        LzmaThread job;
        job.Run(task, nullptr, nullptr);
        job.Cancel();
        job.Join();
        EXPECT_TRUE(job.IsCanceled());
        EXPECT_TRUE(ListTree(target.Path()).empty());
    }
    const auto packed = Pack(source.Path().string(), target.Path().string());
    ASSERT_EQ(packed.error, "");
    {
        auto task = std::make_shared<LzmaTask>(packed.package, "", 1);
        task->SetOutputDirectory(output.Path().string());
        LzmaThread job;
        const int threads = 2;
        job.Run(task, nullptr, &threads);
        job.Cancel();
        job.Join();
        EXPECT_TRUE(ListTree(output.Path()).empty());
    }
    {
        // Canceled before it starts: the start does not wait for the list size.
        auto task = std::make_shared<LzmaTask>(packed.package, "", 1);
        task->SetOutputDirectory(output.Path().string());
        LzmaThread job;
        job.Cancel();
        job.Run(task, nullptr, nullptr);
        job.Join();
        EXPECT_EQ(job.FileinfoSize(), 0u);
        EXPECT_TRUE(ListTree(output.Path()).empty());
    }
    {
        // An owner that forgets to join: the destructor cancels and joins.
        auto task = std::make_shared<LzmaTask>(source.Path().string(), target.Path().string(), 0);
        auto job = std::make_unique<LzmaThread>();
        job->Run(task, nullptr, nullptr);
        job.reset();
    }
}

// A package written under one wrapping pair does not read under another.
TEST(PackageJob, AnotherWrappingPairCannotRead) {
    ScratchFolder source, target, output;
    WriteFile(source.Path() / "a.bin", RandomBytes(20000, 6));
    std::array<uint8_t, 16> key{}, iv{};
    key.fill(0x11);
    iv.fill(0x22);
    auto task = std::make_shared<LzmaTask>(source.Path().string(), target.Path().string(), 0);
    {
        LzmaThread job;
        job.SetWrapKey(PackageWrapKey(key, iv));
        job.Run(task, nullptr, nullptr);
        job.Join();
        ASSERT_EQ(job.Error(), "");
    }
    const std::string package = target / (task->packageName + ".brp");
    const std::string error = Unpack(package, output.Path().string());
    EXPECT_EQ(error.rfind("Decompression error: ", 0), 0u) << error;
    EXPECT_TRUE(ListTree(output.Path()).empty());

    auto unpack = std::make_shared<LzmaTask>(package, "", 1);
    unpack->SetOutputDirectory(output.Path().string());
    LzmaThread job;
    job.SetWrapKey(PackageWrapKey(key, iv));
    job.Run(unpack, nullptr, nullptr);
    job.Join();
    EXPECT_EQ(job.Error(), "");
    EXPECT_EQ(ReadFile(output.Path() / "a.bin"), RandomBytes(20000, 6));
}

// The wrapping pair comes from the settings store: a missing setting gets the fixed pair written,
// another pair written there makes earlier packages unreadable, a malformed one fails the job.
TEST(PackageJob, WrappingPairComesFromTheSettingsStore) {
    ScratchFolder source, target, output, data;
    WriteFile(source.Path() / "a.bin", RandomBytes(5000, 2));
    auto store = CJsonConfigurations::Create();
    store->Load(data / "config.json");
    auto task = std::make_shared<LzmaTask>(source.Path().string(), target.Path().string(), 0);
    {
        LzmaThread job(store);
        job.Run(task, nullptr, nullptr);
        job.Join();
        ASSERT_EQ(job.Error(), "");
    }
    std::array<uint8_t, 16> key{}, iv{};
    ASSERT_TRUE(PackageWrapKey::FromHex(store->GetString(PackageWrapKey::kKeySetting, ""), key));
    ASSERT_TRUE(PackageWrapKey::FromHex(store->GetString(PackageWrapKey::kIvSetting, ""), iv));
    const std::string package = target / (task->packageName + ".brp");
    EXPECT_EQ(Unpack(package, output.Path().string()), "");  // the default pair, without a store

    store->SetString(PackageWrapKey::kKeySetting, "000102030405060708090A0B0C0D0E0F");
    auto unpack = std::make_shared<LzmaTask>(package, "", 1);
    unpack->SetOutputDirectory((output.Path() / "again").string());
    {
        LzmaThread job(store);
        job.Run(unpack, nullptr, nullptr);
        job.Join();
        EXPECT_EQ(job.Error().rfind("Decompression error: ", 0), 0u) << job.Error();
    }
    store->SetString(PackageWrapKey::kKeySetting, "not hex");
    {
        LzmaThread job(store);
        job.Run(unpack, nullptr, nullptr);
        job.Join();
        EXPECT_NE(job.Error().find("32 hexadecimal digits"), std::string::npos) << job.Error();
        EXPECT_EQ(job.Error().find("not hex"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(output.Path() / "again/a.bin"));
}

// Entries that cannot all be unpacked (the same name twice, a name that is a file for one entry and
// a folder for another) are refused with the list, before anything is written, in either form.
TEST(PackageJob, ClashingEntriesAreRefusedWithTheList) {
    ScratchFolder folder, output;
    struct Case {
        std::string list;
        std::string clash;
    };
    const std::vector<Case> cases = {
        {"[{\"path\":\"x/y\",\"size\":1},{\"path\":\"x\",\"size\":1}]", "x"},
        {"[{\"path\":\"x\",\"size\":1},{\"path\":\"x/y\",\"size\":1}]", "x/y"},
        {"[{\"path\":\"a\",\"size\":1},{\"path\":\"a\",\"size\":1}]", "a"},
        {"[{\"path\":\"a/b/c\",\"size\":1},{\"path\":\"a/b\",\"size\":1}]", "a/b"},
        {"[{\"path\":\"ok\",\"size\":1},{\"path\":\"a/b\",\"size\":1},{\"path\":\"a/b/c/d\",\"size\":0}]",
         "a/b/c/d"},
    };
    for (const auto& c : cases) {
        const std::string path = folder / "clash.brp";
        WriteFile(path, MakePackage(c.list, {1, 2, 3}));
        const std::string expected = "package entry path \"" + c.clash + "\" clashes with an earlier entry";
        EXPECT_EQ(Unpack(path, output.Path().string()), expected) << c.list;
        EXPECT_TRUE(ListTree(output.Path()).empty()) << c.list;
        std::shared_ptr<LzmaData> holder;
        EXPECT_EQ(UnpackToMemory(path, holder), expected) << c.list;
        EXPECT_FALSE(holder);
    }
    // Names that only share a beginning do not clash.
    const std::string path = folder / "near.brp";
    WriteFile(path, MakePackage("[{\"path\":\"x\",\"size\":1},{\"path\":\"xy/z\",\"size\":1},"
                                "{\"path\":\"x.d/z\",\"size\":1}]",
                                {1, 2, 3}));
    EXPECT_EQ(Unpack(path, output.Path().string()), "");
    EXPECT_EQ(ListTree(output.Path()), (std::vector<std::string>{"x", "x.d", "x.d/z", "xy", "xy/z"}));
}

// A folder of the user's where a file of the package goes fails the job before any file takes
// its name: the files before it are not left behind, and the folder keeps its content.
TEST(PackageJob, AFolderWhereAFileGoesFailsBeforeAnythingIsWritten) {
    ScratchFolder folder, output;
    WriteFile(output.Path() / "x/keep", std::string("mine"));
    WriteFile(output.Path() / "b", std::string("old b"));
    const std::string path = folder / "folder.brp";
    WriteFile(path, MakePackage("[{\"path\":\"a\",\"size\":1},{\"path\":\"b\",\"size\":1},"
                                "{\"path\":\"new/c\",\"size\":1},{\"path\":\"x\",\"size\":1}]",
                                {1, 2, 3, 4}));
    EXPECT_EQ(Unpack(path, output.Path().string()), "package entry \"x\" would replace a folder");
    EXPECT_EQ(ListTree(output.Path()), (std::vector<std::string>{"b", "x", "x/keep"}));
    const auto old = ReadFile(output.Path() / "b");
    EXPECT_EQ(std::string(old.begin(), old.end()), "old b");
}

// Folders a failed job made on the way (the output folder included) are removed again; folders
// that were there before stay.
TEST(PackageJob, AFailedJobRemovesTheFoldersItMade) {
    ScratchFolder folder;
    fs::create_directories(folder.Path() / "out/existing");
    const fs::path output = folder.Path() / "out/new/deeper";
    const std::string path = folder / "short.brp";
    // The stream ends inside the second file, whose folders were made for it.
    WriteFile(path, MakePackage("[{\"path\":\"first/one\",\"size\":3},{\"path\":\"sub/deep/f\",\"size\":10},"
                                "{\"path\":\"existing/g\",\"size\":1}]",
                                {1, 2, 3, 4, 5}));
    EXPECT_EQ(Unpack(path, output.string()), "decompression failure");
    EXPECT_EQ(ListTree(folder.Path()), (std::vector<std::string>{"out", "out/existing", "short.brp"}));

    // The same into an existing output folder: only the folders under it that the job made go.
    const fs::path existing = folder.Path() / "out";
    EXPECT_EQ(Unpack(path, existing.string()), "decompression failure");
    EXPECT_EQ(ListTree(existing), (std::vector<std::string>{"existing"}));
}

// The caller's output folder may itself be a link (or lie under one): it is resolved once and
// used; links inside it are still refused.
TEST(PackageJob, AnOutputFolderThatIsALinkIsUsed) {
    ScratchFolder folder, real;
    fs::create_directory_symlink(real.Path(), folder.Path() / "data");
    const std::string path = folder / "pkg.brp";
    WriteFile(path, MakePackage("[{\"path\":\"a\",\"size\":2},{\"path\":\"s/b\",\"size\":1}]", {1, 2, 3}));

    EXPECT_EQ(Unpack(path, (folder.Path() / "data").string()), "");
    EXPECT_EQ(ListTree(real.Path()), (std::vector<std::string>{"a", "s", "s/b"}));
    EXPECT_EQ(ReadFile(real.Path() / "a"), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "data"));

    EXPECT_EQ(Unpack(path, (folder.Path() / "data/new/place").string()), "");
    EXPECT_EQ(ReadFile(real.Path() / "new/place/s/b"), (std::vector<uint8_t>{3}));

    // A link to a folder that does not exist yet: the folder is made where the link points.
    fs::create_directory_symlink(real.Path() / "later/here", folder.Path() / "pending");
    EXPECT_EQ(Unpack(path, (folder.Path() / "pending").string()), "");
    EXPECT_EQ(ReadFile(real.Path() / "later/here/s/b"), (std::vector<uint8_t>{3}));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "pending"));

    ScratchFolder outside;
    fs::create_directory_symlink(outside.Path(), real.Path() / "inner");
    WriteFile(path, MakePackage("[{\"path\":\"inner/x\",\"size\":1}]", {1}));
    EXPECT_EQ(Unpack(path, (folder.Path() / "data").string()),
              "package entry path \"inner/x\" would leave the output folder");
    EXPECT_TRUE(ListTree(outside.Path()).empty());
}
