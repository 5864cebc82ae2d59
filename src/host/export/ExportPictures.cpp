/*
 * Runs a batch export of pictures: checks the settings, gathers the sources that can be exported,
 * has one of two roads make them on a worker thread, and reports progress, failures and the end
 * through callbacks. start() clears the earlier run and picks the road; runRoad() collects the
 * pictures and drives the road through Plan, Make and Finish. Output names, group models and final
 * files are prepared here for the road. A stop runs on its own thread: it raises the shared flags,
 * ends the writer and the player, then joins the worker. Failures and shortened names are shared
 * between threads under one mutex.
 */
#include "src/host/export/ExportPictures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/base/imageoutput/ExifMetaData.h"
#include "src/host/export/ExportGroupRoad.h"
#include "src/host/export/ExportRenderingRoad.h"
#include "src/host/export/ExportSource.h"
#include "src/base/imageoutput/ExportNameInfo.h"
#include "src/base/imageoutput/ExportSubFolder.h"
#include "src/base/imageoutput/ExtraFormatOutput.h"
#include "src/base/imageoutput/PictureFileWriter.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/ai/yolo/v7_face/YoloDetector_v7_face.h"
#include "src/ai/yolo/v8_oiv7/YoloDetector_v8_oiv7.h"
#include "src/inference/modelmanager/ModelInfo.h"
#include "src/pipeline/player/ExportGroup.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/OpenCVCodecs.h"
#include "src/foundation/utils/SecureThread.h"
#include "src/foundation/utils/StringHelper.h"

extern char** environ;

namespace {

// Whether a PNG or JPEG file stores one grey channel. The still-image decoders hand every picture
// on as colour and count its channels after that, so a grey source is recognised by its header.
bool StoredAsGrey(const std::string& path) {
    // The first 64 KiB are enough for the header fields looked at here. A file that can't be
    // opened counts as not grey, so the caller keeps the channel count of the stream.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<unsigned char> head(64 * 1024);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG begins with 8 signature bytes, then 4 of length and 4 of type for IHDR, then width and
    // height at 16 and 20. Bit depth is byte 24 and colour type byte 25, hence the 26 bytes
    // needed. Type 0 is plain grey; grey with alpha is type 4 and gives false.
    if (head.size() >= 26 && std::memcmp(head.data(), kPng, 8) == 0) return head[25] == 0;
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return false;
    // The walk over the JPEG segments begins behind the two-byte start marker FF D8.
    size_t at = 2;
    while (at + 9 < head.size()) {
        if (head[at] != 0xFF) return false;
        const unsigned char marker = head[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker, so the step
        // onward is 2 + length. A segment at 2 with length bytes 00 10 is 16 long, and the next
        // marker stands at 2 + 2 + 16 = 20.
        const size_t length = (static_cast<size_t>(head[at + 2]) << 8) | head[at + 3];
        // C0 to CF are the frame headers, save for three codes in that range with other uses: C4
        // holds Huffman tables, C8 is reserved and CC holds arithmetic coding conditions. Taking
        // one of them for a frame would read a wrong byte as the channel count.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Inside a frame header come marker (2), length (2), precision (1), height (2) and width
        // (2), so the component count is at offset 9. The loop condition keeps that byte within
        // what was read.
        if (frame) return head[at + 9] == 1;
        at += 2 + length;
    }
    // No frame header in the part that was read: the picture is treated as colour.
    return false;
}

}  // namespace

// Writes a picture for debugging, and only when the environment holds the exact entry
// PX_DMP_TEST=1. Missing pixels or an empty size are passed over, and a failed write is logged
// without disturbing the export that called it.
void dumpImage(const uint8_t* pixels, int width, int height, const std::string& path, bool fourChannels) {
    bool wanted = false;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strcmp(*entry, "PX_DMP_TEST=1") == 0) wanted = true;
    }
    if (!wanted || !pixels || width <= 0 || height <= 0) return;
    try {
        // The Mat wraps the caller's memory without copying and takes the rows as tightly packed.
        // The const_cast is needed by the Mat constructor; the conversion goes to a second Mat, so
        // the caller's pixels stay as they are. It also swaps red and blue, since OpenCV writes
        // BGR.
        cv::Mat wrapped(height, width, fourChannels ? CV_8UC4 : CV_8UC3, const_cast<uint8_t*>(pixels));
        cv::Mat converted;
        cv::cvtColor(wrapped, converted, fourChannels ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
        OpenCVCodecs::Write(path, converted);
    } catch (const std::exception& e) {
        LOG_WARN("dumpImage %s: %s", path.c_str(), e.what());
    }
}

// The callbacks start as functions that do nothing, so they can be called without a check. The
// download callback starts by answering false: until a real one is set, a group that needs a model
// ends in prepareGroupModels with ModelFileError.
ExportPictures::ExportPictures()
    : mFinishCallback([](const PictureOutputError&) {}),
      mModelDownloadCallback([](std::vector<ModelKey>) { return false; }),
      mProcessCallback([](const double&) {}),
      mExportInfoCallback(
          [](const std::shared_ptr<Cell>&, const std::string&, const PairF&, const std::pair<int, int>&) {}),
      mPictureFailedCallback(
          [](const std::shared_ptr<Cell>&, const std::string&, const PictureOutputError&) {}),
      mNameShortenedCallback(
          [](const std::shared_ptr<Cell>&, const std::string&, const std::string&, const std::string&) {}) {}

