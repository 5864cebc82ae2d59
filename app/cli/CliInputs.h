#pragma once
// The pictures a command line names: files, folders (their sub-folders with `recursive`) and
// "@list" files of one path a line, each with the key that places it in a share (its path relative
// to the root it was found under, so a reordered list or another mount point keeps the shares) and
// the output sub-folder the export window would use (a folder's title, then its sub-folders).

#include <cstdint>
#include <string>
#include <vector>

class CliInputs {
public:
    struct Input {
        std::string path;    // absolute, for opening and for messages
        std::string key;     // path relative to its root, "/" separated
        std::string subdir;  // output sub-folder, empty for a single picture
    };
    struct Result {
        std::vector<Input> inputs;
        std::vector<std::string> problems;  // named things that could not be read; a usage error
    };

    // Collects `arguments` in their order, a folder's pictures sorted by name; a path met twice is
    // taken once. A folder gives the files whose extension is one of `pictureExtensions` (lower
    // case, with the dot: the decoders' still-image list); a file named directly or by a list is
    // taken whatever its name, since the decoders may know it by its content. A missing argument or
    // list file, or an output folder inside an input folder, is a problem; a missing picture named
    // by a list is kept (its export then fails by name).
    static Result Collect(const std::vector<std::string>& arguments, bool recursive,
                          const std::string& outDir, const std::vector<std::string>& pictureExtensions);

    // The share (0 .. count-1) of a key: a stable 64-bit FNV-1a hash of its bytes, modulo count.
    static int ShareOf(const std::string& key, int count);
    static uint64_t Hash(const std::string& key);
    // Whether the path's extension, in any case, is one of `pictureExtensions` (folders are
    // scanned for these only).
    static bool IsPictureName(const std::string& path, const std::vector<std::string>& pictureExtensions);
};
