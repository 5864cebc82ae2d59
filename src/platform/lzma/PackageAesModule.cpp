/*
 * Loads the AES module once per process, looks up its four C functions and turns the failures they
 * report into LzmaException. Get does the loading and hands out the one shared instance, so the
 * other methods are reached only after loading ended without an exception. A CFB stream goes
 * through OpenCfb, any number of ProcessCfb calls and one CloseCfb, while CbcBlock stands alone
 * and leaves no stream to close.
 */
#include "src/platform/lzma/PackageAesModule.h"

#include <exception>
#include <mutex>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/Logging.h"
#include "src/platform/lzma/LzmaException.h"

namespace {

// The module's name (src/platform/lzma/aes): beside the program unless absolute.
constexpr const char* kModule = PM_PACKAGE_AES_MODULE;
constexpr size_t kErrorSize = 512;

// The cast takes its type from the member passed in, so that member's declared signature must
// match the exported function's, argument for argument.
template <typename Pointer>
void Find(const DynamicLoading& file, const char* name, Pointer& pointer) {
    pointer = reinterpret_cast<Pointer>(file.GetFunction(name));
}

[[noreturn]] void Fail(const std::string& what, const char* detail, const char* origin) {
    throw LzmaException(detail[0] != '\0' ? what + ": " + detail : what, BV_ORIGIN(origin));
}

}  // namespace

std::string PackageAesModule::Path() {
    return kModule[0] == '/' ? std::string(kModule) : diropt::CurrentPath() + "/" + kModule;
}

const PackageAesModule& PackageAesModule::Get() {
    static std::once_flag once;
    static PackageAesModule module;
    static std::string failure;
    // Never unloaded, as a linked library would not be: a package job still running while the
    // process ends keeps its functions.
    static DynamicLoading* file = nullptr;
    // The handler swallows the exception, so the call counts as done and a failed load is not
    // tried again; were it to escape, call_once would run the lambda on the next call.
    std::call_once(once, [] {
        file = new DynamicLoading;
        std::string path = kModule;
        try {
            path = Path();
            file->Load(path);
            Find(*file, "PmAesCfbOpen", module.open);
            Find(*file, "PmAesCfbProcess", module.process);
            Find(*file, "PmAesCfbClose", module.close);
            Find(*file, "PmAesCbcBlock", module.cbcBlock);
        } catch (const std::exception& e) {
            failure = "the package cipher module could not be loaded: " + path + ": " +
                      DynamicLoading::OneLine(e.what());
            delete file;
            file = nullptr;
            // Every package operation fails with this text; the first is the news.
            LOG_ERROR("%s", failure.c_str());
        }
    });
    // Pointers found before a failure may still be set, so this text, not the pointers, decides
    // whether the module may be used.
    if (!failure.empty()) throw LzmaException(failure, BV_ORIGIN("PackageAesModule::Get"));
    return module;
}

void* PackageAesModule::OpenCfb(bool encrypt, const uint8_t* key, const uint8_t* iv) const {
    char error[kErrorSize];
    void* cfb = open(encrypt ? 1 : 0, key, iv, error, sizeof error);
    if (cfb == nullptr) Fail("the package cipher cannot be made", error, "PackageAesModule::OpenCfb");
    return cfb;
}

void PackageAesModule::ProcessCfb(void* cfb, uint8_t* data, size_t length) const {
    char error[kErrorSize];
    if (!process(cfb, data, length, error, sizeof error))
        Fail("the package cipher failed", error, "PackageAesModule::ProcessCfb");
}

void PackageAesModule::CloseCfb(void* cfb) const {
    close(cfb);
}

void PackageAesModule::CbcBlock(bool encrypt, const uint8_t* key, const uint8_t* iv, uint8_t* block) const {
    char error[kErrorSize];
    if (!cbcBlock(encrypt ? 1 : 0, key, iv, block, error, sizeof error))
        Fail("the package key cannot be wrapped", error, "PackageAesModule::CbcBlock");
}
