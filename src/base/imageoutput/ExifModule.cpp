#include "src/base/imageoutput/ExifModule.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The module's name (src/base/imageoutput/exiv2): beside the program unless absolute.
constexpr const char* kModule = PM_EXIF_MODULE;

template <typename Pointer>
void Find(const DynamicLoading& file, const char* name, Pointer& pointer) {
    pointer = reinterpret_cast<Pointer>(file.GetFunction(name));
}

// Exiv2's own messages: its errors as warnings (the caller decides what a failure means), the rest
// for debugging.
void ExivLog(int error, const char* text) {
    if (error) {
        LOG_WARN("Exiv2: %s", text);
    } else {
        LOG_DEBUG("Exiv2: %s", text);
    }
}

// Written once, inside the loading, before any caller can read it.
std::string& FailureText() {
    static std::string text;
    return text;
}

}  // namespace

std::string ExifModule::Path() {
    return kModule[0] == '/' ? std::string(kModule) : diropt::CurrentPath() + "/" + kModule;
}

const ExifModule* ExifModule::Get() {
    static std::once_flag once;
    static ExifModule module;
    static bool loaded = false;
    // Never unloaded, as a linked library would not be: a picture still being written while the
    // process ends keeps its functions.
    static DynamicLoading* file = nullptr;
    std::call_once(once, [] {
        file = new DynamicLoading;
        std::string path = kModule;
        try {
            path = Path();
            file->Load(path);
            int (*start)(void (*log)(int error, const char* text), char* error, size_t size) = nullptr;
            Find(*file, "PmExifStart", start);
            Find(*file, "PmExifNew", module.newBlock);
            Find(*file, "PmExifCopy", module.copy);
            Find(*file, "PmExifFree", module.free);
            Find(*file, "PmExifReadWithIcc", module.readWithIcc);
            Find(*file, "PmExifWrite", module.write);
            Find(*file, "PmExifEncode", module.encode);
            Find(*file, "PmExifWriteMemory", module.writeMemory);
            Find(*file, "PmExifIccProfile", module.iccProfile);
            Find(*file, "PmExifCount", module.count);
            Find(*file, "PmExifByteOrder", module.byteOrder);
            Find(*file, "PmExifEntries", module.entries);
            Find(*file, "PmExifInt", module.intValue);
            Find(*file, "PmExifRational", module.rational);
            Find(*file, "PmExifComment", module.comment);
            Find(*file, "PmExifSetShort", module.setShort);
            Find(*file, "PmExifSetLong", module.setLong);
            Find(*file, "PmExifSetRational", module.setRational);
            Find(*file, "PmExifSetText", module.setText);
            Find(*file, "PmExifSetComment", module.setComment);
            Find(*file, "PmExifEraseKey", module.eraseKey);
            Find(*file, "PmExifEraseGroup", module.eraseGroup);
            char error[kErrorSize];
            if (!start(&ExivLog, error, sizeof error)) throw std::runtime_error(error);
            loaded = true;
        } catch (const std::exception& e) {
            std::string& failure = FailureText();
            failure =
                "the EXIF module could not be loaded: " + path + ": " + DynamicLoading::OneLine(e.what());
            delete file;
            file = nullptr;
            // Every later read or write goes without EXIF; the first is the news.
            LOG_ERROR("%s", failure.c_str());
        }
    });
    return loaded ? &module : nullptr;
}

std::string ExifModule::Failure() {
    return FailureText();
}
