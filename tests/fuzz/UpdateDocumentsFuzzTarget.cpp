// Fuzz entry of what the update engine reads from servers: a version file's bytes (one xz stream of
// JSON) and the service documents' JSON text. Every input gives a clean result or a clean error; the
// checks abort when a promise of the readers breaks.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log/CLog.h"
#include "update/DeviceModelUrl.h"
#include "update/ModelSizeInfo.h"
#include "update/ModelUpdateInfo.h"
#include "update/ModuleUrlControl.h"
#include "update/UpdateLogUrlControl.h"
#include "update/UpdateTask.h"
#include "update/UpdateTaskManager.h"
#include "update/VersionInfoList.h"
#include "utils/BvException.h"
#include "utils/lzma/lzmahelper.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_update_documents: broken promise: %s\n", what);
        std::abort();
    }
}

// A list that loads writes text that loads to the same list.
void CheckVersionList(const std::vector<uint8_t>& bytes) {
    VersionInfoList list;
    if (!list.LoadData(bytes)) return;
    const std::string text = list.ToJsonString();
    const auto packed = LzmaHelper::CompressM2M(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    VersionInfoList again;
    Require(again.LoadData(packed), "a written version list loads");
    Require(again.mVersions == list.mVersions, "a version list survives writing");
}

template <typename Record, typename Check>
void CheckDocument(const std::string& text, Check check) {
    Record record;
    try {
        record.Parse(text);
    } catch (const BvException&) {
        return;
    }
    check(record);
    Require(record.ToJsonString() == "{}", "documents write nothing back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Refused inputs are logged; the run's output stays readable without them.
        CLogSetLogFunc([](const CLogRecord&) {});
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> bytes(data, data + size);
    CheckVersionList(bytes);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same text as a server's version reply would carry it.
    CheckVersionList(LzmaHelper::CompressM2M(data, size));

    // A task list reads whole tasks or stops with its one error; every task is the manager's.
    {
        UpdateTaskManager manager;
        try {
            manager.Parse(text);
        } catch (const BvException& error) {
            Require(std::string(error.what()) == "Unserialize task info file failed" ||
                        std::string(error.what()).find("json") != std::string::npos,
                    "a task list fails with its own texts");
        }
        for (UpdateTask* task : manager.Tasks()) Require(task->parent() == &manager, "tasks belong to the manager");
    }
    CheckDocument<ModuleUrlControl>(text, [](const ModuleUrlControl& r) {
        for (const auto& entry : r.mUrls) Require(!entry.second.empty(), "modules list at least one URL");
    });
    CheckDocument<UpdateLogUrlControl>(text, [](const UpdateLogUrlControl& r) {
        for (const auto& entry : r.mUpgradeLogUrls) Require(!entry.second.empty(), "languages list a page");
        for (const auto& entry : r.mPromotionUrls) Require(!entry.second.empty(), "languages list a page");
        (void)r.GetUpgradeLogUrls("de");
    });
    CheckDocument<DeviceModelUrl>(text, [](const DeviceModelUrl&) {});
    CheckDocument<ModelUpdateInfo>(text, [](const ModelUpdateInfo& r) {
        Require(r.mModels.size() == r.mModelList.size(), "the model list holds what the map holds");
    });
    CheckDocument<ModelSizeInfo>(text, [](const ModelSizeInfo&) {});
    return 0;
}
