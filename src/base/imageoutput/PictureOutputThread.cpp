#include "src/base/imageoutput/PictureOutputThread.h"

#include <pthread.h>

#include <exception>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/ExportFile.h"
#include "src/base/imageoutput/ExportTarget.h"
#include "src/base/imageoutput/ExtraFormatOutput.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/OutputDpi.h"
#include "src/base/imageoutput/PinnedSource.h"
#include "src/base/imageoutput/PngOutput.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

constexpr int kGoOn = -1;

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
    mCleanedFolders.clear();
    mFailedWrites = 0;
    mWritableFolders.clear();
    mThread = std::thread([this] { run(); });
    // Thread names are cut to 15 bytes by the system.
    pthread_setname_np(mThread.native_handle(), std::string("PictureOutputThread").substr(0, 15).c_str());
    return true;
}

void PictureOutputThread::requestStop() {
    std::lock_guard<std::mutex> lock(mMutex);
    // The PNG writer's stop flag first: whoever sees mStop also sees it.
    mStopRequested = true;
    mStop = true;
    mNotEmpty.notify_all();
    mNotFull.notify_all();
}

void PictureOutputThread::stop() {
    requestStop();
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
    if (data.skipped) {
        // The exporter has reported this picture already; it counts as done.
        countDone();
        return kGoOn;
    }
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
                reportFailure(data, PathNotCreatable);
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
                reportFailure(data, PathNotCreatable);
                return PathNotCreatable;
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
    if (mFormat != 0 && mFormat != 1 && !ExtraFormatOutput::Handles(mFormat)) {
        LOG_WARN("PictureOutputThread::run() not support.");
        return SourceNotFound;
    }
    ExportTarget target;
    if (target.Plan(folder, name + ExtraFormatOutput::Extension(mFormat), &mWritableFolders) !=
            FileOperations::kCreatableOk ||
        !target.FindFree()) {
        LOG_WARN("PictureOutputThread::run() FileOperations::GetCreatableFilePath  fail:%s",
                 (folder + name).c_str());
        reportFailure(data, PathNotCreatable);
        return PathNotCreatable;
    }
    if (data.announceOnly) {
        if (mExportInfoCallback)
            mExportInfoCallback(data.cell, target.Path(), PairF(data.width, data.height));
        return kGoOn;
    }
    // Temporaries that an export which died left in this folder go before the first picture of the
    // run lands in it.
    if (mCleanedFolders.insert(target.Folder()).second) ExportFile::RemoveStale(target.Folder());

    const std::string announced = target.Path();
    if (mExportInfoCallback) mExportInfoCallback(data.cell, announced, PairF(data.width, data.height));

    // The picture is written under a temporary name and takes its final name, exclusively, only
    // once it is complete on the disk: a final name never holds a partial file, and a name taken
    // meanwhile (another export into the same folder) gives the next number.
    const double total = mTotal > 0 ? static_cast<double>(mTotal) : 1.0;
    ExportFile file;
    JpegOutput jpeg;
    PngOutput png;
    ImageOutput& output = mFormat == 0 ? static_cast<ImageOutput&>(jpeg) : static_cast<ImageOutput&>(png);
    int error = 0;
    report((static_cast<double>(mDone) + 0.5) / total);
    // The source is held open while its metadata is read: a source deleted since the picture was
    // made gives no file without its EXIF and density; it is skipped and named instead.
    PinnedSource pinned(source);
    const std::string& metadataPath = pinned.Path();
    if (!pinned.IsOpen()) {
        LOG_WARN("PictureOutputThread::run() the source %s is gone; its picture is not written", source.c_str());
        error = SourceNotFound;
    } else if (ExtraFormatOutput::Handles(mFormat)) {
        ExifMetaData exif(metadataPath);
        exif.prepareForExport(mKeepPrompt, data.width, data.height, mCarried);
        ExtraFormatOutput::Picture picture;
        picture.pixels = data.Pixels();
        picture.wide = data.wide.empty() ? nullptr : data.wide.data();
        picture.width = data.width;
        picture.height = data.height;
        picture.hasAlpha = data.hasAlpha;
        if (!file.Create(target.Folder()) ||
            !ExtraFormatOutput::Write(mFormat, file.DuplicateDescriptor(), picture, mQuality, mBitDepth, mDpi,
                                      metadataPath, exif)) {
            LOG_WARN("PictureOutputThread::run() the %s write failed. dst=%s,src=%s",
                     ExtraFormatOutput::Extension(mFormat), announced.c_str(), source.c_str());
            error = SaveFailed;
        }
    } else if (!file.Create(target.Folder()) || !output.openDescriptor(file.DuplicateDescriptor())) {
        LOG_WARN("PictureOutputThread::run() %s open fail. dst=%s,src=%s",
                 mFormat == 0 ? "JpegOutput" : "PngOutput", announced.c_str(), source.c_str());
        error = SaveFailed;
    } else if (mFormat == 0) {
        ExifMetaData exif(metadataPath);
        exif.prepareForExport(mKeepPrompt, data.width, data.height, mCarried);
        OutputDpi::ApplyJpegRules(mDpi, metadataPath, exif);
        jpeg.setQuality(mQuality);
        jpeg.AVPixelFormatToJpegPixelFormat(data.pixelFormat);
        // The block is written with the pixels: the finished file is never rewritten.
        jpeg.setExif(exif.encodeBlock());
        // Kept EXIF or not: the profile, read with the block, describes the pixels' colours.
        jpeg.setIccProfile(exif.iccProfile());
        const bool written = jpeg.cvColorCon(data.Pixels(), data.width, data.height, data.hasAlpha);
        const bool closed = jpeg.close();
        if (!written || !closed) {
            LOG_WARN("PictureOutputThread::run() JpegOutput write fail. dst=%s,src=%s", announced.c_str(),
                     source.c_str());
            error = SaveFailed;
        }
    } else {
        const double done = static_cast<double>(mDone);
        png.setProcessCallback([this, done, total](double p) { report((done + 0.5 + 0.5 * p) / total); });
        png.setIsStopCallback([this] { return mStopRequested.load(); });
        ExifMetaData exif(metadataPath);
        exif.prepareForExport(mKeepPrompt, data.width, data.height, mCarried);
        OutputDpi::ApplyPngRules(mDpi, metadataPath, exif, png);
        png.setCompressLevel(mCompressLevel);
        png.AVPixelFormatToPngPixelFormat(data.pixelFormat);
        png.setBitDepth(mBitDepth);
        // The block travels in the file's eXIf chunk, written with the pixels.
        png.setExif(exif.encodeBlock());
        png.setIccProfile(exif.iccProfile());
        const bool written =
            mBitDepth == 16 && !data.wide.empty()
                ? png.cvColorConWide(data.wide.data(), data.width, data.height, data.hasAlpha)
                : png.cvColorCon(data.Pixels(), data.width, data.height, data.hasAlpha);
        const bool closed = png.close();
        if (!written || !closed) {
            LOG_WARN("PictureOutputThread::run() PngOutput write fail. dst=%s,src=%s", announced.c_str(),
                     source.c_str());
            error = SaveFailed;
        }
    }
    if (error == 0 && mBeforeNamingHook) mBeforeNamingHook(target.Path());
    // A stop asked for while the file was written: the complete file does not take its name.
    if (error == 0 && mStopRequested) {
        file.Discard();
        return UserInterrupted;
    }
    if (error == 0 && !file.Commit(target)) {
        LOG_WARN("PictureOutputThread::run() could not give %s its name: %s", announced.c_str(),
                 file.Error().c_str());
        error = SaveFailed;
    }
    if (error != 0) {
        // Nothing of this picture stays: its temporary file goes, no final name was given.
        file.Discard();
        if (mStop) return UserInterrupted;
        // The picture is named and the run goes on: on a full disk a later, smaller picture may still
        // fit, and every picture that does not is named with its reason.
        reportFailure(data, error);
        ++mFailedWrites;
        countDone();
        return kGoOn;
    }
    // Announced again when the name was taken meanwhile and the picture got the next number.
    if (target.Path() != announced && mExportInfoCallback)
        mExportInfoCallback(data.cell, target.Path(), PairF(data.width, data.height));
    // Told once the file has its name, so the name given is the one on the disk.
    if (target.Shortened() && mNameShortenedCallback)
        mNameShortenedCallback(data.cell, source, target.RequestedName(), target.Path());

    countDone();
    return kGoOn;
}

void PictureOutputThread::countDone() {
    if (++mDone == mTotal && mFinishCallback) mFinishCallback(mFailedWrites > 0 ? PicturesSkipped : NoError);
}

void PictureOutputThread::reportFailure(const Data& data, int code) {
    if (mStop || !mPictureFailedCallback) return;
    mPictureFailedCallback(data.cell, data.sourcePath, static_cast<PictureOutputError>(code));
}
