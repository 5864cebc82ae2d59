/*
 * Settles the name of one picture's output and moves the finished file to it. Choose must run
 * before Place: it plans the path in `target`, picks `chosen` and writes the claim to the
 * manifest, and Place then works from those members. `ours` carries the main decision between
 * them: when it is set, Place replaces whatever holds the name, and otherwise it takes the name
 * only if that is free. Taken and IsInput guard both steps, the first against names in use and the
 * second against overwriting a source picture.
 */
#include "src/program/cli/CliOutputName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "src/program/cli/CliManifest.h"
#include "src/foundation/utils/DirectroyOperations.h"

namespace fs = std::filesystem;

namespace {

// Gives the finished file `from` the name `to` only if no file has it: a hard link (then the work
// name goes), or where the file system has none a rename that refuses to replace, or a name
// reserved by an empty file that the rename then replaces, as the engine's own export does. 0 or
// the error (EEXIST: the name is taken).
int PlaceExclusively(const std::string& from, const std::string& to) {
    // link fails when the name exists, so the test and the taking are one step. Afterwards both
    // names lead to the same data, and removing the work name loses nothing.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    // Kept at once, because a later call may change errno.
    int code = errno;
    // These errors mean that a hard link cannot be made here, so another way is tried; others,
    // EEXIST among them, are the final answer.
    if (code != EPERM && code != EOPNOTSUPP && code != ENOSYS && code != EMLINK && code != EXDEV) return code;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    code = errno;
    if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP) return code;
    // O_EXCL makes the reservation itself exclusive: an existing name, even a dangling link, gives
    // EEXIST.
    const int reserved = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (reserved < 0) return errno;
    ::close(reserved);
    if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
    // Saved before unlink can change it. The reservation is removed so that a failed move leaves
    // no empty file holding the name.
    code = errno;
    ::unlink(to.c_str());
    return code;
}

}  // namespace

// `input`, `manifest` and `inputFiles` are kept as references and must outlive this object; the
// folder and the overwrite mode are copies.
CliOutputName::CliOutputName(const CliInputs::Input& input, const fs::path& outDir, CliManifest& manifest,
                             const InputFiles& inputFiles, const std::string& overwrite)
    : input(input), outDir(outDir), manifest(manifest), inputFiles(inputFiles), overwrite(overwrite) {}

CliOutputName::Result CliOutputName::Choose(const fs::path& folder, const std::string& name,
                                            std::string& why) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || target.Plan(folder.string(), name) != FileOperations::kCreatableOk) {
        why = "the output folder " + folder.string() + " cannot be made or written" +
              (error ? ": " + error.message() : std::string());
        return Result::Failed;
    }
    const auto taken = [this](const std::string& path) { return Taken(path); };
    // The recorded name comes before any --overwrite rule, so a picture keeps its name on a later
    // run even with "never" or "number".
    if (!ChooseRecorded()) {
        if (overwrite == "replace") {
            chosen = target.Path();
            ours = true;
        } else if (overwrite == "never" && Taken(target.Path())) {
            why = "an output named " + target.Path() + " exists (--overwrite never)";
            return Result::Skipped;
        } else if (!target.FindFree(taken)) {
            why = "no free numbered name is left for " + target.Path();
            return Result::Failed;
        } else {
            chosen = target.Path();
        }
    }
    // Checked after every way of choosing, since a recorded or replaced name can be one that
    // exists.
    if (IsInput(chosen)) {
        why = "the output " + chosen.string() + " would replace an input picture";
        return Result::Failed;
    }
    // Recorded before the file is placed, so that Taken already counts the name as claimed when
    // other pictures choose theirs.
    return Record(why) ? Result::Ready : Result::Failed;
}

CliOutputName::Result CliOutputName::Place(const std::string& written, std::string& why) {
    const auto taken = [this](const std::string& path) { return Taken(path); };
    for (;;) {
        if (IsInput(chosen)) {
            why = "the output " + chosen.string() + " would replace an input picture";
            return Result::Failed;
        }
        if (ours) {
            // rename swaps the file in one step, so the old output stays whole until the new one
            // stands in its place.
            if (std::rename(written.c_str(), chosen.c_str()) == 0) return Result::Ready;
            why = "the output " + chosen.string() + " could not be replaced: " + std::strerror(errno);
            return Result::Failed;
        }
        // Exclusively: another run writing into the same folder may have taken the name meanwhile.
        const int placed = PlaceExclusively(written, chosen.string());
        if (placed == 0) return Result::Ready;
        // Only EEXIST goes on to another name; a different error would not be cured by a new
        // number.
        if (placed != EEXIST) {
            why = "the output " + chosen.string() + " could not be made: " + std::strerror(placed);
            return Result::Failed;
        }
        if (overwrite == "never") {
            why = "an output named " + chosen.string() + " exists (--overwrite never)";
            return Result::Skipped;
        }
        if (!target.FindFree(taken)) {
            why = "no free numbered name is left for " + chosen.string();
            return Result::Failed;
        }
        chosen = target.Path();
        // The record must follow the new name before the next attempt. `ours` stays false, so that
        // attempt is exclusive too.
        if (!Record(why)) return Result::Failed;
    }
}

std::string CliOutputName::Relative() const {
    // Works on the path text alone: "out/a/b.png" under "out" gives "a/b.png".
    return chosen.lexically_relative(outDir).generic_string();
}

bool CliOutputName::ChooseRecorded() {
    const CliManifest::Entry* record = manifest.Find(input.root, input.relative);
    if (!record || manifest.IsClaimedByOther(input.root, input.relative, record->output)) return false;
    // Needs the path as Plan left it, before FindFree has moved it to a number.
    const fs::path plain(target.Path());
    const std::string stem = plain.stem().string(), extension = plain.extension().string();
    const fs::path recorded = outDir / record->output;
    const std::string file = recorded.filename().string();
    // For a plan of "cat.png", "cat_12.png" has 10 characters, more than 3 + 1 + 4, and only
    // digits between, so it counts; "cat_.png" has just 8 and does not. The length test comes
    // first and keeps the later offsets in range.
    const bool numbered = file.size() > stem.size() + 1 + extension.size() &&
                          file.rfind(stem + "_", 0) == 0 &&
                          file.compare(file.size() - extension.size(), extension.size(), extension) == 0 &&
                          std::all_of(file.begin() + static_cast<long>(stem.size() + 1),
                                      file.end() - static_cast<long>(extension.size()), ::isdigit);
    if (recorded.parent_path() != plain.parent_path() || (file != plain.filename().string() && !numbered))
        return false;
    chosen = recorded;
    ours = true;
    return true;
}

bool CliOutputName::Taken(const std::string& path) const {
    struct stat info {};
    // The record is asked with the path relative to the output folder, the form in which Record
    // stores it.
    return ::lstat(path.c_str(), &info) == 0 ||
           manifest.IsClaimedByOther(input.root, input.relative,
                                     fs::path(path).lexically_relative(outDir).generic_string());
}

bool CliOutputName::IsInput(const fs::path& path) const {
    struct stat info {};
    // Comparing device and inode finds an input under any spelling, and through symbolic or hard
    // links. A path that does not exist is no input.
    return ::stat(path.c_str(), &info) == 0 && inputFiles.count({info.st_dev, info.st_ino}) > 0;
}

bool CliOutputName::Record(std::string& why) {
    std::string error;
    if (manifest.Record(input.root, input.relative, {Relative(), 0, std::string()}, error)) return true;
    why = "the resume record cannot be written: " + error;
    return false;
}
