// The resource package cipher's AES work, in a module of its own that the package code loads with
// the first package it reads or writes (PackageAesModule), so that crypto++ never loads with the
// program. A C interface of plain bytes: no crypto++ type or exception crosses it; a failure comes
// back as 0 (or null) with crypto++'s text in the caller's buffer. Keys and IVs are 16 bytes.
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <cstddef>
#include <memory>

#include "src/foundation/module/ModuleBoundary.h"

namespace {

constexpr size_t kSize = 16;

}  // namespace

// An AES-128 CFB stream with 128-bit feedback (CFB_Mode's default for AES) that enciphers
// (`encrypt` non-zero) or deciphers; null on failure. Freed with PmAesCfbClose.
PM_MODULE_EXPORT void* PmAesCfbOpen(int encrypt, const unsigned char* key, const unsigned char* iv,
                                    char* error, size_t size) {
    CryptoPP::SymmetricCipher* made = nullptr;
    moduleboundary::Guarded(
        [&] {
            std::unique_ptr<CryptoPP::SymmetricCipher> cipher;
            if (encrypt)
                cipher = std::make_unique<CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption>();
            else
                cipher = std::make_unique<CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption>();
            cipher->SetKeyWithIV(key, kSize, iv, kSize);
            made = cipher.release();
        },
        error, size);
    return made;
}

// Enciphers or deciphers `length` bytes in place, continuing the stream of earlier calls.
PM_MODULE_EXPORT int PmAesCfbProcess(void* cfb, unsigned char* data, size_t length, char* error,
                                     size_t size) {
    return moduleboundary::Guarded(
        [&] { static_cast<CryptoPP::SymmetricCipher*>(cfb)->ProcessData(data, data, length); }, error, size);
}

PM_MODULE_EXPORT void PmAesCfbClose(void* cfb) {
    delete static_cast<CryptoPP::SymmetricCipher*>(cfb);
}

// Enciphers (or deciphers) one 16-byte block in place with a fresh AES-128 CBC cipher.
PM_MODULE_EXPORT int PmAesCbcBlock(int encrypt, const unsigned char* key, const unsigned char* iv,
                                   unsigned char* block, char* error, size_t size) {
    return moduleboundary::Guarded(
        [&] {
            if (encrypt) {
                CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cbc(key, kSize, iv);
                cbc.ProcessData(block, block, kSize);
            } else {
                CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cbc(key, kSize, iv);
                cbc.ProcessData(block, block, kSize);
            }
        },
        error, size);
}
