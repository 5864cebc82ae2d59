// Unpacking downloaded packages into the decompress folder, the executable check and the copy
// into the target folder, with packages made by our packer.

#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/base/update/UpdateTestSupport.h"
#include "src/base/update/UpdateProcess.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"

using namespace updatetest;

namespace {

// Exercises the on-disk half of an update, with no server involved. ModifyVersionFile unpacks the
// listed packages from the download folder into the decompress folder, CheckNewExcutableFiles
// rejects executables found there, and CopyFiles brings the rest to the target. Failures are read
// back from mErrors and mErrorCodes, which the tests inspect next to the exception or return
// value. Calls that block run on a worker thread while the test thread keeps the Qt event loop
// turning. The tests of the copy step fill the decompress folder by hand, so they don't depend on
// the unpacking.
constexpr int kWaitMs = 20000;

// Each test gets its own temporary folder and its own process, so errors, counters and the cancel
// flag don't carry over from one test to the next.
class UpdateInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        process.SetDownloadFolder(root + "/download");
        process.mTargetFolder = root + "/target";
    }
    // A package "<name>.brp" in the download folder holding `files` (relative path -> text).
    void Package(const std::string& name, const std::map<std::string, std::string>& files) {
        // Every package name has its own source folder. Calling this twice with one name in a test
        // would mix the files of both calls in that folder.
        const std::string source = root + "/sources/" + name;
        for (const auto& [path, text] : files) WriteText(source + "/" + path, text);
        // MakePackage returns an error text, empty on success. A failed ASSERT leaves just this
        // helper, and the test body goes on.
        ASSERT_EQ(MakePackage(source, root + "/download/" + name + ".brp"), "");
    }
    // "large.brp" in the download folder: 64 MiB made of one random block, packed once per program.
    // Packed fast, but writing it out takes long enough to be stopped half-way.
    void LargePackage() {
        // Static, so it outlives the per-test folder: the first test that needs the package builds
        // it and later ones copy the finished file.
        static QTemporaryDir cache;
        const std::string cached = cache.path().toStdString() + "/large.brp";
        if (!fs::exists(cached)) {
            // The fixed seed gives the same bytes in every run. Random bytes don't compress within
            // the block, but 1024 repeats of 64 KiB do, which adds up to 64 MiB of output from a
            // small package.
            std::mt19937 generator(7);
            std::string block(64u << 10, '\0');
            for (char& c : block) c = static_cast<char>(generator());
            std::string noise;
            noise.reserve(64u << 20);
            for (int i = 0; i < 1024; ++i) noise += block;
            WriteText(cache.path().toStdString() + "/source/noise.bin", noise);
            ASSERT_EQ(MakePackage(cache.path().toStdString() + "/source", cached), "");
        }
        // copy_file doesn't create parent folders, and this helper may run before Package has made
        // the download folder.
        fs::create_directories(root + "/download");
        fs::copy_file(cached, root + "/download/large.brp");
    }
    // Reads mDecompressFolder at the time of the call, so a path built before that field changes
    // points to the old place.
    std::string Decompressed(const std::string& path) const { return process.mDecompressFolder + "/" + path; }

    // Declared before the process, so it is destroyed after it and the folder still exists while
    // the process shuts down.
    QTemporaryDir dir;
    std::string root;
    UpdateProcess process;
};

TEST_F(UpdateInstallTest, PackagesUnpackIntoTheDecompressFolder) {
    Package("A", {{"a.txt", "alpha"}, {"sub/deep/b.bin", "beta"}});
    Package("B", {{"c.txt", "gamma"}});
    QSignalSpy started(&process, &UpdateProcess::sig_decompress_started);
    process.ModifyVersionFile({{"A", "v"}, {"B", "w"}});
    EXPECT_EQ(ReadText(Decompressed("a.txt")), "alpha");
    EXPECT_EQ(ReadText(Decompressed("sub/deep/b.bin")), "beta");
    EXPECT_EQ(ReadText(Decompressed("c.txt")), "gamma");
    EXPECT_TRUE(process.mErrors.empty());
    // The total counts the compressed package files, not the unpacked text. After a full run the
    // bytes read must equal it exactly, so no package is counted twice or left out.
    EXPECT_EQ(process.mTotalPackageBytes, static_cast<int64_t>(fs::file_size(root + "/download/A.brp") +
                                                               fs::file_size(root + "/download/B.brp")));
    EXPECT_EQ(process.mPackageBytesRead.load(), static_cast<uint64_t>(process.mTotalPackageBytes));
    // wait() counts just the signals that arrive while it runs. It succeeds here because the
    // signal is delivered through the event loop, after ModifyVersionFile has returned.
    EXPECT_TRUE(started.wait(kWaitMs));
    EXPECT_EQ(started.count(), 1);
}

