#pragma once
// One keyframe of a keyframed setting: the interpolation code of the span that starts here, the
// value, and whether a stretch added it as a hold at the edge of a frozen frame (never written to
// JSON). Copies assign the value, so a tolerant value takes the copy's own default tolerance.

template <typename T>
struct KeyframeData {
    KeyframeData() = default;
    KeyframeData(int intp, const T& newValue) : intp(intp) { value = newValue; }
    KeyframeData(const KeyframeData& other) { *this = other; }
    KeyframeData& operator=(const KeyframeData& other) {
        intp = other.intp;
        value = other.value;
        frozen = other.frozen;
        return *this;
    }

    int intp = 0;
    T value{};
    bool frozen = false;
};
