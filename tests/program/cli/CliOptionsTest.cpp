// The command line's options, its inputs and shares, and its resume record, without running the
// engine.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/program/cli/CliDecoders.h"
#include "src/program/cli/CliEnhancer.h"
#include "src/program/cli/CliInputs.h"
#include "src/program/cli/CliManifest.h"
#include "src/program/cli/CliOptions.h"
#include "src/program/cli/CliReporter.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/HostServices.h"

namespace fs = std::filesystem;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

CliOptions::Outcome Parse(CliOptions& options, std::vector<std::string> arguments,
                          const Environment& environment = {}) {
    arguments.insert(arguments.begin(), "pixelmend-cli");
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    return options.Parse(static_cast<int>(argv.size()), argv.data(), environment);
}

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The still-image extensions of the program's decoder plug-ins, as the command line lists folders.
const std::vector<std::string>& PictureExtensions() {
    static const CliDecoders decoders;
    return decoders.PictureExtensions();
}

}  // namespace

TEST(CliOptions, DefaultsAreTheExportWindows) {
    CliOptions options;
    const auto outcome = Parse(options, {"enhance", "a.jpg", "-o", "out"});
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
    EXPECT_FALSE(options.keepPrompt);
    EXPECT_FALSE(options.stripMetadata);
    EXPECT_FALSE(options.noGps);
    // Original name, model, upscale, resolution and second-pass model, in this order.
    EXPECT_EQ(options.nameParts, (std::vector<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(options.overwrite, "number");
    EXPECT_EQ(options.SecondPassStyle("smooth"), "");
    EXPECT_EQ(options.shardIndex, 0);
    EXPECT_EQ(options.shardCount, 1);
}

TEST(CliOptions, HelpListsEveryOptionWithItsDefault) {
    CliOptions options;
    const auto outcome = Parse(options, {"enhance", "--help"});
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitCode, 0);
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
    EXPECT_EQ(options.preset, 3);
    EXPECT_TRUE(options.styleGiven);
    EXPECT_EQ(options.SecondPassStyle("smooth"), "smooth");
    EXPECT_TRUE(options.face);
    EXPECT_EQ(options.BitDepth(), 16);
    EXPECT_EQ(options.dpi, 300);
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
        {{"enhance", "a.jpg", "-o", "out", "--model", "mine.onnx", "--style", "photo"}, {}, "--model and --style"},
        {{"enhance", "a.jpg", "-o", "out", "--name-parts", "original,colour"}, {}, "colour"},
        {{"enhance", "a.jpg", "-o", "out", "--overwrite", "always"}, {}, "--overwrite"},
        {{"enhance", "a.jpg", "-o", "out", "--shard", "3/3"}, {}, "--shard"},
        {{"enhance", "a.jpg", "-o", "out", "--shard", "x/2"}, {}, "--shard"},
        {{"enhance", "a.jpg", "-o", "out"},
         {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
         "SLURM_ARRAY_TASK_ID"},
        {{"enhance", "a.jpg", "-o", "out"}, {{"JOB_COMPLETION_INDEX", "1"}}, "--shard-count"},
        {{"convert", "a.jpg"}, {}, "convert"},
        {{"enhance", "a.jpg", "-o", ""}, {}, "output folder (-o) is empty"},
        // Standard input and output are not taken (a picture's bytes in a pipe).
        {{"enhance", "-", "-o", "out"}, {}, "standard input"},
        {{"enhance", "a.jpg", "-o", "-"}, {}, "standard output"},
        // Options the other choices make meaningless.
        {{"enhance", "a.jpg", "-o", "out", "--quality", "90"}, {}, "--quality is for JPEG"},
        {{"enhance", "a.jpg", "-o", "out", "--format", "png16", "--quality", "90"},
         {},
         "--quality is for JPEG"},
        {{"enhance", "a.jpg", "-o", "out", "--format", "jpg", "--compression", "5"},
         {},
         "--compression is for PNG"},
        {{"enhance", "a.jpg", "-o", "out", "--shard-count", "4"}, {}, "JOB_COMPLETION_INDEX"},
        {{"enhance", "a.jpg", "-o", "out", "--shard", "1/4", "--shard-count", "4"}, {}, "--shard-count"},
        {{"enhance", "a.jpg", "-o", "out", "--strip-metadata", "--no-gps"}, {}, "--strip-metadata"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& argument : c.arguments) line += argument + " ";
        SCOPED_TRACE(line);
        CliOptions options;
        const auto outcome = Parse(options, c.arguments, c.environment);
        EXPECT_FALSE(outcome.run);
        EXPECT_EQ(outcome.exitCode, CliOptions::kUsageError);
        EXPECT_NE(outcome.text.find(c.named), std::string::npos) << outcome.text;
    }
}

// --version names the program and its version; the help says what each exit code means (the signals'
// as the shell gives them), that standard input and output are not taken, and names the EXIF choices
// for what they do.
TEST(CliOptions, VersionExitCodesAndMetadataChoicesAreTold) {
    CliOptions options;
    auto outcome = Parse(options, {"--version"});
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.text.rfind("pixelmend-cli 1.", 0), 0u) << outcome.text;
    outcome = Parse(options, {"enhance", "--help"});
    for (const char* text : {"130", "143", "129", "SIGHUP", "--strip-metadata", "--no-gps", "--keep-prompt",
                             "Deprecated", "standard input", "standard output"})
        EXPECT_NE(outcome.text.find(text), std::string::npos) << text << "\n" << outcome.text;
    struct Case {
        std::vector<std::string> extra;
        bool prompt, strip, gps;
    };
    for (const Case& c : std::vector<Case>{{{"--keep-exif"}, true, false, false},
                                           {{"--keep-prompt", "--no-gps"}, true, false, true},
                                           {{"--strip-metadata"}, false, true, false}}) {
        CliOptions chosen;
        std::vector<std::string> arguments{"enhance", "a.jpg", "-o", "out"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(Parse(chosen, arguments).run) << c.extra[0];
        EXPECT_EQ(chosen.keepPrompt, c.prompt) << c.extra[0];
        EXPECT_EQ(chosen.stripMetadata, c.strip) << c.extra[0];
        EXPECT_EQ(chosen.noGps, c.gps) << c.extra[0];
    }
}

TEST(CliOptions, ShareComesFromTheOptionElseSlurmElseKubernetes) {
    struct Case {
        std::vector<std::string> extra;
        Environment environment;
        int index;
        int count;
    };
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
    CliOptions options;
    ASSERT_TRUE(Parse(options, {"enhance", "a.jpg", "-o", "out", "--threads", "3"}).run);
    {
        CliReporter reporter(stdout, stderr, false);
        CliEnhancer enhancer(options, reporter);
        CConfigurations* store = nullptr;
        EXPECT_GE(QueryHost("GetConfiguration", &store), 0);
        EXPECT_NE(store, nullptr);
    }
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
    std::ofstream(root / "lists" / "pictures.txt") << "x.jpg\r\n\n# comment\n../single.jpg\nmissing.jpg\n";

    const auto flat = CliInputs::Collect({(root / "trip").string(), (root / "single.jpg").string()}, false,
                                         (root / "out").string(), PictureExtensions());
    ASSERT_TRUE(flat.problems.empty());
    std::vector<std::string> keys, subdirs;
    for (const auto& input : flat.inputs) {
        keys.push_back(input.key);
        subdirs.push_back(input.subdir);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"trip/a.png", "trip/b.jpg", "single.jpg"}));
    EXPECT_EQ(subdirs, (std::vector<std::string>{"trip", "trip", ""}));

    const auto deep =
        CliInputs::Collect({(root / "trip").string()}, true, (root / "out").string(), PictureExtensions());
    ASSERT_EQ(deep.inputs.size(), 3u);
    EXPECT_EQ(deep.inputs[2].key, "trip/day2/c.jpg");
    EXPECT_EQ(deep.inputs[2].subdir, "trip/day2");

    // A list's entries are relative to the list; one met twice is taken once; a missing one stays.
    const auto listed =
        CliInputs::Collect({"@" + (root / "lists" / "pictures.txt").string(), (root / "single.jpg").string()},
                           false, (root / "out").string(), PictureExtensions());
    ASSERT_TRUE(listed.problems.empty());
    keys.clear();
    for (const auto& input : listed.inputs) keys.push_back(input.key);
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
        EXPECT_EQ(CliInputs::IsPictureName(c.name, PictureExtensions()), c.listed) << c.name;
        if (c.listed) expected.push_back(std::string("phone/") + c.name);
    }
    const auto result =
        CliInputs::Collect({(root / "phone").string()}, false, (root / "out").string(), PictureExtensions());
    ASSERT_TRUE(result.problems.empty());
    std::vector<std::string> keys;
    for (const auto& input : result.inputs) keys.push_back(input.key);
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
    const std::vector<Case> cases{
        {{(root / "nothing.jpg").string()}, (root / "out").string(), "nothing.jpg"},
        {{"@" + (root / "nolist.txt").string()}, (root / "out").string(), "nolist.txt"},
        {{(root / "photos").string()}, (root / "photos" / "enhanced").string(), "inside the input folder"},
        {{(root / "photos").string()}, (root / "photos").string(), "inside the input folder"},
        // Outputs beside the pictures: the next run would take them as inputs.
        {{(root / "photos").string()}, root.string(), "inside the output folder"},
    };
    for (const Case& c : cases) {
        const auto result = CliInputs::Collect(c.arguments, true, c.out, PictureExtensions());
        ASSERT_EQ(result.problems.size(), 1u) << c.named;
        EXPECT_NE(result.problems[0].find(c.named), std::string::npos) << result.problems[0];
    }
}