TEST_F(UpdateInstallTest, AMissingPackageStopsBeforeAnyUnpacking) {
    Package("A", {{"a.txt", "alpha"}});
    Package("B", {{"b.txt", "beta"}});
    QSignalSpy started(&process, &UpdateProcess::sig_decompress_started);
    // A and B are present and come before C, yet neither is unpacked: all packages are looked up
    // before the first is opened, so a missing one can't leave a half-filled folder.
    EXPECT_THROW(process.ModifyVersionFile({{"A", ""}, {"B", ""}, {"C", ""}}), BvException);
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{5});
    ASSERT_EQ(process.mErrors.size(), 1u);
    EXPECT_EQ(process.mErrors[0], "file:\"" + root + "/download/C.brp\" does't exist!");
    EXPECT_FALSE(fs::exists(process.mDecompressFolder));
    // Delivers whatever is still queued. Without this the count would be zero even if the signal
    // had been sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 0);
}

TEST_F(UpdateInstallTest, ACorruptPackageFailsAfterFiveAttemptsAndStopsTheRest) {
    Package("A", {{"a.txt", "alpha"}});
    Package("B", {{"b.txt", "beta"}});
    Package("C", {{"c.txt", "gamma"}});
    // B loses its second half.
    const std::string b = root + "/download/B.brp";
    // The file still exists, so it passes the lookup and fails during the unpacking itself.
    fs::resize_file(b, fs::file_size(b) / 2);
    LogCapture log;
    EXPECT_THROW(process.ModifyVersionFile({{"A", ""}, {"B", ""}, {"C", ""}}), BvException);
    // Five warnings are logged for the retries, but a single error and a single code are recorded
    // for the package as a whole.
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Decompress attempt"), 5);
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{5});
    ASSERT_EQ(process.mErrors.size(), 1u);
    // rfind with position 0 compares just the start of the text, because the reason after the
    // prefix may vary.
    EXPECT_EQ(process.mErrors[0].rfind("Decompress file:\"" + b + "\" Error! ", 0), 0u) << process.mErrors[0];
    // Packages are handled in list order: A was finished before the failure and stays, B leaves no
    // partial file, and C is not reached.
    EXPECT_EQ(ReadText(Decompressed("a.txt")), "alpha");
    EXPECT_FALSE(fs::exists(Decompressed("b.txt")));
    EXPECT_FALSE(fs::exists(Decompressed("c.txt")));
}

TEST_F(UpdateInstallTest, CancelStopsALargePackageAndSkipsTheRest) {
    LargePackage();
    Package("small", {{"s.txt", "small"}});
    std::atomic<bool> ended{false};
    // ModifyVersionFile blocks until it is done, so it needs its own thread for Cancel to reach it
    // midway. An exception that left the thread function would end the whole program, hence the
    // catch.
    std::thread worker([&]() {
        try {
            process.ModifyVersionFile({{"large", ""}, {"small", ""}});
        } catch (...) {
        }
        ended = true;
    });
    // Bytes read above zero mean the unpacking is under way. Checking `ended` as well keeps the
    // test from sitting out the full time when the worker stops early.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return process.mPackageBytesRead.load() > 0 || ended; }, kWaitMs));
    process.Cancel();
    // The result is stored and asserted after the join, because leaving the test with a joinable
    // std::thread terminates the program.
    const bool stopped = QTest::qWaitFor([&]() { return ended.load(); }, kWaitMs);
    worker.join();
    ASSERT_TRUE(stopped);
    // The half-written output is gone, and a cancel by the user's own process is not recorded as
    // an error.
    EXPECT_FALSE(fs::exists(Decompressed("noise.bin")));
    EXPECT_FALSE(fs::exists(Decompressed("s.txt")));
    EXPECT_TRUE(process.mErrors.empty());

    // While the flag stays set nothing is unpacked.
    process.ModifyVersionFile({{"small", ""}});
    EXPECT_FALSE(fs::exists(Decompressed("s.txt")));
}

