#pragma once
// The payload cipher of a resource package: AES-128 in CFB mode with 128-bit feedback, one
// continuous stream, so the data may be handed over in pieces of any size. The AES work is done by
// the package cipher module (PackageAesModule), loaded with the first cipher made.

#include <cstddef>
#include <cstdint>
#include <memory>

class PackageCipher {
public:
    enum class Direction { Encrypt, Decrypt };
    static constexpr size_t kKeySize = 16;

    // Throws LzmaException when the cipher module cannot be loaded (or refuses the key).
    PackageCipher(Direction direction, const uint8_t key[kKeySize], const uint8_t iv[kKeySize]);
    ~PackageCipher();
    PackageCipher(const PackageCipher&) = delete;
    PackageCipher& operator=(const PackageCipher&) = delete;

    // Enciphers or deciphers the bytes in place, continuing the stream of earlier calls.
    void Process(uint8_t* data, size_t length);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
