#pragma once
// Runs the independent references of the layout tests (hb-shape, libraqm through PIL's Python) as
// child programs. Text goes through a UTF-8 file in a folder of the test's own, never the shell.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/base/text/TextTestSupport.h"
#include "src/base/text/StyledText.h"

namespace texttest {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output only
};

inline std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline ToolResult RunTool(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words) command += ShellQuote(word) + " ";
    ToolResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> chunk{};
    size_t got = 0;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The text as a UTF-8 file in the folder; its path.
inline std::string WriteTextFile(const TempFolder& folder, const std::u32string& text,
                                 const std::string& name) {
    const std::string path = folder.path + "/" + name;
    std::ofstream(path, std::ios::binary) << brevanti::Utf32ToUtf8(text);
    return path;
}

}  // namespace texttest
