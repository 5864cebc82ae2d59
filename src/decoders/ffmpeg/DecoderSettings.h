#pragma once
// Base of the settings record that one decoding request works from.

class DecoderSettings {
public:
    virtual ~DecoderSettings() = default;
};
