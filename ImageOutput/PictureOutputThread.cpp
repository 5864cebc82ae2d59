#include "ImageOutput/PictureOutputThread.h"

#include <pthread.h>

#include <exception>

#include "ImageOutput/ExifMetaData.h"
#include "ImageOutput/JpegOutput.h"
#include "ImageOutput/OutputDpi.h"
#include "ImageOutput/PngOutput.h"
#include "utils/DirectroyOperations.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"
#include "utils/StringHelper.h"

namespace {

constexpr int kGoOn = -1;
// A file name on this system may not exceed 255 bytes.
constexpr size_t kMaxNameBytes = 255;
// Numbered names tried before giving up; only a folder crowded beyond reason reaches it.
constexpr long long kMaxNumbered = 100000;

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Where an export file goes: the export folder (absolute, cleaned), the file's cleaned stem and its
// extension. Number 0 is the plain name; a taken name gets "_1", "_2", ... after the whole composed
// name, so a name ending in digits keeps them ("IMG_001" -> "IMG_001_1"): counting on from those
// digits, as the general rule does, would give the name of another source's export ("IMG_002").
struct ExportTarget {
    std::string folder;
    std::string stem;
    std::string extension;
    long long number = 0;

    std::string Name() const {
        return number == 0 ? stem + extension : stem + "_" + std::to_string(number) + extension;
    }
    std::string Path() const { return JoinPath(folder, Name(), "/"); }
};

// Plans the file `fileName` in `exportFolder`, with the folder and name checks of
// FileOperations::GetCreatableFilePath (same result codes). The name must be one file name: a
// composed path whose folder is not the export folder is refused, whatever made the name.
int PlanExportPath(const std::string& exportFolder, const std::string& fileName, ExportTarget& target) {
    using namespace FileOperations;
    if (exportFolder.empty() || fileName.empty() || exportFolder.find('\0') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        return kCreatableBadInput;
    std::string folder;
    try {
        folder = WithoutTrailingSlash(diropt::AbsolutePath(exportFolder));
    } catch (const std::exception& e) {
        LOG_WARN("PictureOutputThread: no absolute form of %s: %s", exportFolder.c_str(), e.what());
        return kCreatableBadInput;
    }
    if (!diropt::IsDirectory(folder)) return kCreatableBadInput;
    if (fileName.find_first_of("/\\") != std::string::npos) {
        LOG_WARN("PictureOutputThread: the file name %s would leave the export folder %s", fileName.c_str(),
                 folder.c_str());
        return kCreatableBadInput;
    }
    if (!IsWritable(folder)) return kCreatableNotWritable;
    std::string name = fileName;
    if (!SanitizeFileName(name)) return kCreatableEmptyName;
    int limit = 0;
    if (!FitFileName(folder, name, target.stem, limit, &target.extension)) return kCreatableNoRoom;
    target.folder = folder;
    target.number = 0;
    const std::string composed = diropt::AbsolutePath(target.Path());
    if (WithoutTrailingSlash(GetDirectory(composed)) != folder || GetFileName(composed) != target.Name()) {
        LOG_WARN("PictureOutputThread: %s is not a file of the export folder %s", composed.c_str(),
                 folder.c_str());
        return kCreatableBadInput;
    }
    return kCreatableOk;
}

// Moves `target` to the first number whose name is free. False when none is left.
bool FindFreeName(ExportTarget& target) {
    while (FileOperations::Exists(target.Path())) {
        if (++target.number > kMaxNumbered) return false;
    }
    return target.Name().size() <= kMaxNameBytes;
}

}  // namespace

PictureOutputThread::PictureOutputThread() : mProcessCallback([](const double&) {}) {}

PictureOutputThread::~PictureOutputThread() {
    stop();
}

void PictureOutputThread::setProcessCallback(ProcessCallback callback) {
    mProcessCallback = callback ? std::move(callback) : ProcessCallback([](const double&) {});
}

void PictureOutputThread::setOutputPath(const std::string& path) {
    mOutputPath = path;
    if (!mOutputPath.empty() && mOutputPath.back() != '/' && mOutputPath.back() != '\\') mOutputPath += "/";
}

bool PictureOutputThread::start() {
    stop();
    mStop = false;
    mFinished = false;
    mStopRequested = false;
    mDone = 0;
    mThread = std::thread([this] { run(); });
    // Thread names are cut to 15 bytes by the system.
    pthread_setname_np(mThread.native_handle(), std::string("PictureOutputThread").substr(0, 15).c_str());
    return true;
}

void PictureOutputThread::stop() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The PNG writer's stop flag first: whoever sees mStop also sees it.
        mStopRequested = true;
        mStop = true;
        mNotEmpty.notify_all();
        mNotFull.notify_all();
    }
    if (mThread.joinable()) mThread.join();
    std::deque<std::shared_ptr<Data>> released;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        released.swap(mQueue);
        mIdle = true;
    }
}

