// The command line's options, its inputs and shares, and its resume record, without running the
// engine.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/CliDecoders.h"
#include "app/cli/CliEnhancer.h"
#include "app/cli/CliInputs.h"
#include "app/cli/CliManifest.h"
#include "app/cli/CliOptions.h"
#include "app/cli/CliReporter.h"
#include "tests/utils/FileTestSupport.h"
#include "utils/Configurations.h"
#include "utils/HostServices.h"

namespace fs = std::filesystem;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the parser as a shell would, but with the environment passed in as a list, so a test can
// supply the SLURM or Kubernetes variables without setting them in the process. The arguments are
// taken by value because the function adds to them and then lends out pointers into them.
CliOptions::Outcome Parse(CliOptions& options, std::vector<std::string> arguments,
                          const Environment& environment = {}) {
    // The program name takes the place of argv[0]. It has to go in before the pointers are
    // gathered, since an insertion moves the strings and would leave earlier c_str() pointers
    // dangling.
    arguments.insert(arguments.begin(), "pixelmend-cli");
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    // The array has no closing null pointer, so the count passed here is its only bound. The
    // pointers stay good for the call because the strings live until this function returns.
    return options.Parse(static_cast<int>(argv.size()), argv.data(), environment);
}

// Makes the parent folders as needed, then a one-byte file. The stream is a temporary, closed at
// the end of its statement, so the file is complete on return. The content is no real picture, so
// tests built on it can only check what is decided from names and paths.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The still-image extensions of the program's decoder plug-ins, as the command line lists folders.
const std::vector<std::string>& PictureExtensions() {
    // Static because the function hands out a reference: a local object would be gone by the time
    // the caller read the list. It is built on the first call and shared by the tests after that.
    static const CliDecoders decoders;
    return decoders.PictureExtensions();
}

}  // namespace

