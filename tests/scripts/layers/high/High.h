/*
 * Declares the function whose result decides the tool's exit status.
 */
#pragma once

int HighValue();
