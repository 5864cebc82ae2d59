/*
 * Fills a package's list with separately allocated records, none shared.
 */
#include "src/platform/lzma/LzmaData.h"

void LzmaData::CreateFileData(int32_t n) {
    count = n;
    for (int32_t i = 0; i < n; ++i) files.push_back(std::make_shared<LzmaFileData>());
}
