#pragma once
// The GLSL texts of the rendering layer, by group. Each group adds its sources to the catalogue under
// their shader names; ShaderSources joins them once at start-up. Only ShaderSources calls these.

#include <map>
#include <string>

namespace shadertexts {

using Catalogue = std::map<std::string, std::string>;

// The HDR colour functions: "IsHDR", PQ and the BT.709/BT.2020 round trip of half-float colours.
const char* HdrColorFunctions();

// Vertex sources, simple fragment sources, drawing primitives and the two blends.
void AddBaseSources(Catalogue& catalogue);
// The two input colour transform sources.
void AddInputTransformSources(Catalogue& catalogue);
// The eight scale sources.
void AddScaleSources(Catalogue& catalogue);
// Look-up tables, denoise and sharpen.
void AddFilterSources(Catalogue& catalogue);
// The colour editor's white balance, basic tone and advanced passes.
void AddColorEditorSources(Catalogue& catalogue);

}  // namespace shadertexts
