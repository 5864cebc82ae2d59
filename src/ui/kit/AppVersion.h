#pragma once
// The application's version and release date. Both come from the build: CMake's project version
// and a stamp "year.month.day.hhmm" made at configure time from the last commit's date (see
// src/ui/kit/CMakeLists.txt). A build without a version gives every part -1.

#include <QString>

#include "src/foundation/utils/VersionOperations.h"

// The application version, read once per process (every part -1 for a build without one).
Version getAppVersion();
// Reads a dotted version text; empty or unreadable text gives every part -1.
Version parseAppVersion(const QString& text);
// Hands the version text to QCoreApplication::setApplicationVersion (the program calls it at start).
void installAppVersion();
// The build stamp of this build (may be empty).
QString buildStamp();
// "year.month.day" of a four-part stamp; any other stamp gives "2024.04.19".
QString releaseDateFromStamp(const QString& stamp);
