// The file side of UpdateProcess: local version files, unpacking, the executable check and the
// copy into the target folder.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <QCryptographicHash>
#include <QThread>

#include "src/platform/signature/FileSignature.h"
#include "src/base/update/UpdateDownloader.h"
#include "src/base/update/UpdateProcess.h"
#include "src/base/update/VersionInfoList.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileException.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StagedFile.h"
#include "src/foundation/utils/StringHelper.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"

namespace {

constexpr int kUnpackAttempts = 5;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Waits until the process ends; returns at once when it cannot be watched (-1, gone already).
void WaitForProcess(int32_t processId) {
    if (processId <= 0) return;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
    if (fd < 0) return;
    pollfd watch{fd, POLLIN, 0};
    while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

// Whether `path` is the folder `base` or lies below it, links resolved.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsInside(const std::string& path, const std::string& base) {
    std::error_code ec;
    const std::string resolved = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) return false;
    const std::string root = std::filesystem::weakly_canonical(base, ec).string();
    if (ec || root.empty()) return false;
    if (resolved == root) return true;
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return resolved.compare(0, prefix.size(), prefix) == 0;
}

// Copies the regular file `source` over `target`, replacing it only when the bytes copied have the
// MD5 digest `md5` (any letter case): what is checked is what is installed.
void CopyVerified(const std::string& source, const std::string& target, const std::string& md5) {
    const char* const origin = "UpdateProcess::CopyFiles";
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    };
    const Descriptor input{::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    const int in = input.fd;
    if (in < 0) throw FileOperations::FileException(source, errno, BV_ORIGIN(origin));
    struct stat info {};
    if (::fstat(in, &info) != 0) throw FileOperations::FileException(source, errno, BV_ORIGIN(origin));
    if (!S_ISREG(info.st_mode)) throw FileOperations::FileException(source, EINVAL, BV_ORIGIN(origin));
    StagedFile staged(target, info.st_mode & 07777);
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::vector<char> buffer(1 << 18);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileOperations::FileException(source, errno, BV_ORIGIN(origin));
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.data(), n));
        staged.Write(buffer.data(), static_cast<size_t>(n));
    }
    const QByteArray digest = hash.result().toHex();
    if (digest.compare(QByteArray::fromStdString(md5), Qt::CaseInsensitive) != 0)
        throw BvException(FormatString("%s does not match its digest %s (it has %s)", source.c_str(),
                                       md5.c_str(), digest.constData()),
                          BV_ORIGIN(origin));
    staged.Commit();
}

}  // namespace

void UpdateProcess::LoadLocalVersions(const std::string& folder, const std::vector<std::string>& modules) {
    mTargetFolder = folder;
    mNoValidLocalVersion = false;
    mLocalVersions.clear();
    for (const std::string& module : modules) LoadLocalVersionFile(folder + "/" + module + ".json");
}

void UpdateProcess::LoadLocalVersion(const std::string& folder, const std::string& name) {
    mTargetFolder = folder;
    mNoValidLocalVersion = false;
    mLocalVersions.clear();
    if (mUpdateAllModules) return;
    if (!LoadLocalVersionFile(folder + "/" + name + ".json")) {
        LOG_DEBUG("Can't find curversion file on disk %s", folder.c_str());
        mNoValidLocalVersion = true;
        mErrorCodes.push_back(7);
        mErrors.emplace_back("Invalid local version file");
        emit sig_update_finished(true);
    }
}

bool UpdateProcess::LoadLocalVersionFile(const std::string& path) {
    if (mUpdateAllModules) return true;
    emit sig_update_info(0, QStringLiteral("Begin load local version file in: %1").arg(Q(path)));
    VersionInfoList list;
    const bool loaded = list.LoadFile(path);
    if (loaded) {
        for (const auto& entry : list.mVersions) mLocalVersions.insert(entry);
    }
    emit sig_update_info(loaded ? 0 : 2,
                         QStringLiteral("End load local version file: %1")
                             .arg(loaded ? QStringLiteral("success") : QStringLiteral("failed")));
    return loaded;
}

