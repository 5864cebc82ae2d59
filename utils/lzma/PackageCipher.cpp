/*
 * Encrypts or decrypts package data in place with AES in CFB mode. The direction is fixed at
 * construction, and only that cipher object receives the key and IV. Cipher state carries over
 * between Process calls, so chunks must come in stream order, and a new stream needs a new object.
 */
#include "utils/lzma/PackageCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

struct PackageCipher::Impl {
    CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption encryption;
    CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption decryption;
    Direction direction;
};

PackageCipher::PackageCipher(Direction direction, const uint8_t key[kKeySize], const uint8_t iv[kKeySize])
    : impl(std::make_unique<Impl>()) {
    impl->direction = direction;
    // CFB_Mode's default feedback size is the cipher's block size: 128 bits for AES.
    if (direction == Direction::Encrypt)
        impl->encryption.SetKeyWithIV(key, kKeySize, iv, kKeySize);
    else
        impl->decryption.SetKeyWithIV(key, kKeySize, iv, kKeySize);
}

PackageCipher::~PackageCipher() = default;

void PackageCipher::Process(uint8_t* data, size_t length) {
    if (length == 0) return;
    if (impl->direction == Direction::Encrypt)
        impl->encryption.ProcessData(data, data, length);
    else
        impl->decryption.ProcessData(data, data, length);
}
