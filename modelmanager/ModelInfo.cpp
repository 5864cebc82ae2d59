#include "modelmanager/ModelInfo.h"

ModelInfo::~ModelInfo() = default;