TEST_F(UpdateInstallTest, AnUnpackStoppedByAnotherProcessFailsItsPackage) {
    LargePackage();
    std::atomic<bool> ended{false};
    // Set before `ended`, so once the test sees `ended` this value is final.
    std::atomic<bool> threw{false};
    std::thread worker([&]() {
        try {
            process.ModifyVersionFile({{"large", ""}});
        } catch (const BvException&) {
            threw = true;
        }
        ended = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&]() { return process.mPackageBytesRead.load() > 0 || ended; }, kWaitMs));
    // The unpacking job is one for the application: another process's Cancel stops it too, and
    // this process must not take the missing files for an unpacked package.
    UpdateProcess other;
    other.Cancel();
    const bool stopped = QTest::qWaitFor([&]() { return ended.load(); }, kWaitMs);
    worker.join();
    ASSERT_TRUE(stopped);
    // Unlike a cancel on the process itself, which ends without an error, this one must throw and
    // record code 5, since this process was not asked to stop.
    EXPECT_TRUE(threw.load());
    EXPECT_EQ(process.mErrorCodes, std::vector<int32_t>{5});
    ASSERT_EQ(process.mErrors.size(), 1u);
    EXPECT_EQ(process.mErrors[0].rfind("Decompress file:\"" + root + "/download/large.brp\" Error! ", 0), 0u);
    EXPECT_FALSE(fs::exists(Decompressed("noise.bin")));
}

TEST_F(UpdateInstallTest, AnEmptyListStillAnnouncesTheUnpacking) {
    QSignalSpy started(&process, &UpdateProcess::sig_decompress_started);
    process.ModifyVersionFile({});
    EXPECT_TRUE(started.wait(kWaitMs));
    // With nothing unpacked the check has to pass without throwing.
    process.CheckNewExcutableFiles();
    EXPECT_TRUE(process.mErrors.empty());
}

TEST_F(UpdateInstallTest, ExecutablesFailTheCheckWhateverTheirCaseOrVisibility) {
    // Covers upper and mixed case, a name hidden by its leading dot, and files one and two folders
    // deep.
    for (const char* file : {"tool.exe", "TOOL.EXE", "sub/.x.dll", "deep/er/Lib.Dll"}) {
        SCOPED_TRACE(file);
        // A new process for each case keeps both error lists at exactly one entry.
        UpdateProcess check;
        // The hash turns a relative path with slashes into a single folder name, separate for each
        // case.
        check.mDecompressFolder = root + "/check-" + std::to_string(std::hash<std::string>()(file));
        WriteText(check.mDecompressFolder + "/model.onnx", "model");
        WriteText(check.mDecompressFolder + "/" + file, "MZ");
        EXPECT_THROW(check.CheckNewExcutableFiles(), BvException);
        EXPECT_EQ(check.mErrorCodes, std::vector<int32_t>{5});
        // The message carries the bare file name with its case kept: "deep/er/Lib.Dll" is reported
        // as "Lib.Dll".
        EXPECT_EQ(check.mErrors, std::vector<std::string>{"Check executable file error: " +
                                                          fs::path(file).filename().string()});
    }
}

TEST_F(UpdateInstallTest, APackageOfModelFilesPassesTheCheck) {
    // In "readme.exe.txt" the last extension is .txt, so the .exe in the middle must not trip the
    // check.
    Package("models", {{"sr/x2.onnx", "model"}, {"sr/config.json", "{}"}, {"readme.exe.txt", "text"}});
    process.ModifyVersionFile({{"models", ""}});
    process.CheckNewExcutableFiles();
    EXPECT_TRUE(process.mErrors.empty());
}

// Points the process at a decompress folder that the tests fill directly. The base SetUp has to
// run first, because it sets `root`.
class CopyFilesTest : public UpdateInstallTest {
protected:
    void SetUp() override {
        UpdateInstallTest::SetUp();
        process.mDecompressFolder = root + "/decompress";
    }
};

