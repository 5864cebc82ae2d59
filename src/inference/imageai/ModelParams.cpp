/*
 * Reads the numeric scale out of a model's option values and lists those options as text.
 */
#include "src/inference/imageai/ModelParams.h"

#include "src/inference/imageai/ModelText.h"

int ModelParams::GetScale() const {
    auto found = options.find("scale");
    if (found == options.end() || found->second.empty()) return 1;
    // The empty check above keeps substr(1) in range; "x" alone reads as 0 and gives 1.
    const int scale = StringToInt(found->second.substr(1));
    return scale < 2 ? 1 : scale;
}

std::string ModelParams::ToLogText() const {
    std::string text;
    for (const auto& [name, value] : options) {
        if (!text.empty()) text += ", ";
        text += name + ":" + value;
    }
    return text;
}