ExportPictures::~ExportPictures() {
    if (mWriter) {
        mWriter->stop();
        mWriter.reset();
    }
    if (mStopper.joinable()) mStopper.join();
    // The flags go up before the player is cancelled, so a worker that wakes from the cancelled
    // export already sees the stop and reports no failure for it.
    stopFlag = true;
    mWriterStop = true;
    if (iPlayerZELQ) {
        iPlayerZELQ->CancelExporting();
        iPlayerZELQ->WaitUntilIdle();
    }
    // A std::thread destroyed while joinable ends the process, and the worker's road holds a
    // reference to this object, so it must be over before the members go.
    if (mWorker.joinable()) mWorker.join();
    // The model is let go last, once the worker that may use it has ended. With mKeepModelLoaded
    // it stays for a later export.
    if (mKeepModelLoaded) return;
    if (auto* host = dynamic_cast<ImageAI*>(&ImageAI::Instance())) host->ReleaseModel();
}

// ---- setters -------------------------------------------------------------------------------------------

void ExportPictures::setQuality(int quality) {
    // A value outside 1 to 100 is logged and the earlier quality stays in force.
    if (quality < 1 || quality > 100) {
        LOG_WARN("ExportPictures::setQuality not support %d", quality);
        return;
    }
    mQuality = quality;
}

void ExportPictures::setCompress(int level) {
    // The cast folds two checks into one: a negative level becomes a very large unsigned number,
    // -1 for instance 4294967295, and fails the same comparison as 10 does.
    if (static_cast<unsigned>(level) > 9u) {
        LOG_WARN("ExportPictures::setCompress not support %d", level);
        return;
    }
    mCompressLevel = level;
}

void ExportPictures::setOutputPath(std::string path) {
    mOutputPath = std::move(path);
    // The folder ends in a slash because planTarget logs and plans with folder and file name side
    // by side: "/out" becomes "/out/". An empty path stays empty rather than turning into the root
    // folder.
    if (!mOutputPath.empty() && mOutputPath.back() != '/') mOutputPath += "/";
}

// A null callback is refused and the one in place is kept, which is what lets the rest of the code
// call it unchecked. The other callback setters keep the same rule.
void ExportPictures::setFinshCallback(FinishCallback callback) {
    if (!callback) {
        LOG_WARN("ExportPictures::setFinshCallback nullptr");
        return;
    }
    mFinishCallback = std::move(callback);
}

void ExportPictures::setModelDownloadCallback(ModelDownloadCallback callback) {
    if (!callback) {
        LOG_ERROR("ExportPictures::setModelDownloadCallback  callback null");
        return;
    }
    mModelDownloadCallback = std::move(callback);
}

void ExportPictures::setProcessCallback(ProcessCallback callback) {
    if (!callback) {
        LOG_ERROR("ExportPictures::setProcessCallback  callback null");
        return;
    }
    mProcessCallback = std::move(callback);
}

void ExportPictures::setExportInfoUpdataCallback(ExportInfoCallback callback) {
    if (!callback) {
        LOG_ERROR("ExportPictures::setExportInfoUpdataCallback  callback null");
        return;
    }
    mExportInfoCallback = std::move(callback);
}

void ExportPictures::setPictureFailedCallback(PictureFailedCallback callback) {
    if (!callback) {
        LOG_ERROR("ExportPictures::setPictureFailedCallback  callback null");
        return;
    }
    mPictureFailedCallback = std::move(callback);
}

void ExportPictures::setNameShortenedCallback(NameShortenedCallback callback) {
    if (!callback) {
        LOG_ERROR("ExportPictures::setNameShortenedCallback  callback null");
        return;
    }
    mNameShortenedCallback = std::move(callback);
}

// Returns a copy made under the lock, since a running export may add entries meanwhile.
std::vector<ExportPictures::Shortening> ExportPictures::getShortenings() const {
    std::lock_guard<std::mutex> lock(mFailureMutex);
    return mShortenings;
}

void ExportPictures::reportShortened(const std::shared_ptr<Cell>& cell, const std::string& source,
                                     const std::string& composedName, const std::string& writtenPath) {
    {
        // The lock covers the list alone and is released before the callback, so a callback can
        // ask getShortenings() without waiting on a mutex its own thread holds. reportFailure does
        // the same.
        std::lock_guard<std::mutex> lock(mFailureMutex);
        mShortenings.push_back({source, composedName, writtenPath});
    }
    LOG_WARN("ExportPictures: %s was written as %s: its name %s does not fit this system's limits",
             source.c_str(), writtenPath.c_str(), composedName.c_str());
    mNameShortenedCallback(cell, source, composedName, writtenPath);
}

std::vector<ExportPictures::Failure> ExportPictures::getFailures() const {
    std::lock_guard<std::mutex> lock(mFailureMutex);
    return mFailures;
}

void ExportPictures::reportFailure(const std::shared_ptr<Cell>& cell, const std::string& source,
                                   PictureOutputError code, const std::string& why) {
    // Once a stop is under way, a picture that breaks off because of it is neither listed nor
    // reported; the stop reports the end itself.
    if (stopFlag) return;
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        mFailures.push_back({source, code});
    }
    LOG_WARN("ExportPictures: %s was not exported (code %d): %s", source.c_str(), static_cast<int>(code),
             why.c_str());
    mPictureFailedCallback(cell, source, code);
}

