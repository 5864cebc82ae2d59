#pragma once
// Collects the log lines written while it lives (level and text), for the effect tests.

#include <mutex>
#include <string>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

using LogLines = testsupport::LogCapture;
