/*
 * Defines the virtual destructor through which derived model files are destroyed.
 */
#include "src/inference/modelmanager/ModelFile.h"

ModelFile::~ModelFile() = default;