// Boils the list of failures down to the code of a run that went to its end. No failure gives
// NoError; two missing files give SourcesMissing; one missing file and one that is too large give
// PicturesSkipped, as the first failure of another kind decides.
PictureOutputError ExportPictures::finalCode() const {
    std::lock_guard<std::mutex> lock(mFailureMutex);
    if (mFailures.empty()) return NoError;
    for (const Failure& failure : mFailures)
        if (failure.code != SourceNotFound) return PicturesSkipped;
    return SourcesMissing;
}

// ---- run control -------------------------------------------------------------------------------------

bool ExportPictures::start() {
    // Checked before anything is reset, so a start that is refused leaves a run in progress
    // untouched.
    if (!settingsComplete()) return false;
    resetRun();
    // The quick road's intermediate files hold bytes: a 16-bit PNG takes the rendering road, which
    // carries the enlargement's precision to the file.
    if (mFastExport && !KeepsPrecision()) {
        mWorker = std::thread([this] {
            // The road lives on the worker's own stack and refers back to this object, which is
            // why the destructor joins the worker.
            ExportGroupRoad road(*this);
            runRoad(road);
        });
    } else {
        // RenderProgress and pushError look at mWriter without a lock, so the writer has to be in
        // place before the worker thread exists.
        startWriter();
        mWorker = std::thread([this] {
            ExportRenderingRoad road(*this);
            runRoad(road);
        });
    }
    SetThreadName(mWorker.native_handle(), "ExportPictures");
    return true;
}

bool ExportPictures::settingsComplete() const {
    // The checks go in order and the first that fails is the one logged; others may still be open
    // behind it.
    if (!iPlayerZELQ) {
        LOG_ERROR("iPlayerZELQ nullptr.");
        return false;
    }
    if (!diropt::Exists(mOutputPath)) {
        LOG_WARN("path not exist :%s", mOutputPath.c_str());
        return false;
    }
    // Of the negative values only -2 is refused here; -1 passes.
    if (gpuIndex == -2) {
        LOG_WARN("gpuIndex not exist");
        return false;
    }
    if (mStyle.empty()) {
        LOG_WARN("styleIndex not exist");
        return false;
    }
    if (memory.hostTotal == 0) {
        LOG_WARN("memory not exist");
        return false;
    }
    if (!targetScaleRatio.IsSet()) {
        LOG_WARN("targetscaleratio targetscaleratio invalid.");
        return false;
    }
    if (!tBlockVeco) {
        LOG_WARN("tBlockVeco nullptr.");
        return false;
    }
    return true;
}

void ExportPictures::resetRun() {
    // The stopper goes first: it runs stopSequence itself, and two threads must not join the same
    // worker. As the stopper and the worker are both joined on this path, start() must not be
    // called from a callback that runs on one of them.
    if (mStopper.joinable()) mStopper.join();
    stopSequence();
    // Lowered only after stopSequence, which raises both flags to end what the earlier run left.
    // Cleared earlier, they would be up again and the new run would end at once.
    stopFlag = false;
    mWriterStop = false;
    mMissingFiles.clear();
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        mFailures.clear();
        mShortenings.clear();
    }
    std::lock_guard<std::mutex> lock(mStopMutex);
    mStopCallbacks.clear();
    mStopperDone = true;
}

// Gives the writer its settings and callbacks before its thread starts. The setters of this class
// change members alone and don't pass a later value on to a writer that is running.
void ExportPictures::startWriter() {
    if (mWriter) mWriter->stop();
    mWriter = std::make_unique<PictureOutputThread>();
    mWriter->setKeepPrompt(mKeepPrompt);
    mWriter->setCarriedExif(mCarried);
    mWriter->setOutputPath(mOutputPath);
    mWriter->setQuality(mQuality);
    mWriter->setCompressLevel(mCompressLevel);
    mWriter->setFormat(mFormat);
    mWriter->setBitDepth(mBitDepth);
    mWriter->setDpi(mDpi);
    mWriter->setNameTypes(nameTypes());
    mWriter->setExportInfoCallback(
        [this](const std::shared_ptr<Cell>& cell, const std::string& path, const PairF& size) {
            // The pair {0, 0} stands where getExportFile() gives the pass and the number of
            // passes.
            mExportInfoCallback(cell, path, size, {0, 0});
        });
    mWriter->setFinishCallback([this](const PictureOutputError& code) {
        // stop() calls the finish callback with UserInterrupted from its own thread; passing the
        // writer's code on as well would report the end twice.
        if (code == UserInterrupted) return;
        // Every picture written, skipped or named: the run's own code says whether some were not
        // exported.
        finishWith(code == NoError || code == PicturesSkipped ? finalCode() : code);
    });
    mWriter->setPictureFailedCallback(
        [this](const std::shared_ptr<Cell>& cell, const std::string& source, const PictureOutputError& code) {
            // The block ends the lock before reportFailure, which takes the same mutex; holding it
            // across that call would lock the thread against itself.
            if (code == SourceNotFound) {
                std::lock_guard<std::mutex> lock(mFailureMutex);
                mMissingFiles.push_back(source);
            }
            reportFailure(cell, source, code,
                          code == SourceNotFound ? "the file is missing" : "its file could not be written");
        });
    mWriter->setNameShortenedCallback(
        [this](const std::shared_ptr<Cell>& cell, const std::string& source, const std::string& composed,
               const std::string& written) { reportShortened(cell, source, composed, written); });
    mWriter->setProcessCallback([this](const double& value) { progress(value); });
    mWriter->setBeforeNamingHook(mBeforeNamingHook);
    mWriter->start();
}

