#pragma once
// The batch export engine behind the export progress dialog: takes image-list entries (single
// pictures and folders of pictures), renders each picture through super-resolution (and face
// restoration when chosen) and writes one JPEG or PNG per picture into the output folder, a
// folder's pictures into a sub-folder named after it. Two roads: picture by picture through the
// player's single export and the writer thread (rendering path, ExportRenderingRoad), or group by
// group through the group export, each model loaded once per batch (fast path, ExportGroupRoad).
// Every callback runs on an engine thread; the final code arrives once per run (after a stop:
// UserInterrupted). A picture that cannot be exported (its source missing or unreadable, too
// large, failing to render) is reported through the picture callback and skipped, and the run goes
// on; a failure that ends the run (a file that cannot be written, a model that cannot be had)
// names its picture the same way first. A run that went through with skipped pictures ends with
// SourcesMissing when every one was missing, else PicturesSkipped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/base/imageoutput/ExportTarget.h"
#include "src/base/imageoutput/PictureFileWriter.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/ai/effects/SRSScale.h"
#include "src/foundation/utils/PairF.h"

class BlockAttribute;
class Cell;
class ExportRoad;
class HostImage;
class IPlayerZELQ;
class LocalResourceFolder;
class ProjectResource;
class Resource;
struct ExportGroup;
struct ExportResource;

using MemoryRecord = DeviceMemoryInfo;

class ExportPictures {
public:
    using FinishCallback = std::function<void(const PictureOutputError&)>;
    using ModelDownloadCallback = std::function<bool(std::vector<ModelKey>)>;
    using ProcessCallback = std::function<void(const double&)>;
    using ExportInfoCallback = std::function<void(const std::shared_ptr<Cell>&, const std::string&,
                                                  const PairF&, const std::pair<int, int>&)>;
    using BlockList = std::vector<std::shared_ptr<BlockAttribute>>;
    // A picture that was not exported: its entry (null when unknown), its source and why.
    using PictureFailedCallback =
        std::function<void(const std::shared_ptr<Cell>&, const std::string&, const PictureOutputError&)>;
    struct Failure {
        std::string source;
        PictureOutputError code = NoError;
    };
    // A picture written under a shorter name than the one composed for it, since that did not fit
    // this system's limits (a name within 255 bytes, a path within PATH_MAX): its entry (null when
    // unknown), its source, the name composed and the path the file took.
    using NameShortenedCallback =
        std::function<void(const std::shared_ptr<Cell>&, const std::string& source,
                           const std::string& composedName, const std::string& writtenPath)>;
    struct Shortening {
        std::string source;
        std::string composedName;
        std::string writtenPath;
    };

    // One collected picture: its folder's shared output sub-folder text (empty until created; null
    // for a single picture), the folder's title and the picture's entry.
    struct PictureRecord {
        std::shared_ptr<std::string> folderDir;
        std::string folderName;
        std::shared_ptr<ProjectResource> cell;
    };
    // The fast path's view of one picture: its output path once chosen (and the planned name it
    // comes from), its folder (if any) and entry.
    struct PictureEntry {
        std::string cachedPath;
        ExportTarget target;
        std::shared_ptr<std::string> folderDir;
        std::shared_ptr<LocalResourceFolder> folder;
        std::shared_ptr<ProjectResource> cell;
        // The size the picture is planned to end at (zero until its name is planned).
        PairF finalSize;
    };
    using ProjectResourceMap = std::map<std::shared_ptr<Resource>, PictureEntry>;
    using UsedPaths = std::set<std::string>;

    ExportPictures();
    ~ExportPictures();
    ExportPictures(const ExportPictures&) = delete;
    ExportPictures& operator=(const ExportPictures&) = delete;