// What cannot be taken is named with its reason and kept apart, and the rest are collected: a link to
// itself, two links to each other, folders linked in a loop (not followed), a FIFO named like a
// picture (it would block its reader) and a sub-folder that cannot be read. Each of them used to
// throw out of the collection (an abort of the program), or left the FIFO to block or the folder
// unnamed.
TEST(CliInputs, LinkLoopsFifosAndUnreadableFoldersAreNamedAndTheRestCollected) {
    testsupport::TempFolder temp;
    const fs::path root = fs::path(temp.path) / "card";
    Touch(root / "a.jpg");
    Touch(root / "one" / "b.jpg");
    Touch(root / "two" / "c.jpg");
    Touch(root / "locked" / "d.jpg");
    fs::create_symlink("self.jpg", root / "self.jpg");
    fs::create_symlink("loop2.jpg", root / "loop1.jpg");
    fs::create_symlink("loop1.jpg", root / "loop2.jpg");
    fs::create_directory_symlink("../two", root / "one" / "to_two");
    fs::create_directory_symlink("../one", root / "two" / "to_one");
    ASSERT_EQ(::mkfifo((root / "pipe.jpg").c_str(), 0666), 0);
    ::chmod((root / "locked").c_str(), 0);
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "recursive" : "flat");
        std::map<std::string, std::string> taken, refused;
        // As an unprivileged user: root reads a folder whatever its permissions.
        const bool ran = testsupport::RunUnprivileged([&] {
            const auto result =
                CliInputs::Collect({root.string()}, recursive, temp.path + "/out", PictureExtensions());
            bool ok = result.problems.empty();
            for (const auto& input : result.inputs) {
                ok = ok && input.root == root.string() &&
                     (fs::path(input.root) / input.relative) == input.path;
                (input.problem.empty() ? taken : refused)[input.relative] = input.problem;
            }
            const std::set<std::string> expectTaken =
                recursive ? std::set<std::string>{"a.jpg", "one/b.jpg", "two/c.jpg"}
                          : std::set<std::string>{"a.jpg"};
            std::set<std::string> expectRefused{"self.jpg", "loop1.jpg", "loop2.jpg", "pipe.jpg"};
            if (recursive) expectRefused.insert("locked");
            std::set<std::string> gotTaken, gotRefused;
            for (const auto& [name, why] : taken) gotTaken.insert(name);
            for (const auto& [name, why] : refused) gotRefused.insert(name);
            ok = ok && gotTaken == expectTaken && gotRefused == expectRefused;
            ok = ok && refused["self.jpg"].find("symbolic links") != std::string::npos &&
                 refused["pipe.jpg"].find("not a regular file") != std::string::npos;
            if (recursive) ok = ok && refused["locked"].find("Permission denied") != std::string::npos;
            return ok;
        });
        EXPECT_TRUE(ran);
    }
    // Named directly: the loop is a problem of the command line, the FIFO a picture that fails.
    const auto direct = CliInputs::Collect({(root / "self.jpg").string(), (root / "pipe.jpg").string()},
                                           false, temp.path + "/out", PictureExtensions());
    ASSERT_EQ(direct.problems.size(), 1u);
    EXPECT_NE(direct.problems[0].find("self.jpg"), std::string::npos) << direct.problems[0];
    ASSERT_EQ(direct.inputs.size(), 1u);
    EXPECT_NE(direct.inputs[0].problem.find("not a regular file"), std::string::npos);
    // A name with a backslash is one file, found under its own name.
    Touch(root / "back\\slash.jpg");
    const auto named = CliInputs::Collect({(root / "back\\slash.jpg").string()}, false, temp.path + "/out",
                                          PictureExtensions());
    ASSERT_TRUE(named.problems.empty());
    ASSERT_EQ(named.inputs.size(), 1u);
    EXPECT_EQ(named.inputs[0].relative, "back\\slash.jpg");
    EXPECT_EQ(named.files.size(), 1u);
}

