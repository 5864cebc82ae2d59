#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegTextStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/model/effectmodel/FileSizeKey.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/InvalidResource.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "MediaTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

std::shared_ptr<FFmpegResource> Load(const std::string& name, double duration = 0.0) {
    auto resource = std::make_shared<FFmpegResource>();
    EXPECT_TRUE(resource->LoadFrom(MediaFixture(name), TimeKey(duration))) << name;
    return resource;
}

}  // namespace

TEST(FFmpegResourceTest, TypesByTheRules) {
    struct Case {
        const char* name;
        ResourceType type;
        bool video;
        bool audio;
        bool text;
    };
    for (const Case& c : {Case{"one.png", kResourceImage, true, false, false},
                          Case{"one.jfif", kResourceImage, true, false, false},
                          Case{"still.mp4", kResourceImage, true, false, false},
                          Case{"h264_aac.mkv", kResourceVideo, true, true, false},
                          Case{"vp9.mp4", kResourceVideo, true, false, false},
                          Case{"cover.mp3", kResourceAudio, false, true, false},
                          Case{"audio_only.mp4", kResourceAudio, false, true, false},
                          Case{"subs.srt", kResourceText, false, false, true},
                          Case{"subs.ass", kResourceText, false, false, true},
                          Case{"two_stills.mkv", kResourceImage, true, false, false},
                          Case{"still_and_clip.mkv", kResourceVideo, true, false, false}}) {
        auto resource = Load(c.name);
        EXPECT_EQ(resource->GetType(), c.type) << c.name;
        EXPECT_EQ(resource->HasVideo(), c.video) << c.name;
        EXPECT_EQ(resource->HasAudio(), c.audio) << c.name;
        EXPECT_EQ(resource->HasText(), c.text) << c.name;
    }
    auto cover = Load("cover.mp3");
    ASSERT_NE(cover->GetBestVideoStream(), nullptr);
    EXPECT_TRUE(cover->GetBestVideoStream()->coverArt);
    EXPECT_NE(cover->GetHostImage(), nullptr);

    auto clip = Load("h264_aac.mp4");
    EXPECT_TRUE(clip->HasVideoAndAudio());
    EXPECT_EQ(clip->GetTitle(), "h264_aac");
    EXPECT_EQ(clip->GetName(), "");
    EXPECT_NEAR(static_cast<double>(clip->GetDuration()), 1000.0, 50.0);
    EXPECT_EQ(clip->GetUuid(), MakeFileSizeKey(MediaFixture("h264_aac.mp4")));
    EXPECT_EQ(clip->GetBestVideoStream()->GetResource(), clip);
}

