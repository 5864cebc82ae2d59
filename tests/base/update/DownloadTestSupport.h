#pragma once
// Small helpers of the download tests: seeded random bytes, digests and files.

#include <cstdint>
#include <random>
#include <string>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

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
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when missing.
inline long ProcessStatusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Measures how far the process's resident memory rises above where it stood at construction: the
// high-water mark starts again from the present (clear_refs 5).
class MemoryRise {
public:
    // AddressSanitizer keeps freed blocks resident in its quarantine (256 MB by default), so there the
    // rise says nothing about what the code holds; those builds check the same paths for memory
    // errors instead.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kMeasurable = false;
#else
    static constexpr bool kMeasurable = true;
#endif

    MemoryRise() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        baseKb = ProcessStatusKb("VmRSS");
    }
    // The highest rise so far in MiB.
    long PeakMiB() const { return (ProcessStatusKb("VmHWM") - baseKb) / 1024; }

private:
    long baseKb = 0;
};
