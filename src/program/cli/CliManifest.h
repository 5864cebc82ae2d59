#pragma once
// What a run has exported into its output folder, for --resume: one journal per share
// (".pixelmend-manifest-I-of-N.jsonl"), a JSON object a line, each synced to the disk before the
// run goes on. A picture is named by its input root and its path below it; its first line reserves
// its output name (relative to the output folder) before anything is written, so a run killed at
// any moment resumes with the same name; its last line proves the output with its size and SHA-256
// digest. A torn last line (a kill during the write) is ignored. Reading takes every share's
// journal, so a run with other shares, or another number of shares, still finds what was done.

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CliManifest {
public:
    struct Entry {
        std::string output;  // relative to the output folder
        uint64_t size = 0;
        std::string digest;  // SHA-256 in hex; empty while the output is only reserved
        // The file's inode and change time when it was proved: the same file untouched since needs
        // no second read (any write, truncation or replacement changes the change time).
        uint64_t inode = 0;
        int64_t changed = 0;  // nanoseconds
    };

    CliManifest(std::string outDir, int shardIndex, int shardCount);
    ~CliManifest();
    CliManifest(const CliManifest&) = delete;
    CliManifest& operator=(const CliManifest&) = delete;

    // Reads the records of every share found in the output folder; unreadable lines are ignored.
    void Load();
    // Starts this share's journal: the records read for it are written again, compacted, under a
    // temporary name that then replaces the old journal (none without Load: a fresh run). False
    // with `error` when it cannot be written.
    bool Open(std::string& error);
    // The record of a picture (any share's), or null.
    const Entry* Find(const std::string& root, const std::string& relative) const;
    // Whether the recorded output is there with the recorded size and digest (read again only when
    // its inode or change time differ from the record's).
    bool Proves(const Entry& entry) const;
    // The inode and change time of a file into `entry`; false when it cannot be looked at.
    static bool Identify(const std::string& file, Entry& entry);
    // Whether another picture's record names this output (relative to the output folder).
    bool IsClaimedByOther(const std::string& root, const std::string& relative,
                          const std::string& output) const;
    // Appends a record to this share's journal and syncs it; false with `error` on failure.
    bool Record(const std::string& root, const std::string& relative, Entry entry, std::string& error);
    const std::string& FilePath() const { return path; }

    // The SHA-256 of a file in hex, and its size; false when it cannot be read.
    static bool Digest(const std::string& file, std::string& digest, uint64_t& size);

private:
    static std::string Key(const std::string& root, const std::string& relative);
    // Sets a picture's record, keeping `claims` in step.
    void Put(const std::string& key, const Entry& entry);
    bool Append(const std::string& line, std::string& error);

    std::string outDir;
    std::string path;
    int fd = -1;
    std::map<std::string, Entry> entries;                              // every share's, by Key
    std::map<std::string, std::pair<std::string, std::string>> names;  // Key -> root, relative
    // Output -> the pictures whose records name it: a batch of 100 000 pictures asks for each name.
    std::map<std::string, std::set<std::string>> claims;
    std::map<std::string, Entry> own;                                  // this share's, for Open
};
