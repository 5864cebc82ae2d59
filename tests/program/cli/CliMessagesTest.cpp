// What pixelmend-cli --json says of pictures it does not export as asked, read back with Python's
// json module: every refusal names its reason in words that fit it, the dry run says what the run
// does, and a note the import has for a picture reaches the command line.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program/cli/CliProcess.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kCli = PM_CLI_PROGRAM;

std::string Still(const std::string& name) {
    return std::string(PM_STILL_FIXTURE_DIR) + "/" + name;
}

// One event of the JSON lines as Python's json module reads them.
struct Event {
    std::string event;
    std::string text;  // "reason", "note" or "output" (file name only), line breaks as "\n"
};

// The events of `output` by input file name (in order), parsed by /usr/bin/python3's json; every
// line must be one JSON object.
std::multimap<std::string, Event> PythonEvents(const testsupport::TempFolder& folder,
                                               const std::string& output) {
    const std::string lines = folder / "lines.json";
    testsupport::WriteText(lines, output);
    const std::string script =
        "import json, os, sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    o = json.loads(line)\n"
        "    assert isinstance(o, dict), line\n"
        "    if 'input' not in o:\n"
        "        continue\n"
        "    text = o.get('reason', o.get('note', os.path.basename(o.get('output', ''))))\n"
        "    text = text.replace('\\\\', '\\\\\\\\').replace('\\n', '\\\\n').replace('\\t', '\\\\t')\n"
        "    print(o['event'] + '\\t' + os.path.basename(o['input']) + '\\t' + text)\n";
    testsupport::WriteText(folder / "events.py", script);
    std::string printed, errors;
    EXPECT_EQ(CliProcess::Run("/usr/bin/python3", {folder / "events.py", lines}, printed, errors), 0)
        << errors << output;
    std::multimap<std::string, Event> events;
    std::stringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        events.emplace(line.substr(first + 1, second - first - 1),
                       Event{line.substr(0, first), line.substr(second + 1)});
    }
    return events;
}

// A Matroska file whose track claims 640x360 but whose PNG frames are 16000x16000 (a few MB: all
// rows zero), made with the ffmpeg program and the track's size patched. Named as a picture, it
// reaches the FFmpeg decoder (a ".mkv" is no picture the command line opens).
void MakeClaimsSmallMkv(const testsupport::TempFolder& folder, const std::string& path) {
    const std::string script =
        "import sys, zlib, struct, subprocess\n"
        "def chunk(kind, data):\n"
        "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "z = zlib.compressobj(1)\n"
        "data = b''.join(z.compress(bytes(1 + 2000)) for _ in range(16000)) + z.flush()\n"
        "header = struct.pack('>IIBBBBB', 16000, 16000, 1, 0, 0, 0, 0)\n"
        "png = sys.argv[2]\n"
        "open(png, 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', header) + chunk(b'IDAT', data) +\n"
        "                      chunk(b'IEND', b''))\n"
        "subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-loop', '1', '-framerate', '5', '-i', "
        "png,\n"
        "                '-frames:v', '2', '-c:v', 'copy', '-f', 'matroska', sys.argv[1]], check=True)\n"
        "mkv = bytearray(open(sys.argv[1], 'rb').read())\n"
        "# PixelWidth (B0) and PixelHeight (BA), two bytes each.\n"
        "for element, value in ((b'\\xb0\\x82', 640), (b'\\xba\\x82', 360)):\n"
        "    at = mkv.find(element + struct.pack('>H', 16000))\n"
        "    assert at >= 0 and mkv.find(element + struct.pack('>H', 16000), at + 1) < 0\n"
        "    mkv[at + 2:at + 4] = struct.pack('>H', value)\n"
        "open(sys.argv[1], 'wb').write(mkv)\n";
    testsupport::WriteText(folder / "claims.py", script);
    std::string printed, errors;
    ASSERT_EQ(CliProcess::Run("/usr/bin/python3", {folder / "claims.py", path, folder / "frame.png"}, printed,
                              errors),
              0)
        << errors;
    // ffprobe, which decodes a frame, finds the frames' own size (the script found the claimed one).
    ASSERT_EQ(CliProcess::Run("/usr/bin/ffprobe",
                              {"-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=width,height", "-of", "csv=p=0", path},
                              printed, errors),
              0)
        << errors;
    ASSERT_EQ(printed.substr(0, 11), "16000,16000") << printed;
}

