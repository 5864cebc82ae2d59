/*
 * A test steers a load by writing orders into a file: the load picks a decoder by extension, and
 * the fake decoder reads the file's text to choose delay, size, type or refusal. The decoders come
 * from a process-wide data root that is built on first use and then shared, so its state carries
 * over from one test to the next. A Recorder collects progress reports and manager events from any
 * thread in one list under one mutex, which lets a test compare their order. It has to outlive the
 * load whose callback it supplies.
 */
#pragma once
// Helpers of the resource-list tests: a concrete cell, fake resources and decoder plug-ins (steered
// by the text of the files they open), a test data root that registers the fakes, a log capture and
// recorders of progress reports and manager events. Every wait is bounded.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/decoders/image/IDecoderPlugin.h"
#include "src/foundation/log/CLog.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LoadingResourceProgress.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/LocalResourceManagerEventParams.h"
#include "src/host/resources/MissResourceProgress.h"
#include "src/host/resources/PackResource.h"
#include "tests/support/LogCapture.h"
#include "src/foundation/utils/EventManager.h"
#include "src/foundation/utils/FileOperations.h"

namespace restest {

using namespace std::chrono_literals;
// An upper limit, not a pause: the waits end as soon as their condition holds, so only a failing
// test takes this long.
constexpr auto kWait = std::chrono::seconds(20);

// A plain node for the cell-tree tests; its children are TestCells too.
class TestCell : public Cell {
public:
    explicit TestCell(const std::string& title = "", const std::string& uuid = "") : Cell(uuid) {
        if (!title.empty()) SetTitle(title, false);
    }
    // The type member is not copied here and gets its default again, so the clone of a cell whose
    // type was changed reports "TestCell".
    TestCell(const TestCell& source) : Cell(source) {}
    std::string GetType() const override { return type; }
    CellPtr Clone(CellPtr& out) override {
        out = std::make_shared<TestCell>(*this);
        return out;
    }
    // An unknown name leaves out untouched and returns it, so the caller gets back whatever it
    // passed in.
    CellPtr CreateCell(const std::string& name, CellPtr& out) override {
        if (name == "TestCell") out = std::make_shared<TestCell>();
        return out;
    }
    // Public and writable, so that a test can make a cell report another type.
    std::string type = "TestCell";
};

inline std::shared_ptr<TestCell> MakeCell(const std::string& title) {
    return std::make_shared<TestCell>(title);
}

class FakeStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// A resource of any type; an image one carries a picture stream of the given size.
class FakeResource : public EffectResource {
public:
    // The title is the file name part of the path. Width and height count only for an image; with
    // other kinds the stream stays null, and so does the result of GetVideoStream.
    FakeResource(const std::string& path, ResourceType kind, int width = 64, int height = 48) {
        SetType(kind);
        SetPath(path);
        SetTitle(FileOperations::GetFileName(path));
        SetUuid("");
        if (kind == kResourceImage) {
            stream = std::make_shared<FakeStream>();
            stream->width = width;
            stream->height = height;
        }
    }
    std::shared_ptr<VideoStream> GetVideoStream() override { return stream; }
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override { return {}; }