TEST_F(CopyFilesTest, ANestedTreeArrivesWithItsVersionFile) {
    WriteText(Decompressed("A.json"), "version");
    WriteText(Decompressed("a.txt"), "alpha");
    WriteText(Decompressed("sub/deep/b.bin"), "beta");
    WriteText(Decompressed("sub/inner.json"), "data");
    WriteText(process.mTargetFolder + "/a.txt", "old");
    QSignalSpy progress(&process, &UpdateProcess::sig_file_copy_progress);
    QSignalSpy info(&process, &UpdateProcess::sig_update_info);
    // With -1 there is no process to wait for, so the copy starts at once.
    ASSERT_TRUE(process.CopyFiles(-1));
    for (const char* file : {"A.json", "a.txt", "sub/deep/b.bin", "sub/inner.json"})
        EXPECT_EQ(ReadText(process.mTargetFolder + "/" + file), ReadText(Decompressed(file))) << file;
    ASSERT_TRUE(QTest::qWaitFor([&]() { return progress.count() == 4; }, kWaitMs));
    EXPECT_EQ(progress.last().at(0).toLongLong(), 4);
    EXPECT_EQ(progress.last().at(1).toLongLong(), 4);
    // The version file is the last one copied.
    ASSERT_GE(info.count(), 2);
    // By plain name order "A.json" would come before "a.txt", so being 4 of 4 shows it is held
    // back on purpose. "sub/inner.json" is an ordinary file despite its extension.
    EXPECT_EQ(info.at(info.count() - 2).at(1).toString(), "Copying file A.json, 4 of 4");
    EXPECT_EQ(info.last().at(1).toString(), "Copy file finished");
}

TEST_F(CopyFilesTest, EmptyOrCanceledCopiesNothingAndSucceeds) {
    QSignalSpy progress(&process, &UpdateProcess::sig_file_copy_progress);
    QSignalSpy info(&process, &UpdateProcess::sig_update_info);
    EXPECT_TRUE(process.CopyFiles(-1));
    // The two messages are counted without running the event loop, so they have already been
    // delivered when CopyFiles returns.
    EXPECT_EQ(info.count(), 2);

    WriteText(Decompressed("a.txt"), "alpha");
    process.mCanceled = true;
    // A canceled copy returns true as well, so true doesn't prove that files arrived.
    EXPECT_TRUE(process.CopyFiles(-1));
    EXPECT_FALSE(fs::exists(process.mTargetFolder + "/a.txt"));
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.count(), 0);
    EXPECT_TRUE(process.mErrors.empty());
}

TEST_F(CopyFilesTest, AFileThatCannotBePlacedKeepsTheVersionFileBack) {
    WriteText(Decompressed("A.json"), "new version");
    WriteText(Decompressed("a.txt"), "alpha");
    WriteText(Decompressed("z.txt"), "zeta");
    WriteText(process.mTargetFolder + "/A.json", "old version");
    // A folder stands where a file must go.
    fs::create_directories(process.mTargetFolder + "/a.txt/held");
    // The old version file must survive a failed copy. Otherwise the next run would find equal
    // versions and skip the repair. The fate of z.txt is left open here.
    EXPECT_FALSE(process.CopyFiles(-1));
    ASSERT_EQ(process.mErrors.size(), 1u);
    EXPECT_EQ(process.mErrors[0].rfind("Copy files to failed :", 0), 0u) << process.mErrors[0];
    EXPECT_EQ(ReadText(process.mTargetFolder + "/A.json"), "old version");
}

TEST_F(CopyFilesTest, TheProgramFolderIsNoTarget) {
    WriteText(Decompressed("a.txt"), "alpha");
    process.mTargetFolder = diropt::CurrentPath() + "/update-target";
    EXPECT_FALSE(process.CopyFiles(-1));
    ASSERT_EQ(process.mErrors.size(), 1u);
    EXPECT_EQ(process.mErrors[0].rfind("Copy files to failed :", 0), 0u);
    // The refusal comes before the target folder is created.
    EXPECT_FALSE(fs::exists(process.mTargetFolder));
}