TEST(CliOptions, DefaultsAreTheExportWindows) {
    CliOptions options;
    const auto outcome = Parse(options, {"enhance", "a.jpg", "-o", "out"});
    // An assertion rather than an expectation: after a refused command line the fields below would
    // say nothing about the defaults.
    ASSERT_TRUE(outcome.run) << outcome.text;
    EXPECT_EQ(options.scale, 2);
    EXPECT_EQ(options.style, "");  // the catalogue's default, chosen once the models are loaded
    EXPECT_FALSE(options.styleGiven);
    EXPECT_EQ(options.format, "png");
    EXPECT_EQ(options.FormatCode(), 1);
    EXPECT_EQ(options.BitDepth(), 8);
    EXPECT_EQ(options.compression, 3);
    EXPECT_EQ(options.quality, 100);
    EXPECT_EQ(options.dpi, 0);
    EXPECT_FALSE(options.keepExif);
    // Original name, model, upscale, resolution and second-pass model, in this order.
    EXPECT_EQ(options.nameParts, (std::vector<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(options.overwrite, "number");
    // Without --two-pass the answer is empty whatever first-pass style is handed in;
    // ChoicesAreRead checks the other side, where "on" gives that same style back.
    EXPECT_EQ(options.SecondPassStyle("smooth"), "");
    // Share 0 of 1 is the whole list, so an ordinary run needs no special case for sharing.
    EXPECT_EQ(options.shardIndex, 0);
    EXPECT_EQ(options.shardCount, 1);
}

TEST(CliOptions, HelpListsEveryOptionWithItsDefault) {
    CliOptions options;
    // Neither an input nor an output is given, so help must be answered before the required
    // arguments are checked. It ends without a run but with code 0, which sets it apart from a
    // usage error.
    const auto outcome = Parse(options, {"enhance", "--help"});
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitCode, 0);
    // The entries without dashes are default values and not options, looked for as plain
    // substrings anywhere in the help text.
    for (const char* text : {"--scale",
                             "--width",
                             "--height",
                             "--preset",
                             "--style",
                             "--two-pass",
                             "--face",
                             "--format",
                             "--quality",
                             "--dpi",
                             "--name-parts",
                             "--overwrite",
                             "--threads",
                             "--dry-run",
                             "--json",
                             "--resume",
                             "--shard",
                             "--recursive",
                             "the catalogue's default",
                             "number",
                             "original,model,upscale,resolution,two-pass",
                             "keep"})
        EXPECT_NE(outcome.text.find(text), std::string::npos) << text << "\n" << outcome.text;
}

TEST(CliOptions, ChoicesAreRead) {
    CliOptions options;
    const auto outcome = Parse(options, {"enhance",
                                         "in",
                                         "-o",
                                         "out",
                                         "--preset",
                                         "4k",
                                         "--style",
                                         "smooth",
                                         "--two-pass",
                                         "on",
                                         "--face",
                                         "--format",
                                         "png16",
                                         "--dpi",
                                         "300",
                                         "--name-parts",
                                         "custom,original,date",
                                         "--custom-text",
                                         "shop",
                                         "--overwrite",
                                         "replace",
                                         "--threads",
                                         "3",
                                         "--resume",
                                         "--json"});
    ASSERT_TRUE(outcome.run) << outcome.text;
    // The preset is typed as "4k" but kept as a number, and the lower-case spelling is accepted.
    EXPECT_EQ(options.preset, 3);
    EXPECT_TRUE(options.styleGiven);
    EXPECT_EQ(options.SecondPassStyle("smooth"), "smooth");
    EXPECT_TRUE(options.face);
    // There is no option for depth alone here: the format name "png16" gives 16, where the default
    // "png" gives 8.
    EXPECT_EQ(options.BitDepth(), 16);
    EXPECT_EQ(options.dpi, 300);
    // Each part becomes a code and the typed order is kept: custom is 1, original is 0 and date is
    // 7. Sorting the codes would change the order of the parts.
    EXPECT_EQ(options.nameParts, (std::vector<int>{1, 0, 7}));
    EXPECT_EQ(options.customText, "shop");
    EXPECT_EQ(options.threads, 3);
}

// Each refused command line ends with the usage code and a message naming what is wrong.
TEST(CliOptions, UsageErrorsNameTheirCause) {
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        std::string named;
    };
    // Each case breaks one rule. Share indexes start at 0, so "3/3" is one past the last share, 2.
    // Task 7 of 4 is out of range in the same way, although it comes from the environment.
    // JOB_COMPLETION_INDEX gives an index but no total, so the message has to ask for
    // --shard-count.
    const std::vector<Case> cases{
        {{"enhance", "a.jpg", "-o", "out", "--sharpen"}, {}, "--sharpen"},
        {{"enhance", "a.jpg"}, {}, "--output"},
        {{"enhance", "-o", "out"}, {}, "inputs"},
        {{"enhance", "a.jpg", "-o", "out", "--scale", "3"}, {}, "--scale"},
        {{"enhance", "a.jpg", "-o", "out", "--format", "gif"}, {}, "--format"},
        {{"enhance", "a.jpg", "-o", "out", "--quality", "0"}, {}, "--quality"},
        {{"enhance", "a.jpg", "-o", "out", "--dpi", "many"}, {}, "--dpi"},
        {{"enhance", "a.jpg", "-o", "out", "--width", "800"}, {}, "--width and --height"},
        {{"enhance", "a.jpg", "-o", "out", "--scale", "4", "--preset", "2K"}, {}, "one of --scale"},
        {{"enhance", "a.jpg", "-o", "out", "--name-parts", "original,colour"}, {}, "colour"},
        {{"enhance", "a.jpg", "-o", "out", "--overwrite", "always"}, {}, "--overwrite"},
        {{"enhance", "a.jpg", "-o", "out", "--shard", "3/3"}, {}, "--shard"},
        {{"enhance", "a.jpg", "-o", "out", "--shard", "x/2"}, {}, "--shard"},
        {{"enhance", "a.jpg", "-o", "out"},
         {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
         "SLURM_ARRAY_TASK_ID"},
        {{"enhance", "a.jpg", "-o", "out"}, {{"JOB_COMPLETION_INDEX", "1"}}, "--shard-count"},
        {{"convert", "a.jpg"}, {}, "convert"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& argument : c.arguments) line += argument + " ";
        SCOPED_TRACE(line);
        // A fresh object for each case, so that values read before one refusal cannot affect the
        // next.
        CliOptions options;
        const auto outcome = Parse(options, c.arguments, c.environment);
        EXPECT_FALSE(outcome.run);
        EXPECT_EQ(outcome.exitCode, CliOptions::kUsageError);
        // Only a fragment of the message is matched, so its wording may change as long as it still
        // names the option, value or variable at fault.
        EXPECT_NE(outcome.text.find(c.named), std::string::npos) << outcome.text;
    }
}

TEST(CliOptions, ShareComesFromTheOptionElseSlurmElseKubernetes) {
    struct Case {
        std::vector<std::string> extra;
        Environment environment;
        int index;
        int count;
    };
    // The first case sets both sources: the option's 2/5 must win over SLURM's 1 of 4. With a
    // first task of 1, task 4 becomes 4 - 1 = 3, the last of four shares; without the subtraction
    // it would be out of range.
    const std::vector<Case> cases{
        {{"--shard", "2/5"}, {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 2, 5},
        {{}, {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 3, 4},
        // An array numbered from 1: the share counts from the array's first task.
        {{},
         {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}},
         3,
         4},
        {{"--shard-count", "6"}, {{"JOB_COMPLETION_INDEX", "5"}}, 5, 6},
        {{}, {}, 0, 1},
    };
    for (const Case& c : cases) {
        CliOptions options;
        std::vector<std::string> arguments{"enhance", "a.jpg", "-o", "out"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const auto outcome = Parse(options, arguments, c.environment);
        ASSERT_TRUE(outcome.run) << outcome.text;
        EXPECT_EQ(options.shardIndex, c.index);
        EXPECT_EQ(options.shardCount, c.count);
    }
}

// The inference host reads its thread count and tile settings through the plug-ins' settings
// channel. Registering the decoders pointed that channel at the plug-in manager, whose store is the
// window's (absent here), so --threads had no effect: the run's own store answers while the run
// lives, and nothing answers after it.
TEST(CliEnhancer, TheEnginesSettingsChannelReachesTheRunsOwnStore) {
    // The options and the reporter are both declared before the enhancer that is given them, so
    // they are destroyed after it.
    CliOptions options;
    ASSERT_TRUE(Parse(options, {"enhance", "a.jpg", "-o", "out", "--threads", "3"}).run);
    {
        CliReporter reporter(stdout, stderr, false);
        CliEnhancer enhancer(options, reporter);
        // Starts as null so that the check below proves the query filled it in, and not merely
        // that it reported success.
        CConfigurations* store = nullptr;
        // The result follows the HRESULT convention: zero or more is success, a negative value is
        // failure.
        EXPECT_GE(QueryHost("GetConfiguration", &store), 0);
        EXPECT_NE(store, nullptr);
    }
    // A new pointer, as the earlier one referred to a store that ended with the block. The failed
    // query must also leave this one null, so that a caller cannot pick up a stale store.
    CConfigurations* store = nullptr;
    EXPECT_LT(QueryHost("GetConfiguration", &store), 0);
    EXPECT_EQ(store, nullptr);
}

TEST(CliInputs, FilesFoldersAndListsWithTheirKeysAndOutputFolders) {
    testsupport::TempFolder temp;
    const fs::path root = temp.path;
    Touch(root / "trip" / "b.jpg");
    Touch(root / "trip" / "a.png");
    Touch(root / "trip" / "notes.txt");
    Touch(root / "trip" / "day2" / "c.jpg");
    Touch(root / "single.jpg");
    Touch(root / "lists" / "x.jpg");
    // The list mixes what hand-made lists contain: a Windows line ending, an empty line, a
    // comment, a path that climbs out of the list's folder and a file that does not exist.
    std::ofstream(root / "lists" / "pictures.txt") << "x.jpg\r\n\n# comment\n../single.jpg\nmissing.jpg\n";

    // Not recursive, so day2/c.jpg must be left out, and notes.txt is dropped for its extension.
    const auto flat = CliInputs::Collect({(root / "trip").string(), (root / "single.jpg").string()}, false,
                                         (root / "out").string(), PictureExtensions());
    ASSERT_TRUE(flat.problems.empty());
    std::vector<std::string> keys, subdirs;
    for (const auto& input : flat.inputs) {
        keys.push_back(input.key);
        subdirs.push_back(input.subdir);
    }
    // A file found through a folder has that folder's name in its key; a file named directly has
    // only its own name and no subfolder. Arguments keep their order, while files within a folder
    // come out sorted: a.png is first although b.jpg was created first.
    EXPECT_EQ(keys, (std::vector<std::string>{"trip/a.png", "trip/b.jpg", "single.jpg"}));
    EXPECT_EQ(subdirs, (std::vector<std::string>{"trip", "trip", ""}));

    const auto deep =
        CliInputs::Collect({(root / "trip").string()}, true, (root / "out").string(), PictureExtensions());
    // The size is asserted because the next lines index element 2.
    ASSERT_EQ(deep.inputs.size(), 3u);
    EXPECT_EQ(deep.inputs[2].key, "trip/day2/c.jpg");
    EXPECT_EQ(deep.inputs[2].subdir, "trip/day2");

    // A list's entries are relative to the list; one met twice is taken once; a missing one stays.
    const auto listed =
        CliInputs::Collect({"@" + (root / "lists" / "pictures.txt").string(), (root / "single.jpg").string()},
                           false, (root / "out").string(), PictureExtensions());
    // A missing file inside a list is not a problem at this stage, unlike a missing path given as
    // an argument, which ProblemsNameTheirPath expects to be reported.
    ASSERT_TRUE(listed.problems.empty());
    keys.clear();
    for (const auto& input : listed.inputs) keys.push_back(input.key);
    // single.jpg is reached twice, as ../single.jpg from the list and by its full path, so
    // duplicates must be found by the file meant and not by the spelling. It keeps its first
    // place.
    EXPECT_EQ(keys, (std::vector<std::string>{"x.jpg", "single.jpg", "missing.jpg"}));
}

// A folder gives the files of every still-image format the window's decoders open, whatever the
// case of their extension (the phone's HEIC, the camera's RAW, what only FFmpeg reads), and nothing
// that the window would not add as a picture.
TEST(CliInputs, AFolderGivesTheStillImagesTheWindowsDecodersOpen) {
    struct Case {
        const char* name;
        bool listed;
    };
    // The last two names are edge cases: "heic" has no extension at all, and in "w.heic.txt" only
    // the final extension counts.
    const Case cases[] = {
        {"a.jpg", true},  {"b.JPEG", true}, {"c.png", true},  {"d.tif", true},       {"e.webp", true},
        {"f.bmp", true},  {"g.jp2", true},  {"h.heic", true}, {"i.HEIC", true},      {"j.avif", true},
        {"k.dng", true},  {"l.CR2", true},  {"m.cr3", true},  {"n.nef", true},       {"o.arw", true},
        {"p.raf", true},  {"q.jfif", true}, {"r.mp4", false}, {"s.mov", false},      {"t.mp3", false},
        {"u.srt", false}, {"v.txt", false}, {"heic", false},  {"w.heic.txt", false},
    };
    testsupport::TempFolder temp;
    const fs::path root = temp.path;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Touch(root / "phone" / c.name);
        // The name test is checked alone as well as through the folder listing, so a failure shows
        // which of the two is wrong.
        EXPECT_EQ(CliInputs::IsPictureName(c.name, PictureExtensions()), c.listed) << c.name;
        if (c.listed) expected.push_back(std::string("phone/") + c.name);
    }
    const auto result =
        CliInputs::Collect({(root / "phone").string()}, false, (root / "out").string(), PictureExtensions());
    ASSERT_TRUE(result.problems.empty());
    std::vector<std::string> keys;
    for (const auto& input : result.inputs) keys.push_back(input.key);
    // Both sides are sorted because this test is about which files are listed, not their order.
    std::sort(expected.begin(), expected.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, expected);
}

TEST(CliInputs, ProblemsNameTheirPath) {
    testsupport::TempFolder temp;
    const fs::path root = temp.path;
    Touch(root / "photos" / "a.jpg");
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string named;
    };
    // The last two cases put the output below the input folder and at the folder itself. With a
    // recursive listing, results written there could be taken as inputs by a later run. The
    // "enhanced" folder is never created, so the check must work on a path that does not exist
    // yet.
    const std::vector<Case> cases{
        {{(root / "nothing.jpg").string()}, (root / "out").string(), "nothing.jpg"},
        {{"@" + (root / "nolist.txt").string()}, (root / "out").string(), "nolist.txt"},
        {{(root / "photos").string()}, (root / "photos" / "enhanced").string(), "inside the input folder"},
        {{(root / "photos").string()}, (root / "photos").string(), "inside the input folder"},
    };
    for (const Case& c : cases) {
        const auto result = CliInputs::Collect(c.arguments, true, c.out, PictureExtensions());
        // Exactly one problem is wanted, and the assertion also guards the index on the next line.
        ASSERT_EQ(result.problems.size(), 1u) << c.named;
        EXPECT_NE(result.problems[0].find(c.named), std::string::npos) << result.problems[0];
    }
}

// Every input lands in exactly one share, and its share does not depend on the order of the list.
TEST(CliInputs, SharesPartitionTheInputsWhateverTheirOrder) {
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i)
        keys.push_back("scans/box" + std::to_string(i % 7) + "/page_" + std::to_string(i) + ".png");
    for (int count : {1, 2, 3, 8}) {
        std::map<std::string, int> share;
        // Counts the keys in each share for the balance check below. With 500 keys and 8 shares
        // the even size is 62 and half of it 31, so each share needs at least 32.
        std::vector<int> sizes(count, 0);
        for (const auto& key : keys) {
            const int s = CliInputs::ShareOf(key, count);
            // The range is asserted before the value is used, because it indexes sizes.
            ASSERT_GE(s, 0);
            ASSERT_LT(s, count);
            share[key] = s;
            ++sizes[s];
        }
        std::vector<std::string> shuffled = keys;
        // The generator is seeded with the share count, so a failure can be repeated with the same
        // shuffle.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(count));
        for (const auto& key : shuffled) EXPECT_EQ(CliInputs::ShareOf(key, count), share[key]);
        // No share is starved (a hash that ignored most of the key would put them all in one).
        for (int size : sizes) EXPECT_GT(size, static_cast<int>(keys.size()) / count / 2) << count;
    }
    // The hash is the 64-bit FNV-1a of the key's bytes: a fixed value, the same on every machine.
    EXPECT_EQ(CliInputs::Hash(""), 14695981039346656037ull);
    // One byte takes the hash through a single round of xor and multiply, which pins the order of
    // the two steps as well as the constants.
    EXPECT_EQ(CliInputs::Hash("a"), 0xaf63dc4c8601ec8cull);
}