bool ExportPictures::stopSequence() {
    // Blocks until the run is over. The flags go up first so that loops and hooks see the stop,
    // then the writer and the player are ended, and the worker is joined last because it may be
    // waiting on either of them.
    stopFlag = true;
    mWriterStop = true;
    if (mWriter) mWriter->stop();
    if (iPlayerZELQ) {
        iPlayerZELQ->CancelExporting();
        iPlayerZELQ->WaitUntilIdle();
    }
    if (mWorker.joinable()) mWorker.join();
    return true;
}

bool ExportPictures::stop(std::function<void(bool)> callback) {
    // Asks for a stop and returns without waiting: true means the callback will be answered from
    // the stopper thread, not that the run is over. A null callback is refused before anything is
    // stopped.
    if (!callback) {
        LOG_ERROR("ExportPictures::stop  callback null");
        return false;
    }
    // Only asked: the writer abandons its picture on its own thread and the stop sequence joins it.
    if (mWriter) mWriter->requestStop();
    if (stopFlag) {
        LOG_WARN("ExportPictures::stop  stopFlag=true");
        // The caller still waits for its answer: after the running stop sequence, or at once on an
        // engine thread when none runs.
        std::lock_guard<std::mutex> lock(mStopMutex);
        // The running stop sequence takes this callback along, because it looks at the list under
        // the same mutex before it ends.
        if (!mStopperDone) {
            mStopCallbacks.push_back(std::move(callback));
            return true;
        }
        // A new thread may not be assigned over one that is still joinable, even if its function
        // has returned; that would end the process.
        if (mStopper.joinable()) mStopper.join();
        mStopper = std::thread([callback] { callback(true); });
        return true;
    }
    // Raised here and not just in stopSequence, so a second stop() finds it and joins the queue,
    // and failures caused by the stop go unreported from now on.
    stopFlag = true;
    if (mStopper.joinable()) mStopper.join();
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        mStopperDone = false;
        mStopCallbacks.clear();
        mStopCallbacks.push_back(std::move(callback));
    }
    mStopper = std::thread([this] {
        const bool result = stopSequence();
        // The end of the run is reported before the callers of stop() get their answers.
        mFinishCallback(UserInterrupted);
        for (;;) {
            std::vector<std::function<void(bool)>> callbacks;
            {
                std::lock_guard<std::mutex> lock(mStopMutex);
                // Finding the list empty and setting mStopperDone happen under one lock. A stop()
                // that comes in at this moment either has its callback in the list in time or sees
                // the flag and starts a thread of its own, so no callback is left waiting.
                if (mStopCallbacks.empty()) {
                    mStopperDone = true;
                    return;
                }
                callbacks.swap(mStopCallbacks);
            }
            // Called without the lock, so a callback may itself call stop(): its request is queued
            // and the next turn of the loop answers it.
            for (auto& waiting : callbacks) waiting(result);
        }
    });
    return true;
}

void ExportPictures::finishWith(PictureOutputError code) {
    // A run that went through shows its progress complete, whatever the writer reported last.
    if (code == NoError || code == SourcesMissing || code == PicturesSkipped) mProcessCallback(1.0);
    // Other codes leave the progress where it stood and report the end alone.
    mFinishCallback(code);
}

void ExportPictures::progress(double value) {
    mProcessCallback(value);
}

// ---- collection ----------------------------------------------------------------------------------------

int ExportPictures::WriterPixelFormat(const std::shared_ptr<Resource>& resource, int format) {
    // Picks the pixel format number the writer gets. A video stream from FFmpeg gives its own;
    // otherwise the channel count decides: one channel gives 8, three give 2 for format 1 and 0
    // for the rest, four give 26 or 0 in the same way.
    auto stream = resource ? resource->GetVideoStream() : nullptr;
    if (auto ffmpeg = std::dynamic_pointer_cast<FFmpegVideoStream>(stream)) return ffmpeg->GetPixelFormat();
    int channels = stream ? stream->GetChannelCount() : -1;
    // The file is opened only if the stream claims three channels, the one count a grey source can
    // hide behind. A grey JPEG reported with three channels thus comes out as 8, not 0 or 2.
    if (channels == 3 && resource && StoredAsGrey(resource->GetFullPath())) channels = 1;
    if (channels == 1) return 8;
    if (channels == 3) return format == 1 ? 2 : 0;
    // An unknown count, also the -1 of a missing stream, is logged and then handled like four
    // channels.
    if (channels != 4)
        LOG_WARN("ExportPictures::WriterPixelFormat() not support mOpenCVStream->Channels()=%d.", channels);
    return format == 1 ? 26 : 0;
}

