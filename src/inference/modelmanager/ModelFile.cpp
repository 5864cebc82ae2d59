#include "modelmanager/ModelFile.h"

ModelFile::~ModelFile() = default;
