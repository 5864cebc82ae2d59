/*
 * Binds one cipher stream to one object: the constructor opens it, Process advances it and the end
 * of Impl closes it.
 */
#include "src/platform/lzma/PackageCipher.h"

#include "src/platform/lzma/PackageAesModule.h"

// The stream lives in the cipher module; this side holds only its handle.
struct PackageCipher::Impl {
    const PackageAesModule& module;
    void* cfb;
    Impl(const PackageAesModule& owner, void* stream) : module(owner), cfb(stream) {}
    // A copy would close the same handle a second time.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { module.CloseCfb(cfb); }
};

PackageCipher::PackageCipher(Direction direction, const uint8_t key[kKeySize], const uint8_t iv[kKeySize]) {
    const PackageAesModule& module = PackageAesModule::Get();
    impl = std::make_unique<Impl>(module, module.OpenCfb(direction == Direction::Encrypt, key, iv));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
PackageCipher::~PackageCipher() = default;

void PackageCipher::Process(uint8_t* data, size_t length) {
    if (length == 0) return;
    impl->module.ProcessCfb(impl->cfb, data, length);
}