// A target above the program's folder would let an entry such as "<program folder>/x" land
// beside the running program.
TEST_F(CopyFilesTest, AFolderHoldingTheProgramFolderIsNoTarget) {
    const fs::path program = fs::path(diropt::CurrentPath());
    // The random part keeps the name from matching a real file in the program folder, which the
    // cleanup below would delete.
    const fs::path landing = program / ("planted-" + std::to_string(std::random_device()()) + ".txt");
    for (const fs::path& target : {program.parent_path(), program.parent_path().parent_path()}) {
        SCOPED_TRACE(target.string());
        // One process serves both rounds, so the error of the first must go before the second
        // expects exactly one.
        process.mErrors.clear();
        process.mTargetFolder = target.string();
        fs::remove_all(process.mDecompressFolder);
        // For a program in /opt/x/bin, target /opt/x gives the entry "bin/planted-1.txt" and
        // target /opt gives "x/bin/planted-1.txt". Both would land in the program folder.
        WriteText(Decompressed(fs::relative(landing, target).string()), "planted");
        EXPECT_FALSE(process.CopyFiles(-1));
        // Noted before the cleanup, so a planted file is removed even when the test fails.
        const bool landed = fs::exists(landing);
        std::error_code ec;
        fs::remove(landing, ec);
        EXPECT_FALSE(landed);
        ASSERT_EQ(process.mErrors.size(), 1u);
        EXPECT_NE(process.mErrors[0].find("holds the program folder"), std::string::npos)
            << process.mErrors[0];
    }
}

// The bulk model download's copy: only the listed files, each only with the digest it is listed
// with (any letter case); a file whose bytes differ never replaces its target.
TEST_F(CopyFilesTest, AnInstallListCopiesOnlyItsFilesEachWithItsDigest) {
    // toHex gives lower case, which is why the first list converts its digest to upper case to
    // test the comparison.
    const auto md5 = [](const std::string& text) {
        return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    };
    WriteText(Decompressed("a.brp"), "alpha");
    WriteText(Decompressed("b.brp"), "tampered");
    WriteText(Decompressed("stray.brp"), "stray");
    WriteText(process.mTargetFolder + "/b.brp", "beta in use");
    process.mInstallOnly = std::map<std::string, std::string>{
        {"a.brp", QString::fromStdString(md5("alpha")).toUpper().toStdString()}};
    // Files missing from the list are passed over without making the copy fail.
    ASSERT_TRUE(process.CopyFiles(-1));
    EXPECT_EQ(ReadText(process.mTargetFolder + "/a.brp"), "alpha");
    EXPECT_FALSE(fs::exists(process.mTargetFolder + "/stray.brp"));

    // The folder holds "tampered" under this name, so its digest can't equal that of "beta".
    process.mInstallOnly = std::map<std::string, std::string>{{"b.brp", md5("beta")}};
    EXPECT_FALSE(process.CopyFiles(-1));
    ASSERT_EQ(process.mErrors.size(), 1u);
    EXPECT_NE(process.mErrors[0].find("does not match its digest"), std::string::npos) << process.mErrors[0];
    EXPECT_EQ(ReadText(process.mTargetFolder + "/b.brp"), "beta in use");
    // No dot-named entry, such as a remnant of the refused copy, may stay in the target.
    for (const auto& entry : fs::directory_iterator(process.mTargetFolder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(CopyFilesTest, WaitsForTheGivenProcessToEnd) {
    WriteText(Decompressed("a.txt"), "alpha");
    QProcess sleeper;
    // Sleeps for 60 seconds, longer than the 20 second limit of the waits, so the copy can't pass
    // by the sleeper ending on its own.
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto pid = static_cast<int32_t>(sleeper.processId());
    std::atomic<bool> done{false};
    std::thread copier([&]() {
        process.CopyFiles(pid);
        done = true;
    });
    // Nothing ends the process but the test: a copy that did not wait would be done by now.
    QTest::qWait(200);
    EXPECT_FALSE(done.load());
    EXPECT_FALSE(fs::exists(process.mTargetFolder + "/a.txt"));
    sleeper.kill();
    // Also reaps the child. Until then a killed process keeps its pid as a zombie.
    ASSERT_TRUE(sleeper.waitForFinished(kWaitMs));
    const bool finished = QTest::qWaitFor([&]() { return done.load(); }, kWaitMs);
    copier.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(ReadText(process.mTargetFolder + "/a.txt"), "alpha");
}

}  // namespace
