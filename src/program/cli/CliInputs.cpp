#include "src/program/cli/CliInputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Whether `inner` is `outer` or lies below it (both made absolute and lexically normal; symbolic
// links resolved where they exist).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    fs::path a = fs::weakly_canonical(fs::absolute(inner), error);
    if (error) a = fs::absolute(inner).lexically_normal();
    fs::path b = fs::weakly_canonical(fs::absolute(outer), error);
    if (error) b = fs::absolute(outer).lexically_normal();
    const fs::path relative = a.lexically_relative(b);
    return !relative.empty() && *relative.begin() != "..";
}

constexpr const char* kNotRegular = "not a regular file (a FIFO, a device or a socket is never read)";

// A picture of a folder, or why a name that looks like one cannot be taken.
struct Found {
    fs::path path;
    std::string problem;
};

// The pictures of `folder`, and of its sub-folders with `recursive` (hidden ones left out: a
// previous output's work folder, version control). Links to folders are not followed, so a loop of
// links ends nowhere; a link to a picture is. A picture-named link that leads nowhere (a loop, a
// missing target), a picture-named entry that is not a regular file, and a sub-folder that cannot
// be read are kept with their reason. `error` tells that `folder` itself could not be read.
void Walk(const fs::path& folder, bool recursive, const std::vector<std::string>& extensions,
          std::vector<Found>& found, std::error_code& error) {
    fs::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code ignored;
        const bool link = it->is_symlink(ignored);
        std::error_code statError;
        const fs::file_status status = it->status(statError);
        const bool picture = CliInputs::IsPictureName(path.string(), extensions);
        if (statError) {
            if (picture) found.push_back({path, "cannot be read: " + statError.message()});
            continue;
        }
        if (fs::is_directory(status)) {
            if (!recursive || link || path.filename().string().rfind('.', 0) == 0) continue;
            std::error_code inner;
            Walk(path, recursive, extensions, found, inner);
            if (inner) found.push_back({path, "the folder cannot be read: " + inner.message()});
            continue;
        }
        if (!picture) continue;
        found.push_back({path, fs::is_regular_file(status) ? std::string() : std::string(kNotRegular)});
    }
}

std::string Title(const fs::path& folder) {
    fs::path normal = fs::absolute(folder).lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    std::string title = normal.filename().string();
    return title.empty() ? std::string("pictures") : title;
}

// What one collection gathers, and the choices it was asked with.
struct Collection {
    CliInputs::Result& result;
    bool recursive;
    const std::string& outDir;
    const std::vector<std::string>& pictureExtensions;
    std::set<std::string> seen;  // canonical paths already taken
};

// Takes one input, once per canonical path; a readable one joins the input files.
void AddInput(Collection& collection, const fs::path& path, std::string key, std::string subdir,
              const fs::path& root, const fs::path& relative, std::string problem) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) canonical = fs::absolute(path, error).lexically_normal();
    if (!collection.seen.insert(canonical.string()).second) return;
    struct stat info {};
    if (problem.empty() && ::stat(path.c_str(), &info) == 0)
        collection.result.files.insert({info.st_dev, info.st_ino});
    // Absolute: the engine names and opens its sources by their full paths.
    collection.result.inputs.push_back({fs::absolute(path, error).lexically_normal().string(), std::move(key),
                                        std::move(subdir),
                                        fs::absolute(root, error).lexically_normal().string(),
                                        relative.generic_string(), std::move(problem)});
}

// Takes a folder's pictures sorted by path, under the folder's title; a folder that holds the
// output folder or lies inside it is a problem.
void AddFolder(Collection& collection, const fs::path& folder) {
    const std::string& outDir = collection.outDir;
    auto& problems = collection.result.problems;
    if (!outDir.empty() && IsWithin(outDir, folder)) {
        problems.push_back("the output folder " + outDir + " lies inside the input folder " +
                           folder.string() + ": its outputs would be taken as inputs");
        return;
    }
    if (!outDir.empty() && IsWithin(folder, outDir)) {
        problems.push_back("the input folder " + folder.string() + " lies inside the output folder " +
                           outDir + ": the outputs would land among its pictures");
        return;
    }
    const std::string title = Title(folder);
    std::vector<Found> found;
    std::error_code error;
    Walk(folder, collection.recursive, collection.pictureExtensions, found, error);
    if (error) {
        problems.push_back("cannot read the folder " + folder.string() + ": " + error.message());
        return;
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
    for (const Found& file : found) {
        const fs::path relative = file.path.lexically_relative(folder);
        const fs::path parent = relative.parent_path();
        AddInput(collection, file.path, (fs::path(title) / relative).generic_string(),
                 parent.empty() ? title : (fs::path(title) / parent).generic_string(), folder, relative,
                 file.problem);
    }
}

// Takes a path named by an argument or by a list (`fromList`, with the list's folder): a folder's
// pictures, or the file itself.
void AddPath(Collection& collection, const fs::path& path, const fs::path& listFolder, bool fromList) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
        AddFolder(collection, path);
        return;
    }
    const bool missing = status.type() == fs::file_type::not_found;
    if (error && !missing) {
        collection.result.problems.push_back("cannot read " + path.string() + ": " + error.message());
        return;
    }
    if (missing && !fromList) {
        collection.result.problems.push_back("no such file or folder: " + path.string());
        return;
    }
    // A list's missing picture is kept: its export fails by name, the other pictures go on.
    std::string key = path.filename().string();
    fs::path root = path.parent_path(), relative = path.filename();
    if (fromList) {
        const fs::path below = path.lexically_relative(listFolder);
        if (!below.empty() && *below.begin() != "..") {
            key = below.generic_string();
            root = listFolder;
            relative = below;
        }
    }
    AddInput(collection, path, key, std::string(), root, relative,
             missing || fs::is_regular_file(status) ? std::string() : std::string(kNotRegular));
}

// Takes the paths of a list file, one a line (blank lines and "#" comments skipped), relative
// ones from the list's folder.
void AddList(Collection& collection, const fs::path& list) {
    std::ifstream in(list);
    if (!in) {
        collection.result.problems.push_back("cannot read the list " + list.string());
        return;
    }
    const fs::path folder = list.parent_path();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        fs::path path = line;
        if (path.is_relative()) path = folder / path;
        AddPath(collection, path.lexically_normal(), folder, true);
    }
}

}  // namespace

uint64_t CliInputs::Hash(const std::string& key) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

int CliInputs::ShareOf(const std::string& key, int count) {
    return count <= 1 ? 0 : static_cast<int>(Hash(key) % static_cast<uint64_t>(count));
}

bool CliInputs::IsPictureName(const std::string& path, const std::vector<std::string>& pictureExtensions) {
    std::string ext = fs::path(path).extension().string();
    if (ext.size() < 2) return false;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(pictureExtensions.begin(), pictureExtensions.end(), ext) != pictureExtensions.end();
}

CliInputs::Result CliInputs::Collect(const std::vector<std::string>& arguments, bool recursive,
                                     const std::string& outDir,
                                     const std::vector<std::string>& pictureExtensions) {
    Result result;
    Collection collection{result, recursive, outDir, pictureExtensions, {}};
    for (const std::string& argument : arguments) {
        if (argument.size() > 1 && argument[0] == '@')
            AddList(collection, argument.substr(1));
        else
            AddPath(collection, fs::path(argument), fs::path(), false);
    }
    return result;
}
