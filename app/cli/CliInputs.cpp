/*
 * Turns command-line arguments into a duplicate-free list of pictures and a list of problems, and
 * maps a picture's key to a share. Collect walks the arguments once: lines of a list file and
 * plain arguments both go to addPath, folders go on to addFolder, and accepted pictures end in
 * add, the one place that appends an input. The lambdas share the result and the set of seen paths
 * for one call, so nothing carries over to the next. Collect does not split the work itself;
 * ShareOf needs only the key, so separate processes with the same keys agree on the split.
 */
#include "app/cli/CliInputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether `inner` is `outer` or lies below it (both made absolute and lexically normal; symbolic
// links resolved where they exist).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so an
    // output folder that is not created yet can still be compared.
    fs::path a = fs::weakly_canonical(fs::absolute(inner), error);
    if (error) a = fs::absolute(inner).lexically_normal();
    fs::path b = fs::weakly_canonical(fs::absolute(outer), error);
    if (error) b = fs::absolute(outer).lexically_normal();
    // The comparison goes by whole path components: /in/out against /in gives "out" and counts as
    // inside, while /in2 against /in gives "../in2" and does not. Equal paths give ".", which also
    // counts as inside.
    const fs::path relative = a.lexically_relative(b);
    return !relative.empty() && *relative.begin() != "..";
}

std::string Title(const fs::path& folder) {
    fs::path normal = fs::absolute(folder).lexically_normal();
    // A trailing separator leaves no file name, so "." in /home/pics becomes "/home/pics/" and
    // needs its parent to give "pics". The root folder has no name even then and takes the fixed
    // title.
    if (!normal.has_filename()) normal = normal.parent_path();
    std::string title = normal.filename().string();
    return title.empty() ? std::string("pictures") : title;
}

}  // namespace

uint64_t CliInputs::Hash(const std::string& key) {
    uint64_t hash = 14695981039346656037ull;
    // The bytes are read as unsigned, since a sign-extended byte above 127 would change the hash
    // on platforms with a signed char. The multiplication wraps modulo 2^64 by design of the
    // unsigned type.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

int CliInputs::ShareOf(const std::string& key, int count) {
    // A count of 1 or less gives share 0, which also keeps zero out of the modulo and a negative
    // count out of the unsigned cast. A hash of 10 with 4 shares gives 2.
    return count <= 1 ? 0 : static_cast<int>(Hash(key) % static_cast<uint64_t>(count));
}

bool CliInputs::IsPictureName(const std::string& path, const std::vector<std::string>& pictureExtensions) {
    std::string ext = fs::path(path).extension().string();
    // The extension includes its dot, so a size below 2 means no extension or a name that ends in
    // a bare dot.
    if (ext.size() < 2) return false;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(pictureExtensions.begin(), pictureExtensions.end(), ext) != pictureExtensions.end();
}

CliInputs::Result CliInputs::Collect(const std::vector<std::string>& arguments, bool recursive,
                                     const std::string& outDir,
                                     const std::vector<std::string>& pictureExtensions) {
    Result result;
    std::set<std::string> seen;
    auto add = [&](const fs::path& path, std::string key, std::string subdir) {
        std::error_code error;
        fs::path canonical = fs::weakly_canonical(fs::absolute(path), error);
        if (error) canonical = fs::absolute(path).lexically_normal();
        // Duplicates are found by the resolved path, so a link and its target count once. The
        // first one met wins and keeps its key and sub-folder: a picture named directly before its
        // folder stays without a sub-folder.
        if (!seen.insert(canonical.string()).second) return;
        // Absolute: the engine names and opens its sources by their full paths.
        result.inputs.push_back(
            {fs::absolute(path).lexically_normal().string(), std::move(key), std::move(subdir)});
    };
    auto addFolder = [&](const fs::path& folder) {
        if (!outDir.empty() && IsWithin(outDir, folder)) {
            result.problems.push_back("the output folder " + outDir + " lies inside the input folder " +
                                      folder.string() + ": its outputs would be taken as inputs");
            return;
        }
        const std::string title = Title(folder);
        std::vector<fs::path> files;
        std::error_code error;
        if (recursive) {
            // Opening and stepping report failure through `error`, which ends the loop and is
            // examined once after it.
            for (fs::recursive_directory_iterator
                     it(folder, fs::directory_options::skip_permission_denied, error),
                 end;
                 !error && it != end; it.increment(error)) {
                // Hidden folders (a previous output's work folder, version control) are not pictures.
                if (it->is_directory() && it->path().filename().string().rfind('.', 0) == 0) {
                    // This only stops the next increment from descending; the loop still steps on
                    // to the folder's next sibling.
                    it.disable_recursion_pending();
                    continue;
                }
                if (it->is_regular_file() && IsPictureName(it->path().string(), pictureExtensions))
                    files.push_back(it->path());
            }
        } else {
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file() && IsPictureName(it->path().string(), pictureExtensions))
                    files.push_back(it->path());
        }
        // A failed scan drops the pictures found so far in this folder, so a partly read folder
        // never passes for a complete one.
        if (error) {
            result.problems.push_back("cannot read the folder " + folder.string() + ": " + error.message());
            return;
        }
        // Directory iteration has no specified order; sorting makes the result repeatable.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // For the folder "trips" and the file "trips/rome/a.png" the relative path is
            // "rome/a.png", the key "trips/rome/a.png" and the sub-folder "trips/rome". A picture
            // directly in "trips" gets the sub-folder "trips".
            const fs::path relative = file.lexically_relative(folder);
            const fs::path parent = relative.parent_path();
            add(file, (fs::path(title) / relative).generic_string(),
                parent.empty() ? title : (fs::path(title) / parent).generic_string());
        }
    };
    auto addPath = [&](const fs::path& path, const fs::path& listFolder, bool fromList) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            addFolder(path);
        } else if (fs::exists(path, error) || fromList) {
            // A list's missing picture is kept: its export fails by name, the other pictures go on.
            std::string key = path.filename().string();
            if (fromList) {
                // With a list in /jobs, /jobs/x/1.png gets the key "x/1.png"; /other/1.png would
                // start with ".." and keeps its bare file name.
                const fs::path relative = path.lexically_relative(listFolder);
                if (!relative.empty() && *relative.begin() != "..") key = relative.generic_string();
            }
            add(path, key, std::string());
        } else {
            result.problems.push_back("no such file or folder: " + path.string());
        }
    };
    for (const std::string& argument : arguments) {
        if (argument.size() > 1 && argument[0] == '@') {
            const fs::path list = argument.substr(1);
            std::ifstream in(list);
            if (!in) {
                result.problems.push_back("cannot read the list " + list.string());
                continue;
            }
            const fs::path folder = list.parent_path();
            for (std::string line; std::getline(in, line);) {
                // getline leaves the carriage return of a CRLF line ending, which would otherwise
                // become part of the file name.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty() || line[0] == '#') continue;
                fs::path path = line;
                // Relative lines count from the list's own folder, not from the working directory.
                if (path.is_relative()) path = folder / path;
                addPath(path.lexically_normal(), folder, true);
            }
        } else {
            addPath(fs::path(argument), fs::path(), false);
        }
    }
    return result;
}
