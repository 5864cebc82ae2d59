#include "src/platform/lzma/LzmaFileData.h"
