/*
 * Offers the sum without including either header it is built from.
 */
#pragma once

int LowValue();
