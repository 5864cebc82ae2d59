#pragma once
// The package cipher's AES modes, done by the module libPackageAes.so beside the program
// (src/platform/lzma/aes), which is loaded with the first package read or written so that crypto++ (and
// its relocations) never load with the program. Loaded once per process and kept until it ends, as
// a linked library would be. A module that cannot be loaded fails each package operation with an
// LzmaException naming the file and the loader's reason (logged once), never a crash.

#include <cstddef>
#include <cstdint>
#include <string>

class PackageAesModule {
public:
    static constexpr size_t kSize = 16;  // AES-128: key, IV and block

    // The loaded module; throws LzmaException ("the package cipher module could not be loaded: ",
    // the file and the loader's text) when it cannot be, on this and every later call.
    static const PackageAesModule& Get();

    // A CFB-128 stream under `key` and `iv` (16 bytes each), freed with CloseCfb; throws
    // LzmaException with crypto++'s text when it cannot be made.
    void* OpenCfb(bool encrypt, const uint8_t* key, const uint8_t* iv) const;
    void ProcessCfb(void* cfb, uint8_t* data, size_t length) const;
    void CloseCfb(void* cfb) const;
    // Enciphers (or deciphers) one 16-byte block in place with a fresh CBC cipher.
    void CbcBlock(bool encrypt, const uint8_t* key, const uint8_t* iv, uint8_t* block) const;

    PackageAesModule(const PackageAesModule&) = delete;
    PackageAesModule& operator=(const PackageAesModule&) = delete;

private:
    PackageAesModule() = default;
    ~PackageAesModule() = default;
    // The module's file: beside the program unless the configured name is absolute.
    static std::string Path();

    void* (*open)(int encrypt, const unsigned char* key, const unsigned char* iv, char* error,
                  size_t size) = nullptr;
    int (*process)(void* cfb, unsigned char* data, size_t length, char* error, size_t size) = nullptr;
    void (*close)(void* cfb) = nullptr;
    int (*cbcBlock)(int encrypt, const unsigned char* key, const unsigned char* iv, unsigned char* block,
                    char* error, size_t size) = nullptr;
};
