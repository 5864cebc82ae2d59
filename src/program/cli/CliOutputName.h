#pragma once
// The output name of one picture of the command line's run. It is decided once, before anything is
// written, and recorded in the resume record: the name recorded for the picture when it is one of
// this plan's, else the plan's name as --overwrite says (replaced, or kept, or numbered past the
// names on disk and those other pictures' records hold). The finished file then takes it in one
// step: replacing only a name that is this picture's, else exclusively, going on to the next
// number when another run took the name meanwhile. An output never takes an input's place.

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "src/base/imageoutput/ExportTarget.h"
#include "src/program/cli/CliInputs.h"

class CliManifest;

class CliOutputName {
public:
    // Every input file's device and inode.
    using InputFiles = std::set<std::pair<dev_t, ino_t>>;
    enum class Result { Ready, Skipped, Failed };

    CliOutputName(const CliInputs::Input& input, const std::filesystem::path& outDir, CliManifest& manifest,
                  const InputFiles& inputFiles, const std::string& overwrite);

    // Plans `name` in `folder` (made when missing), chooses the output name and records it. Ready,
    // or Skipped or Failed with the reason in `why`.
    Result Choose(const std::filesystem::path& folder, const std::string& name, std::string& why);
    // Gives the finished file `written` the chosen name, or the next free number when the name was
    // taken meanwhile (recorded again). Ready, or Skipped or Failed with the reason in `why`.
    Result Place(const std::string& written, std::string& why);
    const std::filesystem::path& Chosen() const { return chosen; }
    // The chosen name relative to the output folder, as the record keeps it.
    std::string Relative() const;

private:
    // The recorded name, when it is one of this plan's (the options may have changed since).
    bool ChooseRecorded();
    // Taken: on the disk (a link too, wherever it leads) or by another picture's record.
    bool Taken(const std::string& path) const;
    bool IsInput(const std::filesystem::path& path) const;
    bool Record(std::string& why);

    const CliInputs::Input& input;
    const std::filesystem::path outDir;
    CliManifest& manifest;
    const InputFiles& inputFiles;
    const std::string overwrite;
    ExportTarget target;
    std::filesystem::path chosen;
    bool ours = false;  // the name is this picture's: a file there is replaced
};
