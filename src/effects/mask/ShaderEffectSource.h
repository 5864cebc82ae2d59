#pragma once
// Shader-effect programs: a fragment shader body kept in a file (plain, or scrambled with this
// system's byte table), wrapped in a fixed preamble (math constants, built-in uniforms, colour and
// noise functions, one sampling function per input texture) and an entry point that calls the body's
// mainImage. Scrambling is a file form only, not protection. GL functions need a current context.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLPainter;

// Sampler kinds of the input textures: 0 sampler1D, 1 sampler2D, 2 sampler2DRect.
using TextureKinds = std::vector<int32_t>;

// The whole fragment program text around the body in the file, NUL-terminated; the default
// pass-through body when the file cannot be opened. A read failure of an opened file throws the file
// layer's exception.
std::unique_ptr<char[]> ReadShaderSource(const std::string& path, const TextureKinds& kinds);
// The program text around a body of `length` bytes (ending early at a NUL byte in it).
std::unique_ptr<char[]> BuildShaderProgramText(const char* body, size_t length, const TextureKinds& kinds);
// The body used when the file cannot be opened: passes the first input through.
const char* DefaultEffectBody();
const char* DefaultEffectVertexShader();
// The scrambled file form of a body (five header bytes, the third to fifth "DFS"); the inverse of the
// reading table.
std::string ScrambleShaderBody(const std::string& body);
// First position of `word` in `text` without ASCII case; `text` for an empty word; null when absent.
const char* FindNoCase(const char* text, const char* word);
// The linked program of that name: the painter's cached one, else built from the file's program text
// with the default vertex shader under name + "__vert" / name + "__frag"; 0 when it fails to build.
unsigned GetEffectProgram(GLPainter* painter, const std::string& path, const TextureKinds& kinds,
                          const std::string& programName);
