#include "modelmanager/ModelDownloadTask.h"

ModelDownloadTask::~ModelDownloadTask() = default;