TEST(CliManifest, SavedRecordsAreReadBackOnlyWhileTheirOutputsAreWhole) {
    testsupport::TempFolder temp;
    const fs::path out = temp.path;
    std::ofstream(out / "a_x2.png") << "0123456789";
    std::ofstream(out / "b_x2.png") << "01234";
    {
        CliManifest manifest(out.string(), 1, 3);
        // An entry holds the output's name, relative to the folder, and its size in bytes. The
        // file a_x2.png was written with 10 characters, so this record matches; b_x2.png has 5,
        // not 99.
        manifest.Record("trip/a.jpg", {"a_x2.png", 10});
        manifest.Record("trip/b.jpg", {"b_x2.png", 99});  // a size the file does not have
        manifest.Record("trip/c.jpg", {"c_x2.png", 3});   // a file that is not there
        std::string error;
        ASSERT_TRUE(manifest.Save(error)) << error;
    }
    // Only the manifest is left: no temporary file beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".pixelmend-manifest-1-of-3.json", "a_x2.png", "b_x2.png"}));

    // Another share's run reads it too.
    CliManifest other(out.string(), 0, 3);
    // This run is share 0 of 3, yet the record was saved by share 1, so loading has to read more
    // than the run's own manifest.
    other.Load();
    CliManifest::Entry entry;
    // The second argument is optional and receives the stored entry. A record alone is not enough:
    // the file must exist with the recorded size, otherwise a resumed run would skip a picture
    // whose output is cut short or gone.
    EXPECT_TRUE(other.IsDone("trip/a.jpg", &entry));
    EXPECT_EQ(entry.output, "a_x2.png");
    EXPECT_FALSE(other.IsDone("trip/b.jpg"));
    EXPECT_FALSE(other.IsDone("trip/c.jpg"));

    // A torn or foreign record is ignored, and a recorded path out of the folder is never taken.
    std::ofstream(out / ".pixelmend-manifest-2-of-3.json")
        << "{\"version\":1,\"outputs\":{\"x\":{\"output\":\"../a_x2.png\"";
    // Unlike the torn record above, this one is well-formed JSON, so it must be turned down for
    // its path, which climbs out of the output folder.
    std::ofstream(out / ".pixelmend-manifest-0-of-3.json")
        << R"({"version":1,"outputs":{"y":{"output":"../../etc/passwd","size":1}}})";
    CliManifest again(out.string(), 0, 3);
    again.Load();
    // The good record from share 1 must survive the two bad files beside it: one unreadable
    // manifest may not make the whole load fail, or finished work would be done again.
    EXPECT_TRUE(again.IsDone("trip/a.jpg"));
    EXPECT_FALSE(again.IsDone("x"));
    EXPECT_FALSE(again.IsDone("y"));
}
