#pragma once
// File-system steps of writing exported pictures: checking and cleaning folder and file names,
// finding a free file name, creating folders, removing a failed file. Nothing throws.

#include <string>

class ExportPaths {
public:
    // Result codes: 0 usable; 1 bad input (empty, missing folder); 2 folder not writable;
    // 4 name too long or no free name; 5 nothing left of the name after cleaning.
    enum Code : int { Ok = 0, BadInput = 1, NotWritable = 2, NoRoom = 4, EmptyName = 5 };

    // Checks that a sub-folder `name` can be made in `folder`; `name` becomes its cleaned last part.
    static int CreatableDirName(const std::string& folder, std::string& name);
    // Makes `path` absolute with a cleaned file name that names nothing yet: a taken name gets
    // "_1", "_2", ... appended to its whole stem.
    static int CreatableFilePath(std::string& path);
    // Creates the folder and its missing parents; true when it exists afterwards.
    static bool CreateDirectories(const std::string& path, std::string& error);
    // The last part of the path without its extension ("\" counts as "/").
    static std::string BaseName(const std::string& path);
    static bool Exists(const std::string& path);
    static bool Remove(const std::string& path);
    // Removes characters that file names may not hold and trims; reserved device names are cut
    // to their first letter so names stay portable. True when something is left.
    static bool SanitizeFileName(std::string& name);
};
