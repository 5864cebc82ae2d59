#pragma once
// A version number of up to four dotted parts (major.minor.build.revision), parsed from text,
// compared part by part as numbers and written back. An absent part is -1; present parts always
// form a prefix. Parse failures throw VersionException.

#include <cstdint>
#include <string>

class QString;

class Version {
public:
    // Every part absent.
    Version();
    // "1.2.3": up to four parts, each read like std::stoi (leading blanks, a sign, trailing text
    // ignored). Throws VersionException "pares version <text>".
    explicit Version(const std::string& text);
    // major.minor; throws VersionException "Set version %d.%d" for a negative part or 0.0.
    Version(int32_t majorPart, int32_t minorPart);
    Version(const Version&) = default;
    Version& operator=(const Version&) = default;

    // Strictly newer; an absent part on either side ends the comparison with false.
    bool IsNewerThan(const Version& other) const;
    // The first n present parts joined with "."; empty when major is absent or n <= 0.
    std::string ToString(int n) const;
    // For display: n >= 4 gives the present parts ("0.0.0" when none); n <= 3 gives major (-1 when
    // absent) and up to n - 1 further present parts.
    QString ToQString(int n) const;

    int32_t major = -1;
    int32_t minor = -1;
    int32_t build = -1;
    int32_t revision = -1;
};