void ExportPictures::collect(std::vector<std::shared_ptr<Resource>>& pictures,
                             std::vector<PictureRecord>& records) {
    // Every source is looked at before the run: a missing one, or one beyond what the host path
    // takes (the pixel budget, the longest side), is reported and skipped, and the others go on.
    auto take = [&](const std::shared_ptr<ProjectResource>& cell, const PictureRecord& record) {
        auto resource = ExportSource::ResourceOf(cell);
        const std::string path = ExportSource::PathOf(resource);
        if (!resource || !FileOperations::Exists(path)) {
            LOG_WARN("ExportPictures::collect() file not exist:%s", path.c_str());
            mMissingFiles.push_back(path);
            reportFailure(cell, path, SourceNotFound, "the file is missing");
            return;
        }
        const PairF size = ExportSource::PlanningSize(resource);
        // Checked on the planned size before any model work, so a picture too large costs its own
        // place in the batch and not the run.
        if (!PixelBudget::FitsHost(size.x.ToInt64(), size.y.ToInt64())) {
            reportFailure(cell, path, PictureTooLarge,
                          FormatString("%lldx%lld is beyond %lld megapixels or %lld pixels a side",
                                       static_cast<long long>(size.x.ToInt64()),
                                       static_cast<long long>(size.y.ToInt64()),
                                       static_cast<long long>(PixelBudget::kMaxPixels / 1'000'000),
                                       static_cast<long long>(PixelBudget::kMaxSide)));
            return;
        }
        // Both lists grow together: the picture and the record at one index belong to each other,
        // and Plan gets them as such a pair.
        pictures.push_back(resource);
        records.push_back(record);
    };
    for (const auto& entry : mResources) {
        if (!entry) continue;
        // Entries of a type other than the two below are passed over without a report.
        const std::string type = entry->GetType();
        if (type == "LocalResourceFolder") {
            auto folder = std::dynamic_pointer_cast<LocalResourceFolder>(entry);
            if (folder && !folder->GetCells().empty()) {
                // One empty string shared by the records of this folder. outputFolder() fills it
                // when the first picture needs the sub-folder, and the others find it there. A
                // picture outside a folder has a null pointer instead and goes straight to the
                // output path.
                auto folderDir = std::make_shared<std::string>();
                const std::string title = folder->GetTitle();
                for (size_t index = 0;; ++index) {
                    // The list is fetched anew each turn and the index checked against it, so a
                    // folder that shrinks meanwhile ends the loop instead of being read past its
                    // end.
                    const auto children = folder->GetCells();
                    if (index >= children.size()) break;
                    auto child = std::dynamic_pointer_cast<ProjectResource>(children[index]);
                    if (!child || !child->IsVisible()) continue;
                    if (stopFlag) break;
                    take(child, {folderDir, title, child});
                }
            }
        } else if (type == "LocalResource") {
            auto cell = std::dynamic_pointer_cast<ProjectResource>(entry);
            if (cell && cell->IsVisible()) take(cell, {nullptr, "", cell});
        }
        if (stopFlag) return;
    }
}

// ---- the roads -----------------------------------------------------------------------------------------

void ExportPictures::RenderProgress(double fraction, void* user) {
    auto* self = static_cast<ExportPictures*>(user);
    // Rendering reports progress only while the writer is idle; otherwise two sources would move
    // the same bar.
    if (!self || !self->mWriter || !self->mWriter->isIdle()) return;
    int64_t done = 0, total = 1;
    self->mWriter->getProgress(done, total);
    if (total <= 0) total = 1;
    // Rendering fills the first half of a picture's share. With 3 of 10 done and a fraction of 0.5
    // this gives 0.3 + 0.25 / 10 = 0.325.
    self->progress(static_cast<double>(done) / total + fraction * 0.5 / total);
}

void ExportPictures::pushError(PictureOutputError code) {
    // Sends the error to the writer as a record that carries a code. Without a writer, or if it
    // refuses the record, the run is finished from here, unless a stop is under way that reports
    // its own end.
    auto record = std::make_shared<PictureOutputThread::Data>();
    record->errorInfo = code;
    if (!mWriter || !mWriter->pushData(record)) {
        if (!stopFlag) finishWith(code);
    }
}

void ExportPictures::runRoad(ExportRoad& road) {
    std::vector<std::shared_ptr<Resource>> pictures;
    std::vector<PictureRecord> records;
    collect(pictures, records);
    // A stop during the collection ends the road silently, since the stopper reports the end.
    if (stopFlag) return;
    try {
        // Plan takes over both lists. If it returns false the code comes from the failures so far:
        // a selection whose files are all missing ends with SourcesMissing, while an empty one has
        // no failures, gives NoError and is reported as SourceNotFound.
        if (!road.Plan(std::move(pictures), std::move(records))) {
            // Pictures that were all skipped say so; an empty selection has nothing to find.
            const PictureOutputError code = finalCode();
            if (!stopFlag) finishWith(code == NoError ? SourceNotFound : code);
            return;
        }
        // A Make that returns false gets neither Finish nor a finish report from here.
        if (road.Make()) road.Finish();
    } catch (const std::exception& e) {
        LOG_ERROR("ExportPictures: the %s road stopped by an error: %s", road.Name(), e.what());
        // An exception that left the thread function would end the process, so it is caught here.
        // The player is cancelled before the road is told, and after a stop Abort is left out.
        iPlayerZELQ->CancelExporting();
        if (!stopFlag) road.Abort(e.what());
    }
}

// ---- output paths --------------------------------------------------------------------------------------

