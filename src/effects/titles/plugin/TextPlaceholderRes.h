#pragma once
// Marks the three child resources that make base-info children (Text, Layout and Position); the
// main effect gives each its role after making it.

class TextPlaceholderRes {
public:
    virtual ~TextPlaceholderRes();
};
