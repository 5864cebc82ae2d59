#pragma once
// The signature check of an executable file. Windows programs carry Authenticode signatures; this
// platform has no trust anchor for them, so no file passes: nothing unpacked from an update may be
// taken for a trusted program. Prints the reason to the standard output.

#include <string>

bool VerifyFileSignature(const std::u16string& path);
