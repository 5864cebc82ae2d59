/*
 * Gives the abstract event hub its destructor outside the header.
 */
#include "src/app/services/AppEvents.h"

AppEvents::~AppEvents() = default;