bool PictureOutputThread::pushData(std::shared_ptr<Data> data) {
    std::unique_lock<std::mutex> lock(mMutex);
    mNotFull.wait(lock, [this] { return mQueue.size() < mCapacity || mStop || mFinished; });
    if (mStop || mFinished) return false;
    mQueue.push_back(std::move(data));
    mNotEmpty.notify_all();
    return true;
}

bool PictureOutputThread::isIdle() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mIdle;
}

void PictureOutputThread::getProgress(int64_t& done, int64_t& total) {
    done = mDone;
    total = mTotal;
}

void PictureOutputThread::report(double progress) {
    mProcessCallback(progress);
}

void PictureOutputThread::finish(int code) {
    // Refuse further records before announcing the end, so an exporter that reacts to the
    // callback can never have a record accepted that nobody will write.
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished = true;
        mIdle = true;
        // An exporter waiting in pushData must learn that nobody takes its record.
        mNotFull.notify_all();
    }
    if (mFinishCallback) mFinishCallback(static_cast<PictureOutputError>(code));
}

void PictureOutputThread::run() {
    for (;;) {
        if (mStop) return;
        std::shared_ptr<Data> data;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mIdle = true;
            mNotEmpty.wait(lock, [this] { return mStop || !mQueue.empty(); });
            if (mStop) return;
            mIdle = false;
            data = mQueue.front();
            mQueue.pop_front();
            mNotFull.notify_all();
        }
        int code = kGoOn;
        try {
            code = process(*data);
        } catch (const std::exception& e) {
            // A throwing callback or library must not take the process down with this thread.
            LOG_WARN("PictureOutputThread::run() exception:%s", e.what());
            code = mStop ? UserInterrupted : SaveFailed;
        } catch (...) {
            LOG_WARN("PictureOutputThread::run() unknown exception");
            code = mStop ? UserInterrupted : SaveFailed;
        }
        data.reset();  // the pixel buffer goes as soon as the picture is written
        if (code != kGoOn) {
            finish(code);
            return;
        }
    }
}