    void setFormat(int format) { mFormat = format; }
    void setQuality(int quality);
    void setCompress(int level);
    void setBitDepth(int depth) { mBitDepth = depth; }
    void setOutputPath(std::string path);
    void setPlayer(IPlayerZELQ* player) { iPlayerZELQ = player; }
    // Keeps the EXIF user comment, the window's "Keep the Prompt" (the rest of the EXIF is carried).
    void setKeepExif(bool keep) { mKeepPrompt = keep; }
    void setCarriedExif(ExifMetaData::Carried carried) { mCarried = carried; }
    void setDpi(int dpi) { mDpi = dpi; }
    void setGpuIndex(int index) { gpuIndex = index; }
    void setMemory(MemoryRecord record) { memory = record; }
    void setResources(std::vector<std::shared_ptr<Cell>> resources) { mResources = std::move(resources); }
    void setStyle(std::string style) { mStyle = std::move(style); }
    void setTargetScaleRatio(SRSScale scale) { targetScaleRatio = scale; }
    void setExtraText(std::string style) { mTwoPassStyle = std::move(style); }
    void setOptionList(std::vector<int> types) { mNameTypes = std::move(types); }
    void setOptionText(std::string text) { mCustomText = std::move(text); }
    void setFaceEnhance(bool on) { mFaceEnhance = on; }
    void setFaceEnhanceMode(int mode) { mFaceEnhanceMode = mode; }
    // The quick road (intermediate files between passes); a 16-bit PNG export takes the rendering
    // road whatever this says, since only that road carries the model's precision to the file.
    void setFastExport(bool fast) { mFastExport = fast; }
    void setBlocks(std::shared_ptr<BlockList> blocks) { tBlockVeco = std::move(blocks); }
    // Leaves the last model loaded in the inference host when the engine goes (by default it is
    // released), for a caller that runs one engine per picture over a batch: the next engine's
    // picture then runs on the same runtime session instead of setting the model up again. That
    // caller releases the model (ImageAI::ReleaseModel) when its batch ends.
    void setKeepModelLoaded(bool keep) { mKeepModelLoaded = keep; }
    void setFinshCallback(FinishCallback callback);
    void setModelDownloadCallback(ModelDownloadCallback callback);
    void setProcessCallback(ProcessCallback callback);
    void setExportInfoUpdataCallback(ExportInfoCallback callback);
    void setPictureFailedCallback(PictureFailedCallback callback);
    void setNameShortenedCallback(NameShortenedCallback callback);
    // Test hook: called on the writing thread (either road) when a picture's file is complete, just
    // before it takes its final name, with the name planned. Set before start.
    void setBeforeNamingHook(std::function<void(const std::string& path)> hook) {
        mBeforeNamingHook = std::move(hook);
    }

    // Checks the settings and starts the worker; false (nothing started) with the logged reason.
    bool start();
    // Ends the run; `callback` gets true on an engine thread once the worker has ended. Returns at
    // once: nothing here waits for the worker or the writer (the caller is the window's thread); a
    // picture being written is abandoned on its own thread and takes no final name. A second stop
    // logs a warning and is answered the same way, after the running stop sequence.
    bool stop(std::function<void(bool)> callback);

    int getQuality() const { return mQuality; }
    int getCompress() const { return mCompressLevel; }
    const std::string& getOutputPath() const { return mOutputPath; }
    const std::vector<std::string>& getMissingFiles() const { return mMissingFiles; }
    // The pictures of the run that were not exported, in the order they were reported.
    std::vector<Failure> getFailures() const;
    // The pictures of the run written under a shortened name, in the order they were written.
    std::vector<Shortening> getShortenings() const;

    // The FFmpeg pixel format code the writers lay the file out by, for a picture's source and the
    // output format (0 JPEG, 1 PNG, 2 WebP, 3 lossless WebP, 4 TIFF: ExtraFormatOutput).
    static int WriterPixelFormat(const std::shared_ptr<Resource>& resource, int format);
    // The output path of one group-export output: chosen once per picture (composed name, "_1",
    // "_2" ... after it when taken on disk or in this run), inside the output folder or its
    // folder's sub-folder, and announced. With `report` a failure also cancels the player's export
    // and gives the run its code; without, it is only logged.
    bool getExportFile(const std::shared_ptr<ExportResource>& output, ProjectResourceMap& map,
                       UsedPaths& used, bool report, std::shared_ptr<Cell>& cell, std::string& path);
    // Adds a collected picture to the fast path's map (the first entry of a resource stays).
    static bool AddToMap(ProjectResourceMap& map, const std::shared_ptr<Resource>& resource,
                         const PictureRecord& record);

private:
    // A 16-bit PNG or TIFF (format 4): the enlargement keeps its own precision for the file.
    bool KeepsPrecision() const { return (mFormat == 1 || mFormat == 4) && mBitDepth == 16; }
    friend class ExportGroupRoad;
    friend class ExportRenderingRoad;

