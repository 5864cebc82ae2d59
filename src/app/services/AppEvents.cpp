#include "app/services/AppEvents.h"

AppEvents::~AppEvents() = default;