bool ExportPictures::AddToMap(ProjectResourceMap& map, const std::shared_ptr<Resource>& resource,
                              const PictureRecord& record) {
    PictureEntry entry;
    entry.folderDir = record.folderDir;
    if (record.folderDir && record.cell) {
        // The cast gives null when the owner is not a LocalResourceFolder; outputFolder() then
        // makes the sub-folder with an empty title.
        entry.folder = std::dynamic_pointer_cast<LocalResourceFolder>(record.cell->GetOwner());
    }
    entry.cell = record.cell;
    // One resource has one entry, and so one output name. A second record for it is refused with
    // false and the first stays as it was.
    if (!map.emplace(resource, entry).second) {
        LOG_WARN("ExportPictures::AddToMap() insert fail");
        return false;
    }
    return true;
}

bool ExportPictures::getExportFile(const std::shared_ptr<ExportResource>& output, ProjectResourceMap& map,
                                   UsedPaths& used, bool report, std::shared_ptr<Cell>& cell,
                                   std::string& path) {
    // Finds the cell and the file path for one output and tells the dialog about it. A picture
    // that is not in the map, or whose folder or name can't be had, goes to refuseOutput, which
    // decides by the report flag whether that ends the run.
    auto found = output ? map.find(output->resource) : map.end();
    if (found == map.end()) {
        LOG_WARN("ExportPictures::getExportFile() projectResourceMap not find");
        return refuseOutput(output, map, report, SourceNotFound);
    }
    PictureEntry& entry = found->second;
    cell = entry.cell;
    std::string dir;
    if (!outputFolder(entry, dir)) return refuseOutput(output, map, report, PathNotCreatable);
    // Planned at the picture's first output and then kept: a later pass finds the target and uses
    // the same path, where planning again would give it a second, numbered name.
    if (!entry.target.IsPlanned() && !planTarget(entry, dir, used))
        return refuseOutput(output, map, report, PathNotCreatable);
    path = entry.cachedPath;
    // The size the picture ends at, also while an earlier pass of several runs: the dialog shows
    // the result, not an intermediate size.
    const bool planned = entry.finalSize.x > ValueKey(0.0) && entry.finalSize.y > ValueKey(0.0);
    // finalSize is set when plannedName() could work out the plan; without it the output's own
    // size is shown. Steps count from 0 but are shown from 1, so step 0 with lastStep 1 is sent as
    // {1, 2}.
    mExportInfoCallback(cell, path,
                        planned ? entry.finalSize : PairF(output->size.x.ToInt(), output->size.y.ToInt()),
                        {output->step + 1, output->lastStep + 1});
    return true;
}

bool ExportPictures::refuseOutput(const std::shared_ptr<ExportResource>& output,
                                  const ProjectResourceMap& map, bool report, PictureOutputError code) {
    // Returns false on every path, so callers can return its result directly. Without report
    // nothing else happens; with it the player is cancelled and, unless a stop is under way, the
    // picture is named and then the run finished.
    if (!report) return false;
    if (iPlayerZELQ) iPlayerZELQ->CancelExporting();
    if (stopFlag) return false;
    std::shared_ptr<ProjectResource> named;
    auto known = output ? map.find(output->resource) : map.end();
    // A resource the map doesn't know is reported with a null cell, so the failure callback has to
    // accept one.
    if (known != map.end()) named = known->second.cell;
    reportFailure(named, ExportSource::PathOf(output ? output->resource : nullptr), code,
                  "no output file could be made for it");
    mFinishCallback(code);
    return false;
}

bool ExportPictures::outputFolder(PictureEntry& entry, std::string& dir) {
    dir = mOutputPath;
    if (!entry.folderDir) return true;
    // The folder's first picture makes the sub-folder; the others of the folder share it.
    if (entry.folderDir->empty()) {
        // The title is read from the folder at the moment the sub-folder is made, not from the
        // copy collect() noted.
        const std::string title = entry.folder ? entry.folder->GetTitle() : std::string();
        if (!ExportSubFolder::Make(mOutputPath, title, *entry.folderDir)) return false;
    }
    dir = *entry.folderDir;
    return true;
}

bool ExportPictures::planTarget(PictureEntry& entry, const std::string& dir, UsedPaths& used) {
    // Works on a local target and changes entry.target and entry.cachedPath at the very end, so
    // after a failure the entry still counts as unplanned.
    const std::string fileName = plannedName(entry) + ExtraFormatOutput::Extension(mFormat);
    // One sequence: the plain name, then "_1", "_2", ... past names on disk and names given out in
    // this run; the file takes its name exclusively when it is written (ExportFile::Commit).
    ExportTarget target;
    if (target.Plan(dir, fileName, &mWritableFolders) != FileOperations::kCreatableOk ||
        !target.FindFree([&used](const std::string& p) { return used.count(p) > 0; })) {
        LOG_WARN("ExportPictures::getExportFile() no output file can be planned: %s",
                 (dir + fileName).c_str());
        return false;
    }
    entry.target = target;
    entry.cachedPath = target.Path();
    // Noted at planning time, when no file exists yet. Two sources named x in different folders
    // would otherwise both find the same free name; with the first one noted, the second moves on
    // to the next number.
    used.insert(entry.cachedPath);
    return true;
}

