// Fuzz entry of the resource package reader on raw bytes: the input is a package file, unpacked into
// a folder and into memory. Whatever the bytes, the job fails cleanly or unpacks inside its output
// folder (see PackageUnpackCheck). Almost every mutation of the enciphered stream fails early; the
// structured entry (PackageLayoutFuzzTarget) reaches the file list and the writers.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "PackageUnpackCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    fuzzsupport::ScratchFolder scratch("pm-fuzz-packages");
    const std::filesystem::path package = scratch.Path() / "input.brp";
    fuzzsupport::WriteFile(package, data, size);
    const std::filesystem::path output = scratch.Path() / "out";
    std::filesystem::create_directory(output);
    fuzzsupport::UnpackAndCheck("fuzz_packages", scratch.Path(), package, output, true);
    return 0;
}
