#pragma once
// The catalogue of GLSL sources by shader name ("vsrc_tex", "fsrc_blend", ...). The joined sources are
// built once when the program starts and never change afterwards, so every program that shares a piece
// compiles the same text. Other subsystems add their own sources, and may join the shared pieces into
// them; a name is taken once.

#include <string>
#include <vector>

class ShaderSources {
public:
    // The text under a shader name; null for an unknown name. The pointer stays valid for the process.
    static const char* Find(const std::string& name);
    // Adds a source under a new name; false (and the first text kept) when the name is taken.
    static bool Register(const std::string& name, const std::string& text);
    static std::vector<std::string> Names();
    // The shared HDR colour functions piece (declares "IsHDR"), for sources of other subsystems.
    static const char* HdrColorFunctions();
};