// Every input lands in exactly one share, and its share does not depend on the order of the list.
TEST(CliInputs, SharesPartitionTheInputsWhateverTheirOrder) {
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i)
        keys.push_back("scans/box" + std::to_string(i % 7) + "/page_" + std::to_string(i) + ".png");
    for (int count : {1, 2, 3, 8}) {
        std::map<std::string, int> share;
        std::vector<int> sizes(count, 0);
        for (const auto& key : keys) {
            const int s = CliInputs::ShareOf(key, count);
            ASSERT_GE(s, 0);
            ASSERT_LT(s, count);
            share[key] = s;
            ++sizes[s];
        }
        std::vector<std::string> shuffled = keys;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(count));
        for (const auto& key : shuffled) EXPECT_EQ(CliInputs::ShareOf(key, count), share[key]);
        // No share is starved (a hash that ignored most of the key would put them all in one).
        for (int size : sizes) EXPECT_GT(size, static_cast<int>(keys.size()) / count / 2) << count;
    }
    // The hash is the 64-bit FNV-1a of the key's bytes: a fixed value, the same on every machine.
    EXPECT_EQ(CliInputs::Hash(""), 14695981039346656037ull);
    EXPECT_EQ(CliInputs::Hash("a"), 0xaf63dc4c8601ec8cull);
}