void UpdateProcess::ModifyVersionFile(const UpdateList& list) {
    std::vector<std::pair<std::string, std::shared_ptr<LzmaTask>>> tasks;
    for (const auto& [name, version] : list) {
        if (mCanceled) return;
        const std::string path = mDownloadFolder + "/" + name + ".brp";
        // A folder under the package's name is no package either.
        if (!IsSafeModuleName(name) || !FileOperations::Exists(path) || diropt::IsDirectory(path)) {
            const std::string text = FormatString("file:\"%s\" does't exist!", path.c_str());
            mErrorCodes.push_back(5);
            mErrors.push_back(text);
            throw BvException(text, BV_ORIGIN("UpdateProcess::ModifyVersionFile"));
        }
        auto task = std::make_shared<LzmaTask>(path, "", 1);
        task->SetOutputDirectory(mDecompressFolder);
        mTotalPackageBytes += static_cast<int64_t>(FileOperations::Size(path));
        tasks.emplace_back(path, std::move(task));
    }
    QMetaObject::invokeMethod(
        this, [this]() { emit sig_decompress_started(); }, Qt::QueuedConnection);
    for (const auto& [path, task] : tasks) {
        if (mCanceled) return;
        LOG_INFO("Decompress file %s", path.c_str());
        const std::string error = UnpackPackage(path, task);
        if (!error.empty()) {
            LOG_DEBUG("Decompress file failed %s", path.c_str());
            mErrorCodes.push_back(5);
            mErrors.push_back(FormatString("Decompress file:\"%s\" Error! %s", path.c_str(), error.c_str()));
            throw BvException(error, BV_ORIGIN("UpdateProcess::ModifyVersionFile"));
        }
        if (!mCanceled) LOG_INFO("Decompress file success");
    }
}

std::string UpdateProcess::UnpackPackage(const std::string& path, const std::shared_ptr<LzmaTask>& task) {
    const int threads = std::max(1, QThread::idealThreadCount() - 2);
    std::string error;
    for (int attempt = 1; attempt <= kUnpackAttempts; ++attempt) {
        if (mCanceled) return std::string();
        // A failed attempt's bytes are read again by the next one.
        const uint64_t readBefore = mPackageBytesRead.load();
        auto helper = std::make_unique<LzmaThread>(mPackageSettings);
        bool start = true;
        {
            std::lock_guard lock(sPackageHelperMutex);
            // Cancel sets the flag before it takes the lock: either it sees this helper or the
            // flag is seen here.
            if (mCanceled)
                start = false;
            else
                sPackageHelper = helper.get();
        }
        if (!start) return std::string();
        helper->Run(task, &mPackageBytesRead, &threads);
        helper->Join();
        {
            std::lock_guard lock(sPackageHelperMutex);
            sPackageHelper = nullptr;
        }
        if (helper->IsCanceled()) {
            // Stopped by this process's Cancel: no error. Stopped by another process's Cancel (the
            // helper is one for the application): this package is not unpacked.
            return mCanceled ? std::string() : std::string("the unpacking was stopped");
        }
        error = helper->Error();
        if (error.empty()) return error;
        LOG_WARN("Decompress attempt %d of %s failed: %s", attempt, path.c_str(), error.c_str());
        if (attempt < kUnpackAttempts) mPackageBytesRead = readBefore;
    }
    return error;
}

void UpdateProcess::Cancel() {
    mCanceled = true;
    std::lock_guard lock(sPackageHelperMutex);
    if (sPackageHelper) sPackageHelper->Cancel();
}

void UpdateProcess::CheckNewExcutableFiles() {
    std::string failedName;
    try {
        diropt::TraverseDirectory(
            mDecompressFolder, nullptr,
            [this, &failedName](const std::string& file) {
                if (mCanceled) return true;
                // Case does not matter to the systems these files are made for; hidden ones are
                // files all the same.
                const std::string extension = ToLower(FileOperations::GetExtension(file));
                if (extension != "dll" && extension != "exe") return true;
                if (!VerifyFileSignature(Utf8ToWide(diropt::AbsolutePath(file)))) {
                    failedName = FileOperations::GetFileName(file);
                    throw BvException(file, BV_ORIGIN("UpdateProcess::CheckNewExcutableFiles"));
                }
                return true;
            },
            true, true);
    } catch (const std::exception&) {
        const std::string text = FormatString("Check executable file error: %s", failedName.c_str());
        mErrorCodes.push_back(5);
        mErrors.push_back(text);
        throw BvException(text, BV_ORIGIN("UpdateProcess::CheckNewExcutableFiles"));
    }
}

