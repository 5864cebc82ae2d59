/*
 * Answers false for every path without opening the file, after printing a flushed line.
 */
#include "src/platform/signature/FileSignature.h"

#include <cstdio>

#include "src/foundation/utils/StringHelper.h"

bool VerifyFileSignature(const std::u16string& path) {
    std::printf("The file \"%s\" is not signed.\n", WideToUtf8(path).c_str());
    std::fflush(stdout);
    return false;
}
