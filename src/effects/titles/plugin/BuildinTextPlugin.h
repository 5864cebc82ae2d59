#pragma once
// The init function of the built-in text plug-in library ("BuildinTextPlugin"): scans the fonts,
// reads the text style items and registers one "TextPlugin" per item with the host.

struct PluginHostInterface;

// A non-null release function on success; null without a table or without the host's text folders.
void* BuildinTextPluginInit(const PluginHostInterface* host);

// Every font folder the scan reads for one host folder: the folder, then its sub-folders in sorted
// order, depth first, at most four levels down, never through links.
#include <string>
#include <vector>
std::vector<std::string> ExpandFontFolder(const std::string& folder);