    std::shared_ptr<VideoStream> stream;
};

// An empty uuid keeps the one the FakeResource constructor has set. The pack has no entry yet; a
// test makes one by adding the pack to a folder.
inline std::shared_ptr<PackResource> MakePack(const std::string& path, ResourceType kind = kResourceImage,
                                              const std::string& uuid = "") {
    auto resource = std::make_shared<FakeResource>(path, kind);
    if (!uuid.empty()) resource->SetUuid(uuid);
    return std::make_shared<PackResource>(resource);
}

// The stream is closed on return, so the text can be read by whoever opens the file next. Earlier
// content is replaced.
inline void WriteFile(const std::string& path, const std::string& text = "") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that cannot be opened gives an empty string, which ReadOrders turns into the default
// orders.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a fake decoder does with a file, read from its text: "size=WxH" (default 64x48),
// "delay=N" (milliseconds before answering), "type=N" (resource type, default image), "refuse".
struct FileOrders {
    int width = 64;
    int height = 48;
    int delayMs = 0;
    int type = kResourceImage;
    bool refuse = false;
};

// Splits the text at spaces and line ends and tries every pattern on every word. A pattern that
// does not match leaves its targets alone, so defaults survive: "size=10x20 delay=5" gives 10 by
// 20 after 5 ms with type and refusal unchanged, and "size=10" alone changes the width and keeps
// height 48.
inline FileOrders ReadOrders(const std::string& path) {
    FileOrders orders;
    const std::string text = ReadFile(path);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(" \n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(pos, end - pos);
        std::sscanf(word.c_str(), "size=%dx%d", &orders.width, &orders.height);
        std::sscanf(word.c_str(), "delay=%d", &orders.delayMs);
        std::sscanf(word.c_str(), "type=%d", &orders.type);
        if (word == "refuse") orders.refuse = true;
        // Steps over the separator. After the last word this lands one past the end, which stops
        // the loop; two separators in a row yield an empty word that matches nothing.
        pos = end + 1;
    }
    return orders;
}

inline SupportedExtensionEntry ImageList(std::vector<std::string> extensions) {
    return SupportedExtensionEntry{2, {ExtensionGroup{"image", std::move(extensions)}}};
}

// Opens what its image list names as a resource of the type and size the file's text asks for;
// counts the files it opened.
class FakeImageDecoder : public IDecoderPlugin {
public:
    explicit FakeImageDecoder(std::vector<SupportedExtensionEntry> list) : formats(std::move(list)) {}
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override { return formats; }
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value&) override { return {}; }
    std::shared_ptr<Resource> OpenResource(std::string path) override {
        // Counted before the delay, while opened is counted after it. A test can therefore tell
        // from started being ahead of opened that a file is still being worked on.
        ++started;
        const FileOrders orders = ReadOrders(path);
        if (orders.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(orders.delayMs));
        ++opened;
        // A refusal is a null result rather than an exception, and the file has already been
        // counted as opened.
        if (orders.refuse) return {};
        return std::make_shared<FakeResource>(path, orders.type, orders.width, orders.height);
    }

    std::vector<SupportedExtensionEntry> formats;
    // Atomic because a load may call the decoder on one thread while the test reads the counts on
    // another.
    std::atomic<int> started{0};
    std::atomic<int> opened{0};
};

// Fails by exception, the counterpart to a decoder that refuses with a null result.
class ThrowingDecoder : public IDecoderPlugin {
public:
    explicit ThrowingDecoder(std::vector<SupportedExtensionEntry> list) : formats(std::move(list)) {}
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override { return formats; }
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value&) override { return {}; }
    std::shared_ptr<Resource> OpenResource(std::string path) override {
        // Only the file name goes into the message, so the expected text does not depend on the
        // folder a test works in.
        throw std::runtime_error("decoder broke on " + FileOperations::GetFileName(path));
    }

    std::vector<SupportedExtensionEntry> formats;
};

// The decoders of the test data root, in registration order: "throwingdecoder" (".thr"),
// "opencvdecoder" (the default: ".png", ".jpg", ".jpeg", ".thr", ".snd"; ".snd" files open as audio).
inline void* CreateThrowing(const PluginCreateInfo*) {
    // The pointer is converted to IDecoderPlugin before it becomes void*, because DestroyDecoder
    // casts it back to exactly that type. Returning the derived pointer directly would make that
    // cast invalid wherever the two addresses differ.
    IDecoderPlugin* decoder = new ThrowingDecoder({ImageList({".thr"})});
    return decoder;
}
// Lists ".thr" as well, so that extension is claimed by two decoders, one that throws and one that
// can open the file.
inline void* CreateImages(const PluginCreateInfo*) {
    IDecoderPlugin* decoder = new FakeImageDecoder({ImageList({".png", ".jpg", ".jpeg", ".thr", ".snd"})});
    return decoder;
}

inline int32_t DestroyDecoder(void* object) {
    delete static_cast<IDecoderPlugin*>(object);
    return 0;
}

