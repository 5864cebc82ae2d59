/*
 * Defines the download task interface's destructor out of line, with default behaviour.
 */
#include "src/inference/modelmanager/ModelDownloadTask.h"

ModelDownloadTask::~ModelDownloadTask() = default;
