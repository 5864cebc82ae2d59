#pragma once
// Writer thread of a batch export: takes rendered pictures from a small bounded queue, composes
// each output folder and file name, writes the JPEG or PNG file with the source's EXIF block and
// the output resolution under a temporary name that becomes the final one only when the file is
// complete (ExportFile), reports progress and each file, and names the picture whose file fails
// (the source gone, the disk full): that picture counts as done and the batch goes on. The end of
// the batch (NoError, or PicturesSkipped after a failed file) or a failure that ends it (a folder
// that cannot be made, a failure record) comes once through the finish callback. Pictures the
// exporter skipped come as records that are only counted. One writer serves one export.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/ExportNameInfo.h"
#include "src/base/imageoutput/PictureFileWriter.h"
#include "src/foundation/utils/PairF.h"

class Cell;
class ExportTarget;

// Result codes of an export.
enum PictureOutputError : int {
    NoError = 0,              // every expected picture was written
    UserInterrupted = 1,      // the export was stopped
    RenderFailed = 2,         // rendering a picture failed
    SaveFailed = 3,           // opening or writing the output file failed
    PromptWriteFailed = 4,    // writing the prompt failed
    ModelFileError = 5,       // downloading, finding or loading a model failed
    IntermediateMissing = 6,  // an intermediate file disappeared
    PathNotCreatable = 7,     // no creatable output folder name or file path
    SourcesMissing = 8,       // the run went through; source files were missing (each reported)
    SourceNotFound = 9,       // nothing to export; unknown format. Of one picture: its source is missing
    SourceUnreadable = 10,    // of one picture: no decoder reads its source file
    PictureTooLarge = 11,     // of one picture: a side beyond the largest texture side
    PicturesSkipped = 12,     // the run went through; pictures were not exported (each reported)
    SourceChanged = 13,       // of one picture: its file is no longer the picture that was added
};

class PictureOutputThread {
public:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    // One queued picture, a picture announcement or a failure.
    struct Data {
        bool hasAlpha = true;        // RGBA pixels, else RGB
        std::shared_ptr<Cell> cell;  // the picture's entry in the image list, handed back to the exporter
        std::string sourcePath;      // full path of the picture's source file
        std::string folderName;      // sub-folder of the picture's group; empty: the output folder
        std::shared_ptr<std::string> groupFolder;  // shared by a group; set once its folder exists
        int pixelFormat = -1;                      // FFmpeg pixel format of the source
        int width = 0;
        int height = 0;
        std::unique_ptr<uint8_t, FreeDeleter> pixels;  // malloc'ed by the exporter
        // Or the rendered picture itself, kept alive by this pointer and written without a copy;
        // used when set. Rows packed, as for `pixels`.
        std::shared_ptr<const uint8_t> frame;
        // The same picture at 16 bits a sample (rows packed, the same channels), for a 16-bit PNG:
        // written instead of the bytes when present; a 16-bit PNG without it widens the bytes.
        std::vector<uint16_t> wide;
        int errorInfo = 0;          // a PictureOutputError; non-zero: the record only carries a failure
        bool announceOnly = false;  // the pixels follow in a later record
        bool skipped = false;       // a picture the exporter skipped (and reported): only counted as done
        ExportNameInfo nameInfo;

        const uint8_t* Pixels() const { return frame ? frame.get() : pixels.get(); }
    };

    using ExportInfoCallback =
        std::function<void(const std::shared_ptr<Cell>& cell, const std::string& path, const PairF& size)>;
    using FinishCallback = std::function<void(const PictureOutputError&)>;
    // A picture whose file could not be made: its entry, its source and the code the writer ends with.
    using PictureFailedCallback = std::function<void(const std::shared_ptr<Cell>& cell,
                                                     const std::string& source, const PictureOutputError&)>;
    using ProcessCallback = std::function<void(const double& progress)>;
    // A picture written under a shorter name than the one composed for it (this system's limits):
    // its entry, its source, the name composed and the path the file took.
    using NameShortenedCallback =
        std::function<void(const std::shared_ptr<Cell>& cell, const std::string& source,
                           const std::string& composedName, const std::string& writtenPath)>;

    PictureOutputThread();
    ~PictureOutputThread();
    PictureOutputThread(const PictureOutputThread&) = delete;
    PictureOutputThread& operator=(const PictureOutputThread&) = delete;

