#pragma once
// Text presets as operations on a title: the process's preset set, a preset made from a title's
// children, and a preset laid onto them.

#include <memory>
#include <string>

#include "src/foundation/utils/TimeKey.h"

class Effect;
class PluginItemSet;
class TextPresetItem;

// Made once per process from "<builtin>/textpresets" and "<user>/textpresets" (created when
// missing); later calls answer the same set whatever they pass.
std::shared_ptr<PluginItemSet> GetTextPresetSet(const std::string& language, const std::string& builtinFolder,
                                                const std::string& userFolder);
std::shared_ptr<PluginItemSet> CachedTextPresetSet();
// A new user preset of the title that `child` belongs to; null when its parent is no title.
std::shared_ptr<TextPresetItem> CreateTextPreset(const std::shared_ptr<Effect>& child, const TimeKey& time);
// Saves the current text of the title as a user preset named `name` under "root.<category>.<group>"
// ("custom" and "user_group" when empty), with its images and a thumbnail icon, and writes the user
// folder's arrangement. False unless `child` is a title's Text child and the preset set exists, or
// when placing or writing fails.
bool SaveTextPreset(const std::shared_ptr<Effect>& child, const std::string& name,
                    const std::string& category, const std::string& group);
// Lays the preset onto the title that `child` belongs to: the n-th colour layer, border and shadow
// each take the n-th object of their kind.
void ApplyTextPreset(const std::shared_ptr<Effect>& child, const TextPresetItem* preset, const TimeKey& time);
