#pragma once

// In a private/ folder: never public.
inline int LowStateValue() { return 0; }