bool UpdateProcess::CopyFiles(int32_t processId) {
    WaitForProcess(processId);
    emit sig_update_info(0, QStringLiteral("Copy file start..."));
    try {
        const std::string source = diropt::AbsolutePath(mDecompressFolder);
        const std::string target = diropt::AbsolutePath(mTargetFolder);
        // Nothing replaces the program's own files while it runs: neither a target in the
        // program's folder nor one holding it (an entry "bin/x" would land beside the program).
        const std::string program = diropt::CurrentPath();
        if (IsInside(target, program))
            throw BvException(FormatString("%s is inside the program folder", target.c_str()),
                              BV_ORIGIN("UpdateProcess::CopyFiles"));
        if (IsInside(program, target))
            throw BvException(FormatString("%s holds the program folder", target.c_str()),
                              BV_ORIGIN("UpdateProcess::CopyFiles"));
        std::vector<std::string> files;
        std::vector<std::string> versionFiles;
        std::map<std::string, std::string> digests;  // source file -> expected MD5
        if (mInstallOnly) {
            // Exactly the listed files: whatever else lies in the source folder stays there.
            for (const auto& entry : *mInstallOnly) {
                if (!UpdateDownloader::IsSafeFileName(entry.first, source, nullptr))
                    throw BvException(FormatString("Invalid file name %s", entry.first.c_str()),
                                      BV_ORIGIN("UpdateProcess::CopyFiles"));
                files.push_back(source + "/" + entry.first);
                digests[files.back()] = entry.second;
            }
        } else {
            diropt::TraverseDirectory(
                source, nullptr,
                [&](const std::string& file) {
                    // Only regular files are installed; hidden entries are left-overs of unfinished
                    // writes, which the packer never packs.
                    std::error_code ec;
                    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
                        return true;
                    const std::string relative = diropt::RelativePath(file, source, true);
                    // A download's unfinished bytes and side records are no installed files.
                    if (mSkipDownloadLeftovers &&
                        (EndsWith(relative, ".tmp") || EndsWith(relative, ".brp.json")))
                        return true;
                    const bool versionFile = relative.find('/') == std::string::npos &&
                                             ToLower(FileOperations::GetExtension(relative)) == "json";
                    (versionFile ? versionFiles : files).push_back(file);
                    return true;
                },
                true, false);
        }
        // The version files say the update is installed: they go last, once everything else is.
        files.insert(files.end(), versionFiles.begin(), versionFiles.end());
        const qlonglong count = static_cast<qlonglong>(files.size());
        qlonglong copied = 0;
        for (const std::string& file : files) {
            if (mCanceled) continue;
            const std::string relative = diropt::RelativePath(file, source, true);
            const std::string destination = target + "/" + relative;
            diropt::CreateDirectories(diropt::ParentPath(destination));
            emit sig_update_info(
                0, QStringLiteral("Copying file %1, %2 of %3").arg(Q(relative)).arg(copied + 1).arg(count));
            // A copy killed half-way left its hidden temporary beside the target; the next copy of
            // the same file clears it (one install at a time writes these targets).
            StagedFile::RemoveStaleTemporaries(destination);
            const auto digest = digests.find(file);
            if (digest != digests.end())
                CopyVerified(file, destination, digest->second);
            else
                FileOperations::Copy(file, destination);
            ++copied;
            QMetaObject::invokeMethod(
                this, [this, copied, count]() { emit sig_file_copy_progress(copied, count); },
                Qt::QueuedConnection);
        }
    } catch (const BvException& e) {
        mErrors.push_back(FormatString("Copy files to failed :%s", e.what()));
        return false;
    } catch (const std::exception& e) {
        LOG_ERROR("copying the update failed: %s", e.what());
        mErrors.push_back("Copy files to failed!");
        return false;
    }
    emit sig_update_info(0, QStringLiteral("Copy file finished"));
    return true;
}
