#pragma once
// ExifMetaData's Exiv2 work, done by the module libExifExiv2.so beside the program (src/base/imageoutput/exiv2),
// which is loaded with the first EXIF block or ICC profile read or written so that Exiv2 (and its
// relocations) never load with the program. Loaded once per process and kept until it ends, as a
// linked library would be. A module that cannot be loaded gives no table (null), never a crash: the
// file and the loader's reason are logged once at ERROR and kept for the callers' messages.
//
// The table holds the module's C functions (src/base/imageoutput/exiv2/ExifExiv2.cpp says what each does):
// opaque blocks, plain values, and Exiv2's text in the caller's buffer on failure.

#include <cstddef>
#include <cstdint>
#include <string>

class ExifModule {
public:
    // The buffer size for the module's error texts.
    static constexpr size_t kErrorSize = 512;

    // The loaded module, or null when it cannot be loaded (on this and every later call).
    static const ExifModule* Get();
    // Why the module could not be loaded ("the EXIF module could not be loaded: ", the file and the
    // loader's text); empty while it is loaded or not yet asked for.
    static std::string Failure();

    using Put = void (*)(void* sink, const unsigned char* bytes, size_t n);
    using Take = void (*)(void* sink, const char* key, const char* type, const char* value);

    void* (*newBlock)(char* error, size_t size) = nullptr;
    void* (*copy)(const void* block, char* error, size_t size) = nullptr;
    void (*free)(void* block) = nullptr;
    // A block and the file's ICC profile from one read. The entries are found by name: a module of a
    // build whose entries differ (one with a read of the block alone) does not load, never a call
    // through the wrong signature.
    int (*readWithIcc)(const char* path, void** block, Put put, void* sink, int* opened, char* error,
                       size_t size) = nullptr;
    int (*write)(const char* path, const void* block, int* opened, char* error, size_t size) = nullptr;
    int (*encode)(const void* block, Put put, void* sink, char* error, size_t size) = nullptr;
    int (*writeMemory)(const unsigned char* data, size_t length, const void* block, Put put, void* sink,
                       char* error, size_t size) = nullptr;
    int (*iccProfile)(const unsigned char* data, size_t length, Put put, void* sink, int* opened, char* error,
                      size_t size) = nullptr;
    size_t (*count)(const void* block) = nullptr;
    int (*byteOrder)(const void* block) = nullptr;  // 0 none, 1 little-endian, 2 big-endian
    int (*entries)(const void* block, Take take, void* sink, char* error, size_t size) = nullptr;
    int (*intValue)(const void* block, const char* key, int64_t* value) = nullptr;
    int (*rational)(const void* block, const char* key, int64_t* numerator, int64_t* denominator) = nullptr;
    int (*comment)(const void* block, const char* key, int* charset, int* order, Put put,
                   void* sink) = nullptr;
    int (*setShort)(void* block, const char* key, uint16_t value, char* error, size_t size) = nullptr;
    int (*setLong)(void* block, const char* key, uint32_t value, char* error, size_t size) = nullptr;
    int (*setRational)(void* block, const char* key, uint32_t numerator, uint32_t denominator, char* error,
                       size_t size) = nullptr;
    int (*setText)(void* block, const char* key, const char* text, char* error, size_t size) = nullptr;
    int (*setComment)(void* block, const char* key, const unsigned char* raw, size_t length, int order,
                      char* error, size_t size) = nullptr;
    int (*eraseKey)(void* block, const char* key, char* error, size_t size) = nullptr;
    int (*eraseGroup)(void* block, const char* group, char* error, size_t size) = nullptr;

    ExifModule(const ExifModule&) = delete;
    ExifModule& operator=(const ExifModule&) = delete;

private:
    ExifModule() = default;
    ~ExifModule() = default;
    // The module's file: beside the program unless the configured name is absolute.
    static std::string Path();
};
