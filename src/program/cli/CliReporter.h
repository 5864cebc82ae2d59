#pragma once
// What pixelmend-cli tells its user: with --json one JSON object a line on `out` (start, note, plan,
// progress, done, skipped, failed, summary) for other programs; otherwise a line per picture on
// `out` and, when `bar` is a terminal, a progress bar with the picture count, the rate and the time
// left. Log lines go elsewhere (standard error), never into `out`.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

class CliReporter {
public:
    // An output the limits made smaller than asked (SRSScale::IsCapped), told as the window's output
    // size tells it. Empty (width 0) for an output of the size asked.
    struct Capped {
        // Initialised here, not beside the members: the defaults of Plan and Done make one inside
        // this class, where g++ cannot use member initialisers yet.
        Capped() : width(0), height(0), textureSide(0) {}
        std::string request;      // as the human line names it: "x8", "custom size"
        std::string requestFull;  // and where it says what that gives: "x8", "the custom size 65000x65000"
        int width;                // what was asked (SRSScale::GetAskedSize)
        int height;
        int textureSide;  // the largest texture side when that limit decided, else 0 (the pixel budget)
    };

    // The network a picture's first model pass runs and why (SRScalingPipeline::GetChoice); told as
    // "network" and "chosen_because", and in the human line with --verbose. Empty: not told.
    struct Choice {
        std::string network;
        std::string because;
        std::string style;         // the style that ran
        std::string styleBecause;  // why that style (for the default, the speed table's row)
    };

    CliReporter(std::FILE* out, std::FILE* bar, bool json);
    void SetVerbose(bool on) { verbose = on; }

    void Start(size_t total, int shardIndex, int shardCount, size_t allInputs, bool dryRun);
    // The plan of one picture (--dry-run). `shortenedFrom`, when not empty, is the name composed for
    // it, which did not fit this system's limits: the output has a shortened name (told as
    // "shortened_from", and counted in the summary). A `cap` on the output is told in the human line and
    // as "capped_from" with the size asked, and counted in the summary ("outputs_capped").
    void Plan(const std::string& input, const std::string& output, int width, int height,
              const std::string& shortenedFrom = std::string(), const Capped& cap = Capped(),
              const Choice& choice = Choice());
    void Done(const std::string& input, const std::string& output, int width, int height, bool resumed,
              const std::string& shortenedFrom = std::string(), const Capped& cap = Capped(),
              const Choice& choice = Choice());
    // What the import says of a picture besides opening it (only the first frame of an animation is
    // used), before its plan or its outcome.
    void Note(const std::string& input, const std::string& note);
    void Skipped(const std::string& input, const std::string& reason);
    void Failed(const std::string& input, const std::string& reason);
    void Summary(bool interrupted);

    size_t exported = 0;
    size_t resumed = 0;
    size_t planned = 0;
    size_t shortened = 0;
    size_t outputsCapped = 0;
    std::vector<std::pair<std::string, std::string>> skipped;
    std::vector<std::pair<std::string, std::string>> failed;

private:
    // A picture not exported: counted, kept for the summary and reported as `event`.
    void NotExported(const char* event, std::vector<std::pair<std::string, std::string>>& list,
                     const std::string& input, const std::string& reason);
    void Progress();
    void ClearBar();
    // The human line's note on a shortened name ("" when `shortenedFrom` is empty).
    std::string ShortenedNote(const std::string& shortenedFrom);
    // The human line's note on a capped output ("" when it was not).
    static std::string CappedNote(const Capped& cap);
    // The human line's note on the network (" [sr_x2_jpeg: blockiness 0.31 on the 8x8 grid]") with --verbose.
    std::string ChoiceNote(const Choice& choice) const;
    void Emit(const std::string& line);

    std::FILE* out;
    std::FILE* bar;
    bool json;
    bool verbose = false;
    bool dryRun = false;
    size_t total = 0;
    size_t handled = 0;
    size_t worked = 0;  // pictures enhanced in this run (the rate counts these only)
    bool barShown = false;
    std::chrono::steady_clock::time_point started;
};
