/*
 * Defines the constructor and destructor; registration and delivery are inherited unchanged.
 */
#include "src/foundation/utils/EventManagerSender.h"

EventManagerSender::EventManagerSender() = default;

EventManagerSender::~EventManagerSender() = default;
