/*
 * Picks one of a model's fixed input sizes for a requested size, falling back to the widest
 * candidate when none covers the request.
 */
#include "src/inference/imageai/InputSizeChooser.h"

#include <map>

InputSizeChooser::~InputSizeChooser() = default;

void InputSizeChooser::ChooseInputSize(const ModelParams&, const PairF& requested,
                                       const std::vector<std::pair<int, int>>& candidates, int, int,
                                       const DeviceMemoryInfo&, bool, int& width, int& height) {
    width = -1;
    height = -1;
    if (candidates.empty()) return;
    // The map sorts by width, and emplace keeps the first height of a repeated width: {128, 64}
    // then {128, 128} leaves 64.
    std::map<int, int> byWidth;
    for (const auto& [w, h] : candidates) byWidth.emplace(w, h);
    const int wantedWidth = requested.x.ToInt();
    const int wantedHeight = requested.y.ToInt();
    for (const auto& [w, h] : byWidth) {
        if (w >= wantedWidth && h >= wantedHeight) {
            width = w;
            height = h;
            return;
        }
    }
    width = byWidth.rbegin()->first;
    height = byWidth.rbegin()->second;
}