std::string ExportPictures::plannedName(PictureEntry& entry) const {
    // Builds the file name without its extension and, on the way, fills entry.finalSize, which
    // getExportFile() reads right afterwards.
    const std::string source = ExportSource::PathOf(ExportSource::ResourceOf(entry.cell));
    ExportNameInfo info;
    info.setNameOriginal(FileOperations::GetBaseName(source));
    info.setNameCustomText(mCustomText);
    info.setNameStyle(mStyle);
    info.setNameScale(targetScaleRatio);
    // The name tells the size the plan ends at; a picture without a plan is named without it.
    try {
        auto scaling = SRScalingPipeline::Create();
        const PairF size = ExportSource::PlanningSize(ExportSource::ResourceOf(entry.cell));
        // The pipeline is set up here just to learn the size it would end at; no picture goes
        // through it. If Init fails or throws, the name has no resolution and finalSize stays
        // unset, but the export goes on.
        if (scaling->Init(size, mStyle, targetScaleRatio, mTwoPassStyle)) {
            const PairF out = scaling->GetOutputSize();
            info.setNameResolution(PairF(out.x.ToInt(), out.y.ToInt()));
            entry.finalSize = PairF(out.x.ToInt(), out.y.ToInt());
        } else {
            LOG_WARN("ExportPictures::getExportFile fail:mSRScalingPipeline");
        }
    } catch (const std::exception& e) {
        LOG_WARN("ExportPictures::getExportFile fail:mSRScalingPipeline (%s)", e.what());
    }
    info.setName2pass(mTwoPassStyle);
    if (mFaceEnhance)
        info.setNameFaceEnhance(mFaceEnhanceMode);
    else
        info.setNameFaceEnhanceText("");
    return info.GenerateFileName(nameTypes());
}

std::vector<ExportNameType> ExportPictures::nameTypes() const {
    std::vector<ExportNameType> types;
    // The order of mNameTypes is kept. The integers are cast as they are, so they have to be
    // values of ExportNameType.
    for (int type : mNameTypes) types.push_back(static_cast<ExportNameType>(type));
    return types;
}

// ---- fast path -----------------------------------------------------------------------------------------

bool ExportPictures::prepareGroupModels(
    const std::shared_ptr<ExportGroup>& group,
    std::map<std::shared_ptr<Resource>, std::shared_ptr<HostImage>>& hostImageMap,
    const ProjectResourceMap& map) {
    // What ends the run here is named on the first picture the group would have made.
    auto failWith = [&](PictureOutputError code, const std::string& why,
                        const std::shared_ptr<Resource>& picture = nullptr) {
        // Ends the run and returns false, so a failing step can return it directly. After a stop
        // the player is still cancelled but nothing is reported. A group without resources is
        // reported with a null cell.
        iPlayerZELQ->CancelExporting();
        if (!stopFlag) {
            std::shared_ptr<Resource> named = picture;
            if (!named && !group->resources.empty()) named = group->resources.front()->resource;
            auto found = map.find(named);
            reportFailure(found != map.end() ? found->second.cell : nullptr, ExportSource::PathOf(named),
                          code, why);
            mFinishCallback(code);
        }
        return false;
    };
    // A group with an empty key name needs no model and goes straight to handing out the images.
    if (!group->key.name.empty()) {
        std::vector<ModelKey> keys{group->key};
        ModelKey faceKey, objectKey;
        // The detector keys join the group's own key so that one download request covers them.
        // faceKey and objectKey stay empty when their model is not needed, and the loop below
        // skips empty ones.
        if (mFaceEnhance) detectorKeys(keys, faceKey, objectKey);
        if (!mModelDownloadCallback(keys)) {
            LOG_WARN("ExportPictures::prepareGroupModels()  modelDownload fail");
            return failWith(ModelFileError, "the models could not be had");
        }
        auto yolo = ImageAI::Instance().GetModelInfo("yolo");
        for (int which = 0; which < 2; ++which) {
            const ModelKey& key = which == 0 ? faceKey : objectKey;
            if (key.IsEmpty()) continue;
            // A missing "yolo" entry ends like a missing file: both leave file null.
            auto file = yolo ? yolo->requestModel(key.name) : nullptr;
            if (!file) {
                LOG_WARN("ExportPictures::prepareGroupModels() modelFile null");
                return failWith(ModelFileError, "no model file for " + key.name);
            }
            VideoAIEffect::Operation operation{"yolo", std::make_shared<ModelKey>(key),
                                               std::make_shared<ModelSource>(key, file)};
            if (which == 0)
                yolov7_face::YoloDetector_v7_face::Instance().SetModels({operation});
            else
                yolov8_oiv7::YoloDetector_v8_oiv7::Instance().SetModels({operation});
        }
        auto info = ImageAI::Instance().GetModelInfo(group->key.category);
        auto file = info ? info->requestModel(group->key.name) : nullptr;
        if (!file) {
            LOG_WARN("ExportPictures::prepareGroupModels() modelFile null");
            return failWith(ModelFileError, "no model file for " + group->key.name);
        }
        // Set once the file is there, so after a failure on the way here the group's model is left
        // as it was.
        group->model = std::make_shared<ModelSource>(group->key, file);
    }
    for (const auto& record : group->resources) {
        // A picture whose result the preview already stored carries its image: nothing to find.
        if (record->step < 0 || record->image) continue;
        auto found = hostImageMap.find(record->resource);
        if (found == hostImageMap.end()) {
            LOG_WARN("ExportPictures::prepareGroupModels() hostImageMap not find");
            return failWith(IntermediateMissing, "its intermediate picture is missing", record->resource);
        }
        // An intermediate needs a file behind it; a host image without a path is treated as
        // missing.
        if (!found->second || found->second->GetFilePath().empty()) {
            LOG_WARN("ExportPictures::prepareGroupModels() iter->second->GetCustomDataFilePath() empty.");
            return failWith(IntermediateMissing, "its intermediate picture is missing", record->resource);
        }
        // Copied before the erase, which drops the map's own pointer and makes the iterator
        // invalid. An intermediate serves one record: a second one for the same resource in this
        // group would not find it and would end the run.
        record->image = found->second;
        // The record carries it from here; the map would hold it until the batch ends.
        hostImageMap.erase(found);
    }
    return true;
}

