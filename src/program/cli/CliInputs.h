#pragma once
// The pictures a command line names: files, folders (their sub-folders with `recursive`) and
// "@list" files of one path a line, each with the key that places it in a share (its path relative
// to the root it was found under, so a reordered list or another mount point keeps the shares), the
// root and the path below it that name its resume record, and the output sub-folder the export
// window would use (a folder's title, then its sub-folders).

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CliInputs {
public:
    struct Input {
        std::string path;      // absolute, for opening and for messages
        std::string key;       // path relative to its root, "/" separated, after the folder's title
        std::string subdir;    // output sub-folder, empty for a single picture
        std::string root;      // the input root it was found under (absolute, lexically normal)
        std::string relative;  // its path below `root`, "/" separated
        // Why it cannot be taken (not a regular file, a loop of links, an unreadable folder): it
        // fails by name when its share runs, and the others go on.
        std::string problem;
    };
    struct Result {
        std::vector<Input> inputs;
        std::vector<std::string> problems;  // named things that could not be read; a usage error
        // Every input file's device and inode: an output must never take one's place.
        std::set<std::pair<dev_t, ino_t>> files;
    };

    // Collects `arguments` in their order, a folder's pictures sorted by name; a path met twice is
    // taken once. A folder gives the files whose extension is one of `pictureExtensions` (lower
    // case, with the dot: the decoders' still-image list); a file named directly or by a list is
    // taken whatever its name, since the decoders may know it by its content, but only a regular
    // file (a FIFO would block its reader). Links to folders are not followed into. A missing
    // argument or list file, an output folder inside an input folder, or an input folder inside the
    // output folder, is a problem; a missing picture named by a list is kept (its export then fails
    // by name), and so is an unreadable sub-folder or a link that leads nowhere (named, failed).
    static Result Collect(const std::vector<std::string>& arguments, bool recursive,
                          const std::string& outDir, const std::vector<std::string>& pictureExtensions);

    // The share (0 .. count-1) of a key: a stable 64-bit FNV-1a hash of its bytes, modulo count.
    static int ShareOf(const std::string& key, int count);
    static uint64_t Hash(const std::string& key);
    // Whether the path's extension, in any case, is one of `pictureExtensions` (folders are
    // scanned for these only).
    static bool IsPictureName(const std::string& path, const std::vector<std::string>& pictureExtensions);
};
