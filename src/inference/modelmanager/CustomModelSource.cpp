/*
 * Defines the virtual destructor that lets implementers be destroyed through this interface.
 */
#include "src/inference/modelmanager/CustomModelSource.h"

CustomModelSource::~CustomModelSource() = default;
