#pragma once
// Helpers of the plug-in host tests: a log capture, fake decoder and effect plug-ins registered
// through the host table, and a recorder of progress notifications.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/decoders/image/IDecoderPlugin.h"
#include "src/foundation/log/CLog.h"
#include "src/model/pluginitems/ApplicationInitProgress.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "tests/support/LogCapture.h"
#include "src/base/text/IEffectPlugin.h"

namespace plugintest {

using LogCapture = testsupport::LogCapture;

// Builds an entry with a single group of extensions; the lists below use it for each fake format.
inline SupportedExtensionEntry Images(const std::string& label, std::vector<std::string> extensions) {
    return SupportedExtensionEntry{2, {ExtensionGroup{label, std::move(extensions)}}};
}

// Reports the formats it was given and opens nothing: both loading methods return null.
class FakeDecoder : public IDecoderPlugin {
public:
    // Parameter and member share the name: outside the parentheses it is the member, inside them
    // the parameter being moved from.
    explicit FakeDecoder(std::vector<SupportedExtensionEntry> list, std::string name = "")
        : formats(std::move(list)), name(std::move(name)) {}
    // Returns a reference into this object, so the list can be used just as long as the decoder
    // exists.
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override { return formats; }
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value&) override { return {}; }
    std::shared_ptr<Resource> OpenResource(std::string) override { return {}; }

    std::vector<SupportedExtensionEntry> formats;
    std::string name;
};

// The formats each fake decoder lists, by its registered name.
inline std::vector<SupportedExtensionEntry> FakeFormats(const std::string& name) {
    // ".jpg" is listed here and for ffmpegdecoder too, so the fakes include an extension that two
    // decoders claim. A name that is not known gives an empty list.
    if (name == "opencvdecoder") return {Images("common image", {".jpg", ".png", ".tif"})};
    if (name == "RawImageDecoder") return {Images("raw image", {".dng", ".cr2"})};
    if (name == "ffmpegdecoder") return {Images("common image", {".jpg", ".avif"})};
    if (name == "HEICDecoder") return {Images("heic image", {".heic"})};
    return {};
}

// The name in the creation record selects the formats, so it has to be one of the registered
// decoder names for the list to be filled.
inline void* CreateFakeDecoder(const PluginCreateInfo* info) {
    // The pointer is converted to the interface before it becomes void*, because
    // DestroyFakeDecoder turns it back into an IDecoderPlugin*. Going through void* with two
    // different types could give a wrong address.
    IDecoderPlugin* decoder = new FakeDecoder(FakeFormats(info->name), info->name);
    return decoder;
}

inline int32_t DestroyFakeDecoder(void* object) {
    delete static_cast<IDecoderPlugin*>(object);
    return 0;
}

// The record is a local variable and is gone after the call, so the host has to copy what it wants
// to keep.
inline void RegisterFake(const PluginHostInterface* host, const char* type, const char* name,
                         PluginRegistration::CreateFunction create) {
    PluginRegistration info;
    info.type = type;
    info.name = name;
    info.vendor = "brevanti";
    info.major = 1;
    info.minor = 0;
    info.create = create;
    // The destroy function deletes through the decoder interface, so it is set for decoders and
    // must not be given to a plug-in of another type.
    if (std::string(type) == "decoder") info.destroy = DestroyFakeDecoder;
    // The function in the table is a plain one and does not know its manager, so the table's host
    // is handed back with the call.
    host->RegisterPlugin(type, name, &info, host->host);
}

inline void* RawInit(const PluginHostInterface* host) {
    RegisterFake(host, "decoder", "RawImageDecoder", CreateFakeDecoder);
    // Null means that there is no release function to call when the library is given up.
    return nullptr;
}
inline void* OpenCVInit(const PluginHostInterface* host) {
    RegisterFake(host, "decoder", "opencvdecoder", CreateFakeDecoder);
    return nullptr;
}
inline void* FFmpegInit(const PluginHostInterface* host) {
    RegisterFake(host, "decoder", "ffmpegdecoder", CreateFakeDecoder);
    return nullptr;
}
// Throws before registering anything; passed to FakeLibraries, it plays a decoder library that
// fails at start-up.
inline void* ThrowingInit(const PluginHostInterface*) {
    throw std::runtime_error("codec table missing");
}
inline void* HEICInit(const PluginHostInterface* host) {
    RegisterFake(host, "decoder", "HEICDecoder", CreateFakeDecoder);
    return nullptr;
}