// Type and name are passed twice, inside the record and as arguments, and both pairs have to stay
// equal.
inline void Register(const PluginHostInterface* host, const char* name,
                     PluginRegistration::CreateFunction create) {
    PluginRegistration info;
    info.type = "decoder";
    info.name = name;
    info.vendor = "brevanti";
    info.major = 1;
    info.minor = 0;
    info.create = create;
    info.destroy = DestroyDecoder;
    host->RegisterPlugin("decoder", name, &info, host->host);
}

// The order of the two calls is the registration order, which concerns ".thr" because both
// decoders list it. There is no plug-in state to hand back, hence null.
inline void* FakeDecodersInit(const PluginHostInterface* host) {
    Register(host, "throwingdecoder", CreateThrowing);
    Register(host, "opencvdecoder", CreateImages);
    return nullptr;
}

// The process's data root with the fake decoders registered (made once).
inline std::shared_ptr<CNuvrelData> TestDataRoot() {
    // A static local is initialised once even when several threads arrive together; the later ones
    // wait until the lambda has returned.
    static const std::shared_ptr<CNuvrelData> root = [] {
        auto data = std::make_shared<CNuvrelData>();
        // The libraries must be set before initPluginEnvironment starts the loading, otherwise the
        // fake decoders would not be part of it.
        data->SetStaticPluginLibraries(
            {{"FakeDecoderPlugin", "Fake Decoder", StaticPluginLibrary::Decoder, FakeDecodersInit}});
        data->initPluginEnvironment(nullptr, nullptr);
        // The root is published as the process's instance only after this wait, so that users of
        // the instance find the decoders registered.
        EXPECT_TRUE(data->WaitLoadingFinished(kWait));
        CNuvrelData::SetInstance(data);
        EXPECT_EQ(CNuvrelData::GetInstance(), data) << "another data root was stored first";
        return data;
    }();
    return root;
}

// The test data root's image decoder.
inline FakeImageDecoder* TestImageDecoder() {
    // Called for its effect: without it the decoders might not be registered yet and the lookup
    // would find nothing.
    TestDataRoot();
    for (IDecoderPlugin* decoder : GetDecodersForExtension("png")) {
        // Decoders of other classes are skipped. The caller does not own the returned pointer,
        // since DestroyDecoder deletes the object.
        if (auto* images = dynamic_cast<FakeImageDecoder*>(decoder)) return images;
    }
    return nullptr;
}

// Waits until `condition` holds, checking every few milliseconds; false after the time-out.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWait) {
    // The steady clock is not moved by changes of the system time. The condition is tested before
    // the deadline, so it is checked at least once even with a time-out of zero.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using LogCapture = testsupport::LogCapture;

// One thing that happened during a load, in the order seen: a progress report or a manager event.
struct Happening {
    // Tells which half of the fields is filled; the other half keeps its defaults. A step of -1
    // also marks a report that was not a LoadingResourceProgress.
    bool isEvent = false;
    // Report.
    int32_t status = 0;
    int32_t step = -1;
    int32_t current = 0;
    int32_t total = 0;
    std::string filePath;
    std::string message;
    std::vector<std::string> missingPaths;
    // Event.
    int32_t type = -1;
    // The shared pointers keep recorded cells alive as long as the record or a copy of it exists,
    // which matters to a test that expects a cell to be destroyed.
    std::shared_ptr<Cell> folder;
    std::shared_ptr<Cell> cell;
    bool flag = true;
    std::vector<std::shared_ptr<Cell>> cells;
    std::vector<std::string> paths;
};

