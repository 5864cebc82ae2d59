#include "modelmanager/CustomModelSource.h"

CustomModelSource::~CustomModelSource() = default;