// An effect plug-in with two items; counts the resources made and the objects destroyed.
class FakeEffect : public IEffectPlugin {
public:
    // Shared by every FakeEffect in the process and not reset here, so a test that needs exact
    // numbers has to account for what ran before it. They are atomic so that several threads can
    // count at once.
    static inline std::atomic<int> created{0};
    static inline std::atomic<int> destroyed{0};
    ~FakeEffect() override { ++destroyed; }
    // Counts the request but returns a null resource; the counter is the evidence that the host
    // asked for one.
    std::shared_ptr<VideoEffectResource> CreateResource(const std::string&) override {
        ++created;
        return {};
    }
    // Two ids, so a host that asks for one resource per id adds 2 to the created counter for each
    // effect.
    std::vector<std::string> GetResourceIds() override { return {"item-1", "item-2"}; }
    std::vector<std::string> GetGroupNames(std::string*) override { return {}; }
    void ReleaseResource(std::shared_ptr<VideoEffectResource>& resource) override { resource.reset(); }
};

inline void* CreateFakeEffect(const PluginCreateInfo*) {
    // As with the decoder, the conversion to the interface comes before void*, so that the
    // receiver can cast back to IEffectPlugin*.
    IEffectPlugin* effect = new FakeEffect();
    return effect;
}
inline void* TextInit(const PluginHostInterface* host) {
    RegisterFake(host, "TextPlugin", "Text Style", CreateFakeEffect);
    return nullptr;
}

// The built-in table of this program with fakes in place of the real plug-ins; `ffmpeg` replaces
// the FFmpeg decoder's init.
inline std::vector<StaticPluginLibrary> FakeLibraries(PluginInitFunction ffmpeg = FFmpegInit) {
    // Four decoders come first and the text library last. An init function that fails in the third
    // row therefore has libraries both before and after it, which shows whether the others still
    // start.
    return {
        {"RawImageDecoderPlugin", "Raw Image Decoder", StaticPluginLibrary::Decoder, RawInit},
        {"OpenCVDecoderPlugin", "OpenCV Decoder", StaticPluginLibrary::Decoder, OpenCVInit},
        {"FFmpegDecoderPlugin", "FFmpeg Decoder", StaticPluginLibrary::Decoder, ffmpeg},
        {"InitHEICDecoderPlugin", "HEIC Decoder", StaticPluginLibrary::Decoder, HEICInit},
        {"BuildinTextPlugin", "Buildin Text", StaticPluginLibrary::Text, TextInit},
    };
}

// One notification as the receiver saw it.
struct Notification {
    int32_t status = 0;
    std::string message;
    // Keeps this value when the progress object is not an ApplicationInitProgress, so true by
    // itself does not prove that the receiver was told so.
    bool environmentReady = true;
    bool hasSub = false;
    // Means something only when hasSub is true; -1 marks that no sub-progress was seen.
    int32_t subStatus = -1;
    std::string subType;
};

// Records start-up notifications; Wait returns once DONE or EXCEPTION arrived, or at the time-out.
class ProgressRecorder {
public:
    // The returned function holds a plain pointer to this recorder, so the recorder must outlive
    // the last notification.
    ProgressCallback Callback() {
        return [this](const ProgressBase* progress, void* user) {
            // The sender has to pass back the value of User() unchanged; this checks that it
            // arrives.
            EXPECT_EQ(user, static_cast<void*>(this));
            Notification seen;
            seen.status = progress->GetStatus();
            seen.message = progress->GetMessage();
            // What the test needs is copied out of the progress object during the call, so no
            // pointer to it is kept. The casts give null for another kind of progress or a missing
            // sub-progress, and the defaults then stay.
            if (auto* init = dynamic_cast<const ApplicationInitProgress*>(progress)) {
                seen.environmentReady = init->environmentReady;
                if (auto* sub = dynamic_cast<const PluginLoadingProgress*>(init->GetSubProgress())) {
                    seen.hasSub = true;
                    seen.subStatus = sub->GetStatus();
                    seen.subType = sub->GetPluginType();
                }
            }
            // The lock is taken after the notification has been read, so it covers just the list
            // and the wake-up.
            std::lock_guard<std::mutex> guard(mutex);
            seenList.push_back(seen);
            changed.notify_all();
            return true;
        };
    }
    // To be passed along with Callback(), which compares it with its own recorder.
    void* User() { return this; }
    bool WaitForEnd(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before the first wait, so an end that has already arrived
        // returns at once. The result is false if the time runs out without one.
        return changed.wait_for(lock, timeout, [this] {
            // The whole list is searched, not just its last entry, so an end status still counts
            // when further notifications came after it.
            for (const Notification& n : seenList) {
                if (n.status == ProgressBase::DONE || n.status == ProgressBase::EXCEPTION) return true;
            }
            return false;
        });
    }
    // Returns a copy made under the lock, so the caller can go through it while more notifications
    // arrive.
    std::vector<Notification> Seen() {
        std::lock_guard<std::mutex> guard(mutex);
        return seenList;
    }
    std::vector<int32_t> Statuses() {
        std::vector<int32_t> result;
        // Seen() takes the lock itself. Locking here as well would block forever, because
        // std::mutex cannot be taken twice by one thread.
        for (const Notification& n : Seen()) result.push_back(n.status);
        return result;
    }

private:
    // Guards seenList, which the notifying thread fills while the test thread reads it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Notification> seenList;
};

}  // namespace plugintest
