/*
 * Gives the abstract bulk downloader its destructor and nothing else.
 */
#include "src/inference/modelmanager/BulkModelDownloader.h"

BulkModelDownloader::~BulkModelDownloader() = default;