// Each picture with what the run and the dry run say of it: the event and a part of its text.
// The first half of a Canon CR2 was enhanced from its thumbnail and named as the whole picture; the
// Matroska file that claims a small size was called unreadable, not too large (its probing decoder
// refused the frames against the budget without a word); libheif's reason
// ended in a line break; an empty file had no word of being empty; the note that an animated WebP
// loses its later frames never reached the command line.
TEST(CliMessages, EachPictureNotExportedAsAskedSaysWhyAndTheDryRunSaysTheSame) {
    const testsupport::TempFolder folder;
    const fs::path in = fs::path(folder.path) / "in";
    fs::create_directories(in);
    const std::string whole = testsupport::ReadText(PM_RAWTRAN_CR2);
    testsupport::WriteText((in / "half.CR2").string(), whole.substr(0, whole.size() / 2));
    MakeClaimsSmallMkv(folder, (in / "matroska_claims_small.png").string());
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    fs::copy_file(Still("truncated.heic"), in / "truncated.heic");
    fs::copy_file(Still("animated.webp"), in / "animated.webp");
    testsupport::WriteText((in / "empty.jpg").string(), "");

    struct Case {
        const char* file;
        const char* event;
        std::vector<std::string> says;  // parts of the reason or note
    };
    const std::vector<Case> cases = {
        {"half.CR2", "failed", {"LibRaw cannot develop it (cannot unpack: Input/output error)", "thumbnail"}},
        {"matroska_claims_small.png", "skipped", {"too large", "16000 x 16000"}},
        {"truncated.heic", "failed", {"the file is damaged: "}},
        {"empty.jpg", "failed", {"it is empty, 0 bytes long"}},
        {"animated.webp", "note", {"an animation: only its first frame is used"}},
    };
    std::vector<std::string> arguments{"enhance"};
    for (const Case& c : cases) arguments.push_back((in / c.file).string());
    const fs::path out = fs::path(folder.path) / "out";
    arguments.insert(arguments.end(), {"-o", out.string(), "--json", "--name-parts", "original,resolution"});
    const std::map<std::string, std::string> environment{
        {"PIXELMEND_DATA_DIR", folder.path + "/data"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        std::vector<std::string> run = arguments;
        if (dryRun) run.push_back("--dry-run");
        std::string output, errors;
        EXPECT_EQ(CliProcess::Run(kCli, run, output, errors, environment), 1) << errors;
        const std::multimap<std::string, Event> events = PythonEvents(folder, output);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const auto [from, to] = events.equal_range(c.file);
            ASSERT_NE(from, to) << output;
            const Event& said = from->second;
            EXPECT_EQ(said.event, c.event) << said.text;
            for (const std::string& part : c.says)
                EXPECT_NE(said.text.find(part), std::string::npos) << said.text;
            // No line break or space at the end of what a library said.
            ASSERT_FALSE(said.text.empty());
            EXPECT_NE(said.text.back(), ' ');
            EXPECT_FALSE(said.text.size() >= 2 && said.text.compare(said.text.size() - 2, 2, "\\n") == 0)
                << said.text;
        }
        // The animation goes on to its plan or output, at the size of its first frame; nothing else.
        const auto [from, to] = events.equal_range("animated.webp");
        std::vector<std::string> after;
        for (auto it = from; it != to; ++it) after.push_back(it->second.event);
        EXPECT_EQ(after, (std::vector<std::string>{"note", dryRun ? "plan" : "done"}));
    }
    // Only the animation was written.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().filename().string().rfind(".pixelmend-", 0) != 0)
            written.push_back(entry.path().filename().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("animated", 0), 0u) << written[0];
}

}  // namespace
