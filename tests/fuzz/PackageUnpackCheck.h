#pragma once
// The package fuzz entries' common run: a package file is unpacked into an output folder and into
// memory, and the job's promises are checked. A failed job leaves the output folder as it found it,
// no job writes outside it or through a link planted there, and only a successful memory job hands
// records over.

#include <filesystem>

namespace fuzzsupport {

// `scratch` holds the package and the output folder `output` (which may be a link to a folder in
// `scratch`); everything else in `scratch` must come through unchanged. With `memory`, the package
// is also unpacked into memory.
void UnpackAndCheck(const char* entry, const std::filesystem::path& scratch,
                    const std::filesystem::path& package, const std::filesystem::path& output, bool memory);

}  // namespace fuzzsupport
