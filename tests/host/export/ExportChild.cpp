// A whole export in a process of its own, for the tests that kill it part way, limit the size of
// its files or look at what it leaves in its temporary folder: the given pictures (single entries)
// through the batch export engine on the CPU with the shipped x2 model, into one folder.
//
//   pm_export_child OUTPUT_FOLDER FAST(0|1) FORMAT(0 JPEG|1 PNG) PICTURE...
//
// Standard output: one line "failed <code> <source>" for each picture not exported, then
// "code <n>" with the run's final code, which is also the exit status (100: no end within the time
// limit, 101: the engine did not start, 102: wrong arguments). Log lines of warnings and worse go to
// standard error. No file is written besides the export's own (the intermediate store is off), so
// a limit on the file size meets the export's files first.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>

#include "src/host/export/ExportPictures.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/foundation/log/CLog.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/host/resources/ProjectResource.h"
#include "tests/host/export/ExportTestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER FAST FORMAT PICTURE...\n", argv[0]);
        return 102;
    }
    // The player's screens are widgets.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    CLogSetLogFunc([](const CLogRecord& record) {
        if (record.level >= LOGLEVEL_WARN) std::fprintf(stderr, "%s\n", record.formatted.c_str());
    });
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    exporttest::UseShippedModels();

    std::vector<std::shared_ptr<Cell>> entries;
    for (int i = 4; i < argc; ++i) {
        auto resource = exporttest::LoadPicture(argv[i]);
        if (!resource) {
            std::fprintf(stderr, "cannot load %s\n", argv[i]);
            return 102;
        }
        entries.push_back(exporttest::MakeEntry(resource));
    }

    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    PictureOutputError code = NoError;
    {
        PlayerZELQ player(nullptr, nullptr, nullptr, nullptr, nullptr);
        ExportPictures engine;
        engine.setPlayer(&player);
        engine.setOutputPath(argv[1]);
        engine.setFastExport(std::string(argv[2]) == "1");
        engine.setFormat(std::string(argv[3]) == "1" ? 1 : 0);
        engine.setGpuIndex(-1);
        engine.setMemory(exporttest::RoomyMemory());
        engine.setStyle("smooth");
        engine.setTargetScaleRatio(SRSScale::FromRatio(2));
        engine.setBlocks(std::make_shared<ExportPictures::BlockList>());
        engine.setOptionList({0, 2, 3});
        engine.setResources(entries);
        engine.setModelDownloadCallback([](std::vector<ModelKey>) { return true; });
        engine.setPictureFailedCallback(
            [&](const std::shared_ptr<Cell>&, const std::string& source, const PictureOutputError& reason) {
                std::lock_guard<std::mutex> lock(mutex);
                std::printf("failed %d %s\n", static_cast<int>(reason), source.c_str());
                std::fflush(stdout);
            });
        engine.setFinshCallback([&](const PictureOutputError& finished) {
            std::lock_guard<std::mutex> lock(mutex);
            if (ended) return;
            ended = true;
            code = finished;
            condition.notify_all();
        });
        if (!engine.start()) return 101;
        std::unique_lock<std::mutex> lock(mutex);
        if (!condition.wait_for(lock, std::chrono::minutes(5), [&] { return ended; })) {
            std::printf("code 100\n");
            std::fflush(stdout);
            std::_Exit(100);
        }
    }
    std::printf("code %d\n", static_cast<int>(code));
    return static_cast<int>(code);
}