// Records the reports of one progress callback and the events of one manager in one sequence.
class Recorder {
public:
    // Without a sender only progress reports are recorded.
    explicit Recorder(const std::shared_ptr<EventManager>& sender = nullptr) : events(sender) {
        if (events) listener = events->Add(&Recorder::OnEvent, this, "recorder");
    }
    // The manager holds this object's address as user data, so the listener has to go before the
    // memory does.
    ~Recorder() {
        if (events) events->Remove(listener);
    }
    // A copy would be unknown to the manager, and its destructor would remove the original's
    // listener.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The callback captures this object and expects User() as its user pointer, so the two have to
    // be handed over together.
    ProgressCallback Callback() {
        return [this](const ProgressBase* progress, void* user) {
            EXPECT_EQ(user, static_cast<void*>(this));
            Happening seen;
            // The values are copied out now, because the progress object comes as a bare pointer
            // and need not outlive the call.
            seen.status = progress->GetStatus();
            progress->GetProgress(&seen.current, &seen.total);
            seen.message = progress->GetMessage();
            if (auto* load = dynamic_cast<const LoadingResourceProgress*>(progress)) {
                seen.step = load->GetStep();
                seen.filePath = load->GetFilePath();
            }
            if (auto* check = dynamic_cast<const MissResourceProgress*>(progress)) {
                seen.missingPaths = check->GetMissingPaths();
            }
            Push(std::move(seen));
            return true;
        };
    }
    void* User() { return this; }

    // Waits for a report with DONE or EXCEPTION.
    bool WaitForEnd(std::chrono::milliseconds timeout = kWait) {
        // The whole history is searched, so with a second load on the same recorder the end of the
        // first one already satisfies the wait.
        return WaitFor(
            [](const Happening& h) {
                return !h.isEvent && (h.status == ProgressBase::DONE || h.status == ProgressBase::EXCEPTION);
            },
            timeout);
    }
    bool WaitFor(const std::function<bool(const Happening&)>& wanted,
                 std::chrono::milliseconds timeout = kWait) {
        // The condition runs with the mutex held. It must not call All, Reports or the other
        // methods that lock, since a std::mutex cannot be locked twice by one thread. Reports that
        // came before the call count too.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            for (const Happening& h : seen) {
                if (wanted(h)) return true;
            }
            return false;
        });
    }
    // Returns a copy, so a test can walk through it while other threads go on recording.
    std::vector<Happening> All() {
        std::lock_guard<std::mutex> guard(mutex);
        return seen;
    }
    std::vector<Happening> Reports() {
        std::vector<Happening> result;
        // The loop runs over the copy made by All, so moving elements out of it leaves the
        // recording untouched.
        for (Happening& h : All()) {
            if (!h.isEvent) result.push_back(std::move(h));
        }
        return result;
    }
    std::vector<Happening> Events() {
        std::vector<Happening> result;
        for (Happening& h : All()) {
            if (h.isEvent) result.push_back(std::move(h));
        }
        return result;
    }
    // Reports of the given step with status PROGRESSING.
    std::vector<Happening> Steps(int32_t step) {
        std::vector<Happening> result;
        for (Happening& h : Reports()) {
            if (h.status == ProgressBase::PROGRESSING && h.step == step) result.push_back(std::move(h));
        }
        return result;
    }

private:
    static void OnEvent(void* user, std::shared_ptr<EventParams> event) {
        auto* self = static_cast<Recorder*>(user);
        auto* params = dynamic_cast<LocalResourceManagerEventParams*>(event.get());
        // An event with other parameters fails the test and returns here, so nothing is recorded
        // for it.
        ASSERT_NE(params, nullptr);
        Happening seen;
        seen.isEvent = true;
        seen.type = params->type;
        seen.folder = params->folder;
        seen.cell = params->cell;
        seen.flag = params->flag;
        seen.cells = params->cells;
        seen.paths = params->paths;
        self->Push(std::move(seen));
    }
    // Reports and events both come through here, and the one lock gives them a single order. Every
    // waiter is woken, because each may be looking for something different.
    void Push(Happening h) {
        std::lock_guard<std::mutex> guard(mutex);
        seen.push_back(std::move(h));
        changed.notify_all();
    }

    // Shared ownership keeps the manager alive until the destructor has removed the listener.
    std::shared_ptr<EventManager> events;
    EventManager::ListenerId listener = 0;
    // Guards seen; changed is signalled after every addition to it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Happening> seen;
};

// The titles of a folder's children in order.
inline std::vector<std::string> Titles(const std::shared_ptr<Cell>& folder) {
    std::vector<std::string> titles;
    for (const auto& child : folder->GetCells()) titles.push_back(child->GetTitle());
    return titles;
}

}  // namespace restest
