#include "utils/lzma/LzmaFileData.h"
