#pragma once

#include <string>
#include <vector>

// A context menu a control asks its controller to show: entries with id, name, text, flag and children.
struct PopupContent {
    int id = 0;
    std::string name;
    std::string text;
    int flag = 0;
    std::vector<PopupContent> children;
    // The children are exclusive choices (one action group in the menu).
    bool grouped = false;
};