TEST(FFmpegResourceTest, RequestedDurationWinsAndStreamsAreOrdered) {
    EXPECT_DOUBLE_EQ(static_cast<double>(Load("h264_aac.mp4", 4321.0)->GetDuration()), 4321.0);
    EXPECT_NEAR(static_cast<double>(Load("h264_aac.mp4", -5.0)->GetDuration()), 1000.0, 50.0);

    auto clip = Load("h264_aac.mkv");
    const auto streams = clip->GetStreams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<FFmpegVideoStream>(streams[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<FFmpegAudioStream>(streams[1]), nullptr);
    EXPECT_EQ(clip->FindStream(streams[1]->index), streams[1]);
    EXPECT_EQ(clip->FindStream(99), nullptr);
}

TEST(FFmpegResourceTest, OddFilesAndRefusals) {
    // A counter in the file name opens that very file.
    auto pattern = Load("img%03d.png");
    EXPECT_EQ(pattern->GetType(), kResourceImage);
    for (const char* name : {"playlist.mp4", "concat.mp4", "missing.mkv"}) {
        auto resource = std::make_shared<FFmpegResource>();
        EXPECT_FALSE(resource->Load(MediaFixture(name))) << name;
    }
}

// A still that decodes to no picture (a PNG cut short, which the still-image decoders refuse) was
// kept with a 0 x 0 preview, a blank picture that later fails to process; it is refused.
TEST(FFmpegResourceTest, AStillWithoutAPictureIsRefused) {
    auto resource = std::make_shared<FFmpegResource>();
    EXPECT_FALSE(resource->Load(MediaFixture("truncated_still.png")));
}

// A still's stated size is checked against the pixel budget before its frame is decoded.
TEST(FFmpegResourceTest, AStillAboveThePixelBudgetIsRefusedFromItsHeader) {
    auto resource = std::make_shared<FFmpegResource>();
    try {
        resource->Load(MediaFixture("bomb.png"));
        ADD_FAILURE() << "opened";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
        EXPECT_EQ(e.Width(), 15000);
        EXPECT_EQ(e.Height(), 15000);
    }
}

namespace {

// A kibibyte figure of this process's /proc/self/status ("VmRSS", "VmHWM").
int64_t StatusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::strtoll(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

// Pictures of 16000 x 16000 (256 megapixels) in every form the media decoder takes, made into
// `folder`: PNG files whose rows are all zero (a few MB at most on disk) and Matroska files of
// such PNG frames made with the ffmpeg program.
void MakeOversizedMedia(const testsupport::TempFolder& folder) {
    const std::string script =
        "import sys, zlib, struct\n"
        "def chunk(kind, data):\n"
        "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "def png(path, depth, colour, row):\n"
        "    z = zlib.compressobj(1)\n"
        "    zero = bytes(1 + row)\n"
        "    data = b''.join(z.compress(zero) for _ in range(16000)) + z.flush()\n"
        "    header = struct.pack('>IIBBBBB', 16000, 16000, depth, colour, 0, 0, 0)\n"
        "    open(path, 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', header) + chunk(b'IDAT', "
        "data) +\n"
        "                          chunk(b'IEND', b''))\n"
        "png(sys.argv[1] + '/colour.jfif', 8, 2, 48000)\n"
        "png(sys.argv[1] + '/mono.png', 1, 0, 2000)\n";
    testsupport::WriteText(folder / "make.py", script);
    const std::string quiet = "ffmpeg -nostdin -v error -y ";
    const std::string commands[] = {
        "/usr/bin/python3 " + folder / "make.py" + " " + folder.path,
        quiet + "-loop 1 -framerate 5 -i " + folder / "mono.png" + " -frames:v 5 -c:v copy " +
            folder / "frames.mkv",
        quiet + "-i " + folder / "mono.png" +
            " -f lavfi -i anullsrc=r=8000:cl=mono -t 1 -c:v copy -c:a pcm_s16le " + folder / "with_audio.mkv",
        "cp " + folder / "frames.mkv" + " " + folder / "matroska.png",
        // The track's PixelWidth (B0) and PixelHeight (BA) set to 640 x 360: the frames stay 16000.
        "/usr/bin/python3 -c \"import sys, struct\n"
        "m = bytearray(open(sys.argv[1], 'rb').read())\n"
        "for e, v in ((b'\\xb0\\x82', 640), (b'\\xba\\x82', 360)):\n"
        "    at = m.find(e + struct.pack('>H', 16000)); assert at >= 0\n"
        "    m[at + 2:at + 4] = struct.pack('>H', v)\n"
        "open(sys.argv[2], 'wb').write(m)\" " +
            folder / "frames.mkv" + " " + folder / "claims_small.png",
    };
    for (const std::string& command : commands) ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

// AddressSanitizer keeps freed blocks resident in its quarantine, so there the peak says nothing of
// what the decoder held; those builds check the same refusals for memory errors instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeasurable = false;
#else
constexpr bool kResidentSizeMeasurable = true;
#endif

// Pictures above the pixel budget are refused from the sizes the container and the picture's
// header state, before anything is decoded: moving pictures and stills with sound were opened (a few
// MB of Matroska took a minute and gigabytes), a PNG named ".jfif" was decoded whole before its
// refusal, and a Matroska track claiming 640 x 360 for its 16000 x 16000 frames was refused as
// unreadable, not as too large. The resident memory's peak while opening stays far below one decoded picture.
TEST(FFmpegResourceTest, PicturesAboveTheBudgetAreRefusedBeforeDecodingWhateverTheStreams) {
    const testsupport::TempFolder folder;
    MakeOversizedMedia(folder);
    ASSERT_FALSE(HasFailure());
    // The smallest of them decodes to 32 MB (one bit a pixel), the colour PNG to 768 MB.
    const struct {
        const char* name;
        int64_t boundKiB;
    } cases[] = {{"frames.mkv", 24 * 1024},
                 {"with_audio.mkv", 24 * 1024},
                 {"matroska.png", 24 * 1024},
                 {"claims_small.png", 24 * 1024},
                 {"colour.jfif", 96 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing 5 resets the peak resident size to the present one.
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t before = StatusKiB("VmRSS");
        auto resource = std::make_shared<FFmpegResource>();
        bool refused = false;
        try {
            resource->Load(folder / c.name);
        } catch (const PictureRefusal& e) {
            refused = true;
            EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
            EXPECT_EQ(e.Width(), 16000);
            EXPECT_EQ(e.Height(), 16000);
            EXPECT_STREQ(e.what(), "16000 x 16000 (limit 200 megapixels)");
        }
        EXPECT_TRUE(refused);
        const int64_t peak = StatusKiB("VmHWM");
        ASSERT_GT(before, 0);
        if (kResidentSizeMeasurable) {
            EXPECT_LT(peak - before, c.boundKiB) << "peak " << peak << " KiB, before " << before << " KiB";
        }
    }
}

TEST(FFmpegResourceTest, SameResource) {
    auto a = Load("h264_aac.mp4");
    auto b = Load("CAPS.MP4");  // the same clip under another name
    auto image1 = Load("one.png");
    auto image2 = Load("box_250x150.png");
    auto audio1 = Load("audio_only.mp4");
    auto audio2 = Load("cover.mp3");
    EXPECT_TRUE(a->IsCompatibleWith(b));
    EXPECT_TRUE(image1->IsCompatibleWith(image2));
    EXPECT_FALSE(a->IsCompatibleWith(image1));
    EXPECT_FALSE(a->IsCompatibleWith(Load("sar.mkv")));  // other size
    auto longer = Load("h264_aac.mp4", 5000.0);  // its default duration differs from the other's stream
    EXPECT_FALSE(longer->IsCompatibleWith(a));
    EXPECT_FALSE(audio1->IsCompatibleWith(audio2));  // mp3 and aac stream durations and bits differ
    EXPECT_TRUE(audio1->IsCompatibleWith(Load("audio_only.mp4")));
    EXPECT_FALSE(a->IsCompatibleWith(nullptr));
}

TEST(FFmpegResourceTest, AMissingFileOfTheSameTypeIsTheSame) {
    // A resource whose file is gone carries only its type; every media type accepts its own kind.
    for (const char* name : {"h264_aac.mp4", "audio_only.mp4", "one.png", "subs.srt"}) {
        auto resource = Load(name);
        for (ResourceType type : {kResourceVideo, kResourceAudio, kResourceImage, kResourceText}) {
            auto missing = std::make_shared<InvalidResource>(type);
            EXPECT_EQ(resource->IsCompatibleWith(missing), type == resource->GetType())
                << name << " " << type;
            EXPECT_FALSE(missing->IsCompatibleWith(resource)) << name;
        }
    }
    auto missing = std::make_shared<InvalidResource>(kResourceVideo);
    EXPECT_TRUE(missing->IsCompatibleWith(std::make_shared<InvalidResource>(kResourceVideo)));
    EXPECT_FALSE(missing->IsCompatibleWith(std::make_shared<InvalidResource>(kResourceAudio)));
    EXPECT_FALSE(missing->IsMediaSource());
    EXPECT_FALSE(missing->Load(MediaFixture("h264_aac.mp4")));
    EXPECT_FALSE(missing->HasVideo());
    EXPECT_EQ(missing->GetHostImage(), nullptr);
    EXPECT_EQ(missing->CreateDecoder(), nullptr);
    EXPECT_EQ(missing->CreateFileHandle(0), nullptr);
}

TEST(FFmpegResourceTest, JsonRoundTripAndShapeErrors) {
    auto clip = Load("h264_aac.mp4");
    rapidjson::Document document;
    document.CopyFrom(clip->Serialize(document), document.GetAllocator());
    EXPECT_EQ(document["bestvideo"].GetInt(), 0);
    EXPECT_EQ(document["bestaudio"].GetInt(), 0);
    EXPECT_EQ(document["bestsub"].GetInt(), -1);

    auto restored = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    EXPECT_EQ(restored->GetType(), kResourceVideo);
    EXPECT_EQ(restored->GetUuid(), clip->GetUuid());
    ASSERT_NE(restored->GetBestVideoStream(), nullptr);
    EXPECT_EQ(restored->GetBestVideoStream()->width, 320);
    EXPECT_TRUE(restored->GetBestVideoStream()->frameInited);
    ASSERT_NE(restored->GetBestAudioStream(), nullptr);
    EXPECT_EQ(restored->GetBestAudioStream()->sampleRate, 44100);
    EXPECT_TRUE(restored->HasVideoAndAudio());

    rapidjson::Document noBest;
    noBest.CopyFrom(document, noBest.GetAllocator());
    noBest["bestvideo"].SetInt(-1);
    auto withoutBest = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(withoutBest->Unserialize(noBest));
    EXPECT_EQ(withoutBest->GetBestVideoStream(), nullptr);
    EXPECT_EQ(withoutBest->GetVideoStreams().size(), 1u);

    const auto expectThrow = [](rapidjson::Document& bad) {
        auto target = std::make_shared<FFmpegResource>();
        try {
            target->Unserialize(bad);
            ADD_FAILURE() << "no exception";
        } catch (const SerializationException& e) {
            EXPECT_NE(std::string(e.what()).find("error unserialize ffmpeg resource object"), std::string::npos);
        }
        EXPECT_TRUE(target->GetVideoStreams().empty());
        EXPECT_EQ(target->GetType(), -1);
    };
    rapidjson::Document missing;
    missing.CopyFrom(document, missing.GetAllocator());
    missing.RemoveMember("bestsub");
    expectThrow(missing);
    rapidjson::Document notArray;
    notArray.CopyFrom(document, notArray.GetAllocator());
    notArray["videostream"].SetInt(3);
    expectThrow(notArray);

    // A bad stream element throws the stream's own error and leaves the resource as it was.
    rapidjson::Document badStream;
    badStream.CopyFrom(document, badStream.GetAllocator());
    badStream["videostream"][0].RemoveMember("CodecID");
    auto target = std::make_shared<FFmpegResource>();
    EXPECT_THROW(target->Unserialize(badStream), SerializationException);
    EXPECT_TRUE(target->GetVideoStreams().empty());
}

TEST(FFmpegResourceTest, SubtitlesAreReadOnlyForSubtitleOnlyFiles) {
    auto both = Load("two_subs.mkv");
    EXPECT_EQ(both->GetType(), kResourceText);
    ASSERT_EQ(both->GetTextStreams().size(), 2u);
    EXPECT_EQ(both->GetTextStreams()[0]->format, FFmpegTextStream::SubRip);
    EXPECT_EQ(both->GetTextStreams()[1]->format, FFmpegTextStream::Ass);
    EXPECT_EQ(both->GetTextStreams()[1]->sections.size(), 1u);
    EXPECT_TRUE(both->HasText());
    EXPECT_EQ(both->GetStreams().size(), 2u);

    auto clip = Load("video_subs.mkv");
    EXPECT_EQ(clip->GetType(), kResourceVideo);
    EXPECT_TRUE(clip->GetTextStreams().empty());
    EXPECT_FALSE(clip->HasText());
}

TEST(FFmpegResourceTest, TextResourceKeepsAllSubtitleStreams) {
    auto text = Load("subs.lrc");
    EXPECT_EQ(text->GetType(), kResourceText);
    ASSERT_EQ(text->GetTextStreams().size(), 1u);
    EXPECT_EQ(text->GetHostImage(), nullptr);
    EXPECT_NE(text->CreateDecoder(), nullptr);
    rapidjson::Document document;
    document.CopyFrom(text->Serialize(document), document.GetAllocator());
    auto restored = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    ASSERT_NE(restored->GetBestTextStream(), nullptr);
    EXPECT_EQ(restored->GetBestTextStream()->sections.size(), 2u);
}
