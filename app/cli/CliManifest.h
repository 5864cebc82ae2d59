#pragma once
// What a run has exported into its output folder, for --resume: one JSON file per share
// (".pixelmend-manifest-I-of-N.json"), input key -> output path (relative to the output folder)
// and size. Saved under a temporary name and renamed over the last one, so a killed run leaves
// either the previous or the new record, never a torn one. Reading takes every share's file, so a
// run with other shares still finds what was done.

#include <cstdint>
#include <map>
#include <string>

class CliManifest {
public:
    struct Entry {
        std::string output;
        uint64_t size = 0;
    };

    CliManifest(std::string outDir, int shardIndex, int shardCount);

    // Reads the records of every share found in the output folder; unreadable ones are ignored
    // (the outputs on disk still count for --resume).
    void Load();
    // The recorded output of a key when that file is still there with its recorded size.
    bool IsDone(const std::string& key, Entry* entry = nullptr) const;
    // Whether another key's record names this output (relative to the output folder).
    bool IsClaimedByOther(const std::string& key, const std::string& output) const;
    void Record(const std::string& key, Entry entry);
    // Writes this share's records (temporary file, flush, rename); false with `error` on failure.
    bool Save(std::string& error);
    const std::string& FilePath() const { return path; }

private:
    std::string outDir;
    std::string path;
    std::map<std::string, Entry> entries;  // every share's, for IsDone
    std::map<std::string, Entry> own;      // this share's, for Save
};
