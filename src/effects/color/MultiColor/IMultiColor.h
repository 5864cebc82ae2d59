#pragma once
// The colour-grading slot of every effect chain: an ordered list of colour editors (its children)
// with one of them current for the editing panels.

#include <cstdint>
#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class IMultiColor : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IMultiColor() override = default;

    // The child at the current index (clamped); empty without children.
    virtual std::shared_ptr<Effect> GetCurrentEditor() = 0;
    // 0 without children; an index past the last child is clamped and stored.
    virtual uint8_t GetCurrentIndex() = 0;
    // Position of the very object among the children, or -1.
    virtual int IndexOfEditor(const std::shared_ptr<Effect>& editor) = 0;
    // Makes a child current; anything else changes nothing.
    virtual void SelectEditor(const std::shared_ptr<Effect>& editor) = 0;
    // Stores the index (its low 8 bits).
    virtual void SetCurrentIndex(int index) = 0;
};