// A record proves its output by size and digest: a file cut short or changed is not done, though
// its name stays the picture's. Records are keyed by the input root and the path below it, so two
// pictures of one name under two roots are two records; another share's run reads them too.
TEST(CliManifest, RecordsProveTheirOutputsAndAreKeyedByRootAndPath) {
    testsupport::TempFolder temp;
    const fs::path out = temp.path;
    std::ofstream(out / "a_x2.png") << "0123456789";
    std::ofstream(out / "a_x2_1.png") << "abcdefghij";
    std::string digest, why;
    uint64_t size = 0;
    ASSERT_TRUE(CliManifest::Digest((out / "a_x2.png").string(), digest, size));
    EXPECT_EQ(size, 10u);
    // SHA-256 of "0123456789", as sha256sum gives it.
    EXPECT_EQ(digest, "84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882");
    std::string other;
    ASSERT_TRUE(CliManifest::Digest((out / "a_x2_1.png").string(), other, size));
    {
        CliManifest manifest(out.string(), 1, 3);
        ASSERT_TRUE(manifest.Open(why)) << why;
        ASSERT_TRUE(manifest.Record("/cards/card1", "100CANON/IMG_0001.JPG", {"a_x2.png", 0, ""}, why));
        ASSERT_TRUE(manifest.Record("/cards/card1", "100CANON/IMG_0001.JPG", {"a_x2.png", 10, digest}, why));
        // This one with the file's inode and change time: a later check needs no second read.
        CliManifest::Entry identified{"a_x2_1.png", 10, other};
        ASSERT_TRUE(CliManifest::Identify((out / "a_x2_1.png").string(), identified));
        EXPECT_NE(identified.inode, 0u);
        ASSERT_TRUE(manifest.Record("/cards/card2", "100CANON/IMG_0001.JPG", identified, why));
        ASSERT_TRUE(manifest.Record("/cards/card2", "100CANON/IMG_0002.JPG", {"b_x2.png", 0, ""}, why));
    }
    CliManifest reader(out.string(), 0, 3);
    reader.Load();
    const CliManifest::Entry* first = reader.Find("/cards/card1", "100CANON/IMG_0001.JPG");
    const CliManifest::Entry* second = reader.Find("/cards/card2", "100CANON/IMG_0001.JPG");
    const CliManifest::Entry* reserved = reader.Find("/cards/card2", "100CANON/IMG_0002.JPG");
    ASSERT_TRUE(first && second && reserved);
    EXPECT_EQ(first->output, "a_x2.png");
    EXPECT_EQ(second->output, "a_x2_1.png");
    EXPECT_TRUE(reader.Proves(*first));
    EXPECT_TRUE(reader.Proves(*second));
    // Reserved before the write: the name is the picture's, nothing is proved.
    EXPECT_EQ(reserved->output, "b_x2.png");
    EXPECT_FALSE(reader.Proves(*reserved));
    EXPECT_TRUE(reader.IsClaimedByOther("/cards/card1", "100CANON/IMG_0001.JPG", "b_x2.png"));
    EXPECT_FALSE(reader.IsClaimedByOther("/cards/card2", "100CANON/IMG_0002.JPG", "b_x2.png"));
    EXPECT_EQ(reader.Find("/cards/card3", "100CANON/IMG_0001.JPG"), nullptr);

    // Cut short, or replaced by other bytes of the same size (a file of another inode, read again):
    // no longer proved. The same bytes under another inode (a copy put back) are.
    fs::resize_file(out / "a_x2.png", 4);
    EXPECT_FALSE(reader.Proves(*first));
    std::ofstream(out / "other.png") << "ABCDEFGHIJ";
    fs::rename(out / "other.png", out / "a_x2_1.png");
    EXPECT_FALSE(reader.Proves(*second));
    std::ofstream(out / "copy.png") << "abcdefghij";
    fs::rename(out / "copy.png", out / "a_x2_1.png");
    EXPECT_TRUE(reader.Proves(*second));

    // A line torn by a kill, or one naming a file out of the folder, is no record.
    std::ofstream(out / ".pixelmend-manifest-2-of-3.jsonl")
        << R"({"root":"/r","path":"y.jpg","output":"../../etc/passwd","size":1,"sha256":"00"})"
        << "\n"
        << R"({"root":"/r","path":"x.jpg","output":"x_x2.png")";
    CliManifest again(out.string(), 0, 3);
    again.Load();
    EXPECT_EQ(again.Find("/r", "x.jpg"), nullptr);
    EXPECT_EQ(again.Find("/r", "y.jpg"), nullptr);
    EXPECT_NE(again.Find("/cards/card1", "100CANON/IMG_0001.JPG"), nullptr);

    // A share's journal starts again compacted: one line a picture, the last, and no temporary file.
    CliManifest share(out.string(), 1, 3);
    share.Load();
    ASSERT_TRUE(share.Open(why)) << why;
    std::ifstream in(share.FilePath());
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_EQ(lines, 3);
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}