    // Settings and callbacks: set before start. Callbacks run on the writer's thread.
    void setExportInfoCallback(ExportInfoCallback callback) { mExportInfoCallback = std::move(callback); }
    void setFinishCallback(FinishCallback callback) { mFinishCallback = std::move(callback); }
    void setPictureFailedCallback(PictureFailedCallback callback) {
        mPictureFailedCallback = std::move(callback);
    }
    void setProcessCallback(ProcessCallback callback);
    void setNameShortenedCallback(NameShortenedCallback callback) {
        mNameShortenedCallback = std::move(callback);
    }
    // The output folder; a trailing "/" is added when missing.
    void setOutputPath(const std::string& path);
    void setKeepPrompt(bool keep) { mKeepPrompt = keep; }
    void setCarriedExif(ExifMetaData::Carried carried) { mCarried = carried; }
    // 0 or less: "Original DPI".
    void setDpi(int dpi) { mDpi = dpi; }
    void setNameTypes(const std::vector<ExportNameType>& types) { mNameTypes = types; }
    void setQuality(int quality) { mQuality = quality; }
    void setCompressLevel(int level) { mCompressLevel = level; }
    // 0 JPEG, 1 PNG, 2 WebP, 3 lossless WebP, 4 TIFF (ExtraFormatOutput).
    void setFormat(int format) { mFormat = format; }
    void setTotal(int64_t total) { mTotal = total; }
    void setBitDepth(int bitDepth) { mBitDepth = bitDepth; }

    // Stops a previous run, then starts the worker. Always true.
    bool start();
    // Ends the worker (an unfinished PNG is abandoned and removed), joins it and releases every
    // queued record. Not to be called from the callbacks.
    void stop();
    // Asks the worker to end and returns at once: the picture in hand is abandoned (a file that is
    // complete does not take its name) on the worker's own thread. stop() joins it later.
    void requestStop();
    // Test hook: called on the worker's thread when a picture's file is complete, just before it
    // takes its final name, with the name planned.
    void setBeforeNamingHook(std::function<void(const std::string& path)> hook) {
        mBeforeNamingHook = std::move(hook);
    }
    // Queues a record; waits while four are queued. False (record dropped) once the writer is
    // stopped or has ended: the exporter then ends its run.
    bool pushData(std::shared_ptr<Data> data);
    // The worker waits for a record.
    bool isIdle();
    void getProgress(int64_t& done, int64_t& total);
    // A stop was requested (the writer abandons its current picture).
    bool isStopping() const { return mStop; }

private:
    void run();
    // Writes one record; returns the code that ends the worker, or -1 to go on.
    int process(Data& data);
    void finish(int code);
    // Counts a picture done (written, skipped or failed); the last one ends the run's count with
    // NoError, or PicturesSkipped when a file failed.
    void countDone();
    // The steps of process: the picture's folder (its group's sub-folder, made with the group's first
    // picture), name and numbered target, kGoOn or the code that ends the writer; and the write of
    // its file at the target, the writer's code.
    int planFile(Data& data, ExportTarget& target);
    int writeFile(const Data& data, ExportTarget& target);
    // The file settings of the export, for the picture's writer.
    PictureFileWriter::Settings fileSettings() const;
    void report(double progress);
    // Names the picture whose file failed (not after a stop).
    void reportFailure(const Data& data, int code);

    ExportInfoCallback mExportInfoCallback;
    NameShortenedCallback mNameShortenedCallback;
    FinishCallback mFinishCallback;
    PictureFailedCallback mPictureFailedCallback;
    ProcessCallback mProcessCallback;
    std::function<void(const std::string&)> mBeforeNamingHook;
    std::string mOutputPath;
    bool mKeepPrompt = false;
    ExifMetaData::Carried mCarried = ExifMetaData::Carried::All;
    int mDpi = 0;
    std::vector<ExportNameType> mNameTypes{OriginalName};
    int mQuality = 100;
    int mCompressLevel = 9;
    int mFormat = 0;
    int64_t mTotal = 1;
    int mBitDepth = 8;
    std::deque<std::shared_ptr<Data>> mQueue;
    const size_t mCapacity = 4;
    std::thread mThread;
    std::atomic<bool> mStop{true};
    std::atomic<bool> mFinished{false};
    std::mutex mMutex;
    std::condition_variable mNotFull;
    std::condition_variable mNotEmpty;
    std::atomic<bool> mStopRequested{false};  // read by the PNG writer between rows
    std::atomic<int64_t> mDone{0};
    int64_t mFailedWrites = 0;  // pictures of this run whose file failed (named, run went on)
    bool mIdle = true;
    std::set<std::string> mCleanedFolders;  // folders of this run whose stale temporaries are gone
    // Output folders found writable in this run: each is checked once.
    std::set<std::string> mWritableFolders;
};
