#include "modelmanager/BulkModelDownloader.h"

BulkModelDownloader::~BulkModelDownloader() = default;