    // The steps of start: the settings it refuses to start without (the first missing one logged),
    // the state of the last run cleared, and the rendering road's writer set up and started.
    bool settingsComplete() const;
    void resetRun();
    void startWriter();
    // The worker: collects the pictures, ends an empty run, and lets the road make the rest.
    void runRoad(ExportRoad& road);
    bool stopSequence();
    void collect(std::vector<std::shared_ptr<Resource>>& pictures, std::vector<PictureRecord>& records);
    // Writes a final output under a temporary name and gives it its name from `target` on; the
    // target ends on the name taken.
    bool writeFinal(const std::shared_ptr<ExportResource>& output, const std::shared_ptr<Cell>& cell,
                    ExportTarget& target, const UsedPaths& reserved, int& code);
    // The file settings of the run, for the writer both roads write with.
    PictureFileWriter::Settings fileSettings() const;
    bool prepareGroupModels(const std::shared_ptr<ExportGroup>& group,
                            std::map<std::shared_ptr<Resource>, std::shared_ptr<HostImage>>& hostImageMap,
                            const ProjectResourceMap& map);
    // The face restoration's detector models not yet on disk, added to `keys` (and named in
    // `faceKey` and `objectKey`) for the group's download.
    void detectorKeys(std::vector<ModelKey>& keys, ModelKey& faceKey, ModelKey& objectKey) const;
    void finishWith(PictureOutputError code);
    // The steps of getExportFile. A failure to name an output: with `report`, the player's export
    // is cancelled and the picture named with `code`, which ends the run; always false.
    bool refuseOutput(const std::shared_ptr<ExportResource>& output, const ProjectResourceMap& map,
                      bool report, PictureOutputError code);
    // The folder of a picture's file: the output folder, or its folder's sub-folder (made with the
    // folder's first picture and shared by the others).
    bool outputFolder(PictureEntry& entry, std::string& dir);
    // Plans the picture's file in `dir`, numbered past the names on disk and `used`, and keeps it.
    bool planTarget(PictureEntry& entry, const std::string& dir, UsedPaths& used);
    // The picture's file name without extension, composed from its plan; the entry keeps the size
    // the plan ends at.
    std::string plannedName(PictureEntry& entry) const;
    std::vector<ExportNameType> nameTypes() const;
    // Records, logs and reports a picture that is not exported (nothing after a stop).
    void reportFailure(const std::shared_ptr<Cell>& cell, const std::string& source, PictureOutputError code,
                       const std::string& why);
    // Records and reports a picture whose file took a shortened name.
    void reportShortened(const std::shared_ptr<Cell>& cell, const std::string& source,
                         const std::string& composedName, const std::string& writtenPath);
    // The code of a run that went through: NoError, SourcesMissing or PicturesSkipped.
    PictureOutputError finalCode() const;
    // Hands the writer a record that only carries `code`; reports it directly when refused.
    void pushError(PictureOutputError code);
    void progress(double value);
    static void RenderProgress(double fraction, void* user);

    int mFormat = 0;
    FinishCallback mFinishCallback;
    ModelDownloadCallback mModelDownloadCallback;
    ProcessCallback mProcessCallback;
    ExportInfoCallback mExportInfoCallback;
    PictureFailedCallback mPictureFailedCallback;
    NameShortenedCallback mNameShortenedCallback;
    std::function<void(const std::string&)> mBeforeNamingHook;
    int mQuality = 100;
    int mCompressLevel = 9;
    int mBitDepth = 8;
    std::string mOutputPath;
    IPlayerZELQ* iPlayerZELQ = nullptr;
    bool mKeepPrompt = false;
    ExifMetaData::Carried mCarried = ExifMetaData::Carried::All;
    int mDpi = 0;
    std::thread mWorker;
    std::thread mStopper;
    std::atomic<bool> stopFlag{false};
    std::vector<std::shared_ptr<Cell>> mResources;
    int gpuIndex = -2;
    MemoryRecord memory;
    bool mFastExport = false;
    bool mKeepModelLoaded = false;
    std::vector<int> mNameTypes{0, 2, 3, 4, 5, 6, 7};
    std::string mCustomText;
    std::string mStyle;
    SRSScale targetScaleRatio = SRSScale::FromRatio(1);
    std::string mTwoPassStyle;
    bool mFaceEnhance = false;
    int mFaceEnhanceMode = 1;
    std::shared_ptr<BlockList> tBlockVeco;
    std::atomic<bool> mWriterStop{false};
    std::vector<std::string> mMissingFiles;
    mutable std::mutex mFailureMutex;
    std::vector<Failure> mFailures;
    std::vector<Shortening> mShortenings;
    std::unique_ptr<PictureOutputThread> mWriter;
    std::mutex mMutex;

    // Stop callbacks waiting for the running stop sequence; guarded by mStopMutex.
    std::mutex mStopMutex;
    std::vector<std::function<void(bool)>> mStopCallbacks;
    bool mStopperDone = true;
    // Fast-path state shared with the progress hook (under mMutex, except the atomic `done`).
    std::atomic<int64_t> mDone{0};
    double mTotal = 1.0;
    // The output the worker finishes next (the hook reports progress for that one only) and the
    // output the hook saw last.
    std::shared_ptr<ExportResource> mNext;
    std::shared_ptr<ExportResource> mLast;
    ProjectResourceMap* mMap = nullptr;
    UsedPaths* mUsed = nullptr;
    // Output folders found writable in this run: each is checked once.
    std::set<std::string> mWritableFolders;
};

// Writes the PX_DMP_TEST debug copy of a picture (RGBA or RGB rows) when the environment holds
// exactly "PX_DMP_TEST=1"; the extension of `path` chooses the format. Never fails the export.
void dumpImage(const uint8_t* pixels, int width, int height, const std::string& path, bool fourChannels);
