/*
 * Reads a dotted version text into up to four numbers, compares two versions and writes one back
 * as text. The text constructor splits at the dots and hands the pieces to ParsePart in order, so
 * parts that were not given stay at -1. The comparison and both formatters stop at the first
 * negative part after major.
 */
#include "src/foundation/utils/VersionOperations.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <QString>

#include "src/foundation/utils/StringHelper.h"
#include "src/foundation/utils/VersionException.h"

namespace {

// std::stoi's reading of one piece; false when it holds no number or one beyond 32 bits.
bool ParsePart(const std::string& piece, int32_t& value) {
    const char* begin = piece.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a valid piece.
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    // Where long has 64 bits, 3000000000 is read without ERANGE, and only the comparison with
    // INT32_MAX refuses it.
    if (end == begin || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
    value = static_cast<int32_t>(number);
    return true;
}

}  // namespace

Version::Version() = default;

Version::Version(const std::string& text) {
    std::vector<std::string> pieces;
    SplitString(text, ".", pieces);
    const auto refuse = [&text]() {
        return VersionException(FormatString("pares version %s", text.c_str()),
                                BV_ORIGIN("Version::Version"));
    };
    // The count is checked first because the loop indexes parts, which has four entries.
    if (pieces.empty() || pieces.size() > 4) throw refuse();
    int32_t* parts[] = {&major, &minor, &build, &revision};
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A zero byte inside a piece would end the number early and hide the rest.
        if (pieces[i].find('\0') != std::string::npos || !ParsePart(pieces[i], *parts[i])) throw refuse();
    }
}

// The members are assigned in the body: glibc's major()/minor() macros would take a
// member-initialiser list written with them.
Version::Version(int32_t majorPart, int32_t minorPart) {
    if (majorPart < 0 || minorPart < 0 || (majorPart == 0 && minorPart == 0)) {
        throw VersionException(FormatString("Set version %d.%d", majorPart, minorPart),
                               BV_ORIGIN("Version::Version"));
    }
    major = majorPart;
    minor = minorPart;
}

// Parts compare as numbers, so 1.10 is newer than 1.9. Between 1.2 and 1.2.3 the absent build
// gives false in both directions, so false does not prove that the other one is newer or equal.
bool Version::IsNewerThan(const Version& other) const {
    if (major != other.major) return major > other.major;
    const int32_t mine[] = {minor, build};
    const int32_t theirs[] = {other.minor, other.build};
    for (int i = 0; i < 2; ++i) {
        if (mine[i] < 0 || theirs[i] < 0) return false;
        if (mine[i] != theirs[i]) return mine[i] > theirs[i];
    }
    return revision >= 0 && other.revision >= 0 && revision > other.revision;
}

std::string Version::ToString(int n) const {
    if (major < 0 || n <= 0) return {};
    if (n == 1 || minor < 0) return FormatString("%d", major);
    if (n == 2 || build < 0) return FormatString("%d.%d", major, minor);
    if (n == 3 || revision < 0) return FormatString("%d.%d.%d", major, minor, build);
    return FormatString("%d.%d.%d.%d", major, minor, build, revision);
}

QString Version::ToQString(int n) const {
    if (n >= 4) {
        if (major < 0) return QStringLiteral("0.0.0");
        if (minor < 0) return QStringLiteral("%1").arg(major);
        if (build < 0) return QStringLiteral("%1.%2").arg(major).arg(minor);
        if (revision < 0) return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
        return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
    }
    // Major is written whatever n is, even 0; for 1.2.3 with n = 2 the loop runs once and gives
    // 1.2.
    QString text = QString::number(major);
    const int32_t rest[] = {minor, build, revision};
    for (int i = 0; i < n - 1 && i < 3; ++i) {
        if (rest[i] < 0) break;
        text += QLatin1Char('.') + QString::number(rest[i]);
    }
    return text;
}