int PictureOutputThread::process(Data& data) {
    if (data.errorInfo != 0) {
        LOG_WARN("PictureOutputThread::run() data->errorInfo=%d.", data.errorInfo);
        return data.errorInfo;
    }

    std::string folder = mOutputPath;
    if (!data.folderName.empty()) {
        if (!data.groupFolder) data.groupFolder = std::make_shared<std::string>();
        if (data.groupFolder->empty()) {
            std::string name = data.folderName;
            if (FileOperations::GetCreatableDirName(mOutputPath, name) != FileOperations::kCreatableOk) {
                LOG_WARN("PictureOutputThread::run() FileOperations::GetCreatableDirName folder  fail:%s",
                         (mOutputPath + data.folderName).c_str());
                return PathNotCreatable;
            }
            const std::string dir = JoinPath(mOutputPath, name, "/");
            std::string error;
            try {
                diropt::CreateDirectories(dir);
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Something other than a folder may already stand at the path.
            if (!diropt::IsDirectory(dir)) {
                LOG_WARN("ExportPictures::run3() LocalResourceFolderPtr CreateDirectories fail:%s",
                         dir.c_str());
                if (!error.empty()) LOG_WARN("CreateDirectories: %s", error.c_str());
                return SourceNotFound;
            }
            *data.groupFolder = dir + "/";
        }
        folder = *data.groupFolder;
    }

    const std::string& source = data.sourcePath;
    const std::string sourceBase = FileOperations::GetBaseName(source);
    data.nameInfo.setNameOriginal(sourceBase);
    std::string name = data.nameInfo.GenerateExportName(mNameTypes);
    // Never a hidden ".jpeg": a composed name that is empty, or nothing once cleaned (only dots
    // or blanks), falls back to the source's name.
    std::string cleaned = name;
    if (name.empty() || !FileOperations::SanitizeFileName(cleaned))
        name = sourceBase.empty() ? std::string("image") : sourceBase;
    if (mFormat != 0 && mFormat != 1) {
        LOG_WARN("PictureOutputThread::run() not support.");
        return SourceNotFound;
    }
    ExportTarget target;
    if (PlanExportPath(folder, name + (mFormat == 0 ? ".jpeg" : ".png"), target) !=
            FileOperations::kCreatableOk ||
        !FindFreeName(target)) {
        LOG_WARN("PictureOutputThread::run() FileOperations::GetCreatableFilePath  fail:%s",
                 (folder + name).c_str());
        return PathNotCreatable;
    }
    if (data.announceOnly) {
        if (mExportInfoCallback)
            mExportInfoCallback(data.cell, target.Path(), PairF(data.width, data.height));
        return kGoOn;
    }

    // The file is created exclusively, so two exports (or anything else writing into the folder)
    // never overwrite each other: a name taken since it was found free gets the next number.
    JpegOutput jpeg;
    PngOutput png;
    ImageOutput& output = mFormat == 0 ? static_cast<ImageOutput&>(jpeg) : static_cast<ImageOutput&>(png);
    bool opened = false;
    for (;;) {
        bool taken = false;
        opened = output.openNew(target.Path(), &taken);
        if (opened || !taken) break;
        ++target.number;
        if (!FindFreeName(target)) {
            LOG_WARN("PictureOutputThread::run() FileOperations::GetCreatableFilePath  fail:%s",
                     target.Path().c_str());
            return PathNotCreatable;
        }
    }
    const std::string path = target.Path();
    if (mExportInfoCallback) {
        try {
            mExportInfoCallback(data.cell, path, PairF(data.width, data.height));
        } catch (...) {
            output.close();
            FileOperations::Remove(path);
            throw;
        }
    }

    const double total = mTotal > 0 ? static_cast<double>(mTotal) : 1.0;
    int error = 0;
    try {
        report((static_cast<double>(mDone) + 0.5) / total);

        if (!opened) {
            LOG_WARN("PictureOutputThread::run() %s open fail. dst=%s,src=%s",
                     mFormat == 0 ? "JpegOutput" : "PngOutput", path.c_str(), source.c_str());
            error = SaveFailed;
        } else if (mFormat == 0) {
            JpegOutput& writer = jpeg;
            writer.setQuality(mQuality);
            writer.AVPixelFormatToJpegPixelFormat(data.pixelFormat);
            const bool written = writer.cvColorCon(data.pixels.get(), data.width, data.height, data.hasAlpha);
            const bool closed = writer.close();
            if (written && closed) {
                ExifMetaData exif(source);
                exif.prepareForExport(mKeepPrompt, data.width, data.height);
                OutputDpi::ApplyJpegRules(mDpi, source, exif);
                ExifMetaData::writeExifMetaData(path, exif);
            } else {
                LOG_WARN("PictureOutputThread::run() JpegOutput write fail. dst=%s,src=%s", path.c_str(),
                         source.c_str());
                error = SaveFailed;
            }
        } else {
            PngOutput& writer = png;
            const double done = static_cast<double>(mDone);
            writer.setProcessCallback(
                [this, done, total](double p) { report((done + 0.5 + 0.5 * p) / total); });
            writer.setIsStopCallback([this] { return mStopRequested.load(); });
            ExifMetaData exif(source);
            exif.prepareForExport(mKeepPrompt, data.width, data.height);
            OutputDpi::ApplyPngRules(mDpi, source, exif, writer);
            writer.setCompressLevel(mCompressLevel);
            writer.AVPixelFormatToPngPixelFormat(data.pixelFormat);
            writer.setBitDepth(mBitDepth);
            // The block travels in the file's eXIf chunk, written with the pixels: the finished
            // file is never rewritten.
            writer.setExif(exif.encodeBlock());
            const bool written = writer.cvColorCon(data.pixels.get(), data.width, data.height, data.hasAlpha);
            const bool closed = writer.close();
            if (!written || !closed) {
                LOG_WARN("PictureOutputThread::run() PngOutput write fail. dst=%s,src=%s", path.c_str(),
                         source.c_str());
                error = SaveFailed;
            }
        }
    } catch (...) {
        // A throwing callback: the file this picture created goes with it.
        output.close();
        if (opened) FileOperations::Remove(path);
        throw;
    }
    if (error != 0) {
        // A failed picture leaves no partial file that could pass for a finished one (and a file
        // this picture did not create is never touched).
        if (opened && FileOperations::Exists(path) && !FileOperations::Remove(path)) {
            LOG_WARN("PictureOutputThread::run() remove file fail:%s.", path.c_str());
        }
        return mStop ? UserInterrupted : error;
    }

    if (++mDone == mTotal) {
        if (mFinishCallback) mFinishCallback(NoError);
    }
    return kGoOn;
}
