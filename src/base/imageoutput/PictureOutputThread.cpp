#include "src/base/imageoutput/PictureOutputThread.h"

#include <pthread.h>

#include <exception>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/ExportFile.h"
#include "src/base/imageoutput/ExportSubFolder.h"
#include "src/base/imageoutput/ExportTarget.h"
#include "src/base/imageoutput/ExtraFormatOutput.h"
#include "src/base/imageoutput/PictureFileWriter.h"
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

    ExportTarget target;
    if (const int refused = planFile(data, target); refused != kGoOn) return refused;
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

    const int error = writeFile(data, target);
    if (error == UserInterrupted) return UserInterrupted;
    if (error != NoError) {
        // Nothing of this picture stays (the writer removed its temporary file) and no final name
        // was given.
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
        mNameShortenedCallback(data.cell, data.sourcePath, target.RequestedName(), target.Path());

    countDone();
    return kGoOn;
}

int PictureOutputThread::planFile(Data& data, ExportTarget& target) {
    std::string folder = mOutputPath;
    if (!data.folderName.empty()) {
        if (!data.groupFolder) data.groupFolder = std::make_shared<std::string>();
        // The group's first picture makes the sub-folder; the others of the group share it.
        if (data.groupFolder->empty() &&
            !ExportSubFolder::Make(mOutputPath, data.folderName, *data.groupFolder)) {
            reportFailure(data, PathNotCreatable);
            return PathNotCreatable;
        }
        folder = *data.groupFolder;
    }

    data.nameInfo.setNameOriginal(FileOperations::GetBaseName(data.sourcePath));
    const std::string name = data.nameInfo.GenerateFileName(mNameTypes);
    if (mFormat != 0 && mFormat != 1 && !ExtraFormatOutput::Handles(mFormat)) {
        LOG_WARN("PictureOutputThread::run() not support.");
        return SourceNotFound;
    }
    if (target.Plan(folder, name + ExtraFormatOutput::Extension(mFormat), &mWritableFolders) !=
            FileOperations::kCreatableOk ||
        !target.FindFree()) {
        LOG_WARN("PictureOutputThread::run() FileOperations::GetCreatableFilePath  fail:%s",
                 (folder + name).c_str());
        reportFailure(data, PathNotCreatable);
        return PathNotCreatable;
    }
    return kGoOn;
}

int PictureOutputThread::writeFile(const Data& data, ExportTarget& target) {
    // The picture is written under a temporary name and takes its final name, exclusively, only
    // once it is complete on the disk: a final name never holds a partial file, and a name taken
    // meanwhile (another export into the same folder) gives the next number.
    const double total = mTotal > 0 ? static_cast<double>(mTotal) : 1.0;
    const double done = static_cast<double>(mDone);
    report((done + 0.5) / total);
    PictureFileWriter::Picture picture;
    picture.pixels = data.Pixels();
    picture.wide = data.wide.empty() ? nullptr : data.wide.data();
    picture.width = data.width;
    picture.height = data.height;
    picture.hasAlpha = data.hasAlpha;
    picture.pixelFormat = data.pixelFormat;
    PictureFileWriter::Hooks hooks;
    hooks.pngProgress = [this, done, total](double p) { report((done + 0.5 + 0.5 * p) / total); };
    hooks.abandoned = [this] { return mStopRequested.load(); };
    hooks.complete = mBeforeNamingHook;
    hooks.stopped = [this] { return mStopRequested.load(); };
    return PictureFileWriter(fileSettings()).Write(picture, data.sourcePath, target, hooks);
}

PictureFileWriter::Settings PictureOutputThread::fileSettings() const {
    PictureFileWriter::Settings settings;
    settings.format = mFormat;
    settings.quality = mQuality;
    settings.compressLevel = mCompressLevel;
    settings.bitDepth = mBitDepth;
    settings.dpi = mDpi;
    settings.keepPrompt = mKeepPrompt;
    settings.carried = mCarried;
    return settings;
}

void PictureOutputThread::countDone() {
    if (++mDone == mTotal && mFinishCallback) mFinishCallback(mFailedWrites > 0 ? PicturesSkipped : NoError);
}

void PictureOutputThread::reportFailure(const Data& data, int code) {
    if (mStop || !mPictureFailedCallback) return;
    mPictureFailedCallback(data.cell, data.sourcePath, static_cast<PictureOutputError>(code));
}