void ExportPictures::detectorKeys(std::vector<ModelKey>& keys, ModelKey& faceKey, ModelKey& objectKey) const {
    // Adds the keys of the face and object detectors whose files are not ready yet. The sizes of
    // -1 and the blank memory record are fillers, as just the model key of the last operation is
    // wanted.
    auto& faceDetector = yolov7_face::YoloDetector_v7_face::Instance();
    if (!faceDetector.IsModelFilesReady()) {
        auto operations = faceDetector.CurrentOperations(-1, MemoryRecord(), PairF(-1, -1));
        // The assignment inside the call fills the out parameter and the download list with the
        // same key.
        if (!operations.empty() && operations.back().key) keys.push_back(faceKey = *operations.back().key);
    }
    auto& objectDetector = yolov8_oiv7::YoloDetector_v8_oiv7::Instance();
    // The object model is asked for only if the model list knows it. Otherwise objectKey stays
    // empty and the export goes on without requesting it, where an unlisted key could end the run.
    if (!objectDetector.IsModelFilesReady() && FaceEnhancer::ObjectModelListed(ImageAI::Instance())) {
        auto operations = objectDetector.CurrentOperations(-1, MemoryRecord(), PairF(-1, -1));
        if (!operations.empty() && operations.back().key) keys.push_back(objectKey = *operations.back().key);
    }
}

bool ExportPictures::writeFinal(const std::shared_ptr<ExportResource>& output,
                                const std::shared_ptr<Cell>& cell, ExportTarget& target,
                                const UsedPaths& reserved, int& code) {
    // Writes a finished picture on the calling thread. The result is true for NoError alone;
    // otherwise code tells the caller what went wrong, and reporting it is left to the caller.
    PictureFileWriter::Picture picture;
    int pixelFormat = 0, stride = 0;
    uint8_t* pixels = nullptr;
    output->image->GetPixelsEx(pixelFormat, pixels, picture.width, picture.height, stride, nullptr, nullptr);
    picture.pixels = pixels;
    picture.hasAlpha = pixelFormat == 1;
    // The source named by the cell goes first; the output's own resource steps in when the cell
    // has none. The pixel format and the path given to the file writer both come from this source.
    auto resource = ExportSource::ResourceOf(std::dynamic_pointer_cast<ProjectResource>(cell));
    if (!resource) resource = output->resource;
    picture.pixelFormat = WriterPixelFormat(resource, mFormat);
    if (mFormat != 0 && mFormat != 1 && !ExtraFormatOutput::Handles(mFormat)) {
        LOG_WARN("ExportPictures::writeFinal() not support.");
        code = SaveFailed;
        return false;
    }
    const std::string path = target.Path();
    const std::string dumpExtension = mFormat == 1 ? ".png" : ".jpg";
    dumpImage(pixels, picture.width, picture.height, path + ".test1" + dumpExtension, picture.hasAlpha);
    PictureFileWriter::Hooks hooks;
    const double done = static_cast<double>(mDone.load()), total = mTotal;
    // Writing fills the second half of the picture's share, the counterpart to the first half in
    // RenderProgress. With 3 of 10 done and x at 0.5 it is 0.75 / 10 + 0.3 = 0.375. The count is
    // taken before the write, so it stays fixed during it.
    hooks.pngProgress = [this, done, total](double x) { progress((x * 0.5 + 0.5) / total + done / total); };
    hooks.abandoned = [this] { return mWriterStop.load(); };
    // This hook and the reserved one capture locals by reference, so the hooks must not be kept
    // beyond the Write call below.
    hooks.complete = [&](const std::string& planned) {
        dumpImage(pixels, picture.width, picture.height, planned + ".test2" + dumpExtension,
                  picture.hasAlpha);
        if (mBeforeNamingHook) mBeforeNamingHook(planned);
    };
    // Wider than the abandoned hook: stop() raises stopFlag at once, while mWriterStop follows
    // when the stop sequence runs.
    hooks.stopped = [this] { return stopFlag || mWriterStop; };
    // planTarget() puts the picture's own path among the used ones, so it is left out here;
    // otherwise the picture would find its own name taken.
    hooks.reserved = [&](const std::string& p) { return p != path && reserved.count(p) > 0; };
    code = PictureFileWriter(fileSettings()).Write(picture, ExportSource::PathOf(resource), target, hooks);
    return code == NoError;
}

// Read from the members for each file, so on this path a setting changed during a run reaches the
// next picture, unlike the settings startWriter() hands over once.
PictureFileWriter::Settings ExportPictures::fileSettings() const {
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
