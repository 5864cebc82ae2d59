/*
 * Makes test payloads that can be built again from a seed and moves them to and from disk,
 * reporting failure through return values, not exceptions.
 */
#pragma once
// Small helpers of the download tests: seeded random bytes, digests and files.

#include <cstdint>
#include <random>
#include <string>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

// The same size and seed give the same bytes each time.
inline QByteArray RandomBytes(qsizetype size, uint32_t seed) {
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator() & 0xFF);
    return bytes;
}

inline std::string Md5Of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

inline QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    // An unreadable file looks like an empty one.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write also counts as failure.
    return file.write(bytes) == bytes.size();
}
