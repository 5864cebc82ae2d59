// The title effect on real GL: drawing "Hello" onto a black picture, an empty text, the first
// render without an earlier listing, the JSON form read by Python, and the controller geometry.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "src/gl/frames/VideoFrame.h"
#include "TextStyleFixture.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/TitlePattern.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextBorder/TextBorderEffect.h"
#include "src/effects/titles/TextChar/TextCharEffect.h"
#include "src/effects/titles/TextShadow/TextShadowEffect.h"
#include "tests/effects/EffectGLHarness.h"
#include "src/effects/textrender/TextCanvasRenderer.h"

using namespace texteffecttest;

namespace {

// The elements come without enclosing brackets, so a test can append more of them as text that
// starts with a comma. Inside the raw string the double backslash is a JSON escape: the parsed
// content reads @{\fs120\fc#FFFFFFFF}Hello.
const std::string kOptions =
    R"({"type":"title","content":"@{\\fs120\\fc#FFFFFFFF}Hello"},{"type":"titleattr","posx":0.5,"posy":0.5},)"
    R"({"type":"titlecols","main":true})";

// Ends the program with a failure when a step does not finish in time (a deadlock must not hang CI).
class Watchdog {
public:
    // The thread sleeps on the condition variable from construction on, so the time limit covers
    // the whole scope the object lives in.
    explicit Watchdog(std::chrono::seconds limit)
        : thread([this, limit] {
              std::unique_lock guard(mutex);
              // The predicate covers a scope that ends before the wait begins as well as spurious
              // wake-ups. The wait gives false only when the limit has passed and finished is
              // still unset.
              if (!done.wait_for(guard, limit, [this] { return finished; })) {
                  std::fprintf(stderr, "watchdog: the render did not end within the time-out\n");
                  // _Exit runs no destructors or exit handlers. A normal exit could block on the
                  // very lock the stuck render holds.
                  std::_Exit(3);
              }
          }) {}
    // Runs when the guarded scope ends in time: set the flag, wake the thread, then wait for it.
    ~Watchdog() {
        {
            // The flag changes under the mutex, so the change cannot fall between the thread's
            // check of the predicate and its going to sleep, which would lose the wake-up.
            std::lock_guard guard(mutex);
            finished = true;
        }
        done.notify_all();
        // Destroying a thread that is still joinable would terminate the program. The join also
        // keeps the mutex and the flag alive until the lambda has left them.
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Declared last because members are built in declaration order: the thread starts using the
    // mutex, the condition variable and the flag at once, so they must exist before it.
    std::thread thread;
};

// Gives each GL test a full 1920 x 1080 render and output size. A test that needs another size
// overwrites it after set-up, as the zoomed window test does.
class TextMainEffectGL : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        info->renderSize = {1920, 1080};
        info->outputSize = {1920, 1080};
    }
    RgbaPicture Black() {
        RgbaPicture picture(1920, 1080);
        // Touches only the alpha bytes (3, 7, 11 and so on), making the picture opaque. The colour
        // bytes keep what the constructor put there.
        for (size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
        return picture;
    }
};

}  // namespace

// Draws one title over opaque black, then sorts each changed pixel by whether it lies in the
// renderer's text box. The box has to be read after the render, which lays the text out.
TEST_F(TextMainEffectGL, HelloChangesOnlyTheTextBoxAndFirstRenderEnds) {
    FakeTextHost host({{"hello", StyleJson("u-h", "hello", kOptions)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("hello");
    ASSERT_TRUE(title);
    const RgbaPicture black = Black();
    auto input = Upload(black);
    auto output = EmptyFrame(1920, 1080);
    ASSERT_TRUE(input && output);
    bool drawn = false;
    {
        // No listing before: the render makes the children itself.
        Watchdog watchdog(std::chrono::seconds(60));
        // The result goes to a variable declared outside the scope, so the watchdog is stopped and
        // joined before any assertion looks at it.
        drawn = title->filter(info, nullptr, {input}, output);
    }
    ASSERT_TRUE(drawn);
    const RgbaPicture result = ReadBack(output);
    SavePng(result, "text_hello");
    ASSERT_EQ(result.width, 1920);
    const QRectF box = title->Renderer().TextRect();
    ASSERT_GT(box.width(), 50);
    int inked = 0, outside = 0;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const uint8_t* p = result.At(x, y);
            // Only exact opaque black counts as untouched, so a faint antialiased edge pixel or a
            // changed alpha counts as drawn.
            if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255) continue;
            // Converts to the box's coordinates, which count from the top: row 0 becomes 1079 and
            // row 1079 becomes 0.
            const double top = 1079 - y;  // picture rows run up
            // Two extra pixels on each side allow for antialiasing and for the box having
            // fractional edges.
            if (box.adjusted(-2, -2, 2, 2).contains(QPointF(x, top)))
                ++inked;
            else
                ++outside;
        }
    }
    EXPECT_GT(inked, 500);
    EXPECT_EQ(outside, 0);
}

TEST_F(TextMainEffectGL, EmptyTextLeavesThePictureByteIdentical) {
    FakeTextHost host({{"empty", StyleJson("u-e", "empty", kOptions)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("empty");
    ASSERT_TRUE(title);
    // The first child holds the text. Clearing its characters, with the style and layout left as
    // they are, makes the text empty.
    auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(title->GetChildEffects()[0]);
    ASSERT_TRUE(text);
    TitleData data = text->GetTitleData(TimeKey(0.0));
    data.chars.clear();
    text->SetTitleData(data, TimeKey(0.0));
    RgbaPicture picture(1920, 1080);
    // Multiplying by 7 and keeping the low byte gives 0, 7, 14, 21 and so on, running through all
    // 256 values before it repeats. Alpha varies too, so blending or premultiplying on the way
    // would alter some bytes.
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i * 7);
    auto input = Upload(picture);
    auto output = EmptyFrame(1920, 1080);
    ASSERT_TRUE(title->filter(info, nullptr, {input}, output));
    const RgbaPicture result = ReadBack(output);
    // Compares without a tolerance: the frame has to be passed on as it is, not drawn again with
    // rounding.
    EXPECT_TRUE(result.pixels == picture.pixels);
}

// A scale derived from a wanted size needs a text box to divide by. Before the first render there
// is none, so the width and height must be passed over while angle and position are still stored.
TEST_F(TextMainEffectGL, ZeroTextBoxKeepsTheScale) {
    FakeTextHost host({{"z", StyleJson("u-z", "z", kOptions)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("z");
    ASSERT_TRUE(title);
    // Called for its side effect: the listing makes the children that take the transform. The
    // returned list is not needed.
    title->GetChildEffects();
    TextGeometry geometry;
    geometry.width = 0.5f;
    geometry.height = 0.5f;
    geometry.angle = 30;
    geometry.x = 0.2f;
    geometry.y = 0.3f;
    geometry.anchorX = 0.2f;
    geometry.anchorY = 0.3f;
    title->SetTransform(geometry, TimeKey(0.0));  // never rendered: the box is empty
    TextGeometry read;
    title->GetTransform(read, TimeKey(0.0));
    auto position = std::dynamic_pointer_cast<TextBaseInfoEffect>(title->GetChildEffects()[2]);
    // The requested width of 0.5 leaves the scale at 1, while the angle of 30 and x of 0.2 from
    // the same call come back unchanged.
    EXPECT_FLOAT_EQ(position->GetScales(TimeKey(0.0)).scalex, 1.0f);
    EXPECT_FLOAT_EQ(read.angle, 30.0f);
    EXPECT_NEAR(read.x, 0.2f, 1e-6);
}

TEST(TextMainEffectJson, TwoColourLayersRoundTripThroughPython) {
    // Two colour layers follow the main one. The children are then three base-info effects, the
    // main layer at 3, these layers at 4 and 5, and the plate at 6: seven in all.
    const std::string options = kOptions + R"(,{"type":"titlecols","ctype":0,"color":"#FF111111"},)" +
                                R"({"type":"titlecols","ctype":0,"color":"#FF222222"})";
    FakeTextHost host({{"two", StyleJson("u-2c", "two", options)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("two");
    ASSERT_TRUE(title);
    auto children = title->GetChildEffects();
    auto first = std::dynamic_pointer_cast<TextCharEffect>(children[4]);
    auto second = std::dynamic_pointer_cast<TextCharEffect>(children[5]);
    ASSERT_TRUE(first && second);
    TitlePattern red = first->GetPatternAt(TimeKey(0.0));
    // Colours are packed as alpha, red, green, blue, so 0xFFFF0000 is opaque red and is written to
    // JSON as #FF followed by FF0000. Both new colours differ from the style's, so a value rebuilt
    // from the style would be noticed.
    red.color = 0xFFFF0000;
    first->set_value<TitlePattern>(red, TimeKey(0.0), 0);
    TitlePattern blue = second->GetPatternAt(TimeKey(0.0));
    blue.color = 0xFF0000FF;
    second->set_value<TitlePattern>(blue, TimeKey(0.0), 0);

    rapidjson::Document document;
    rapidjson::Value value = title->Serialize(document);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    const std::string path = host.root->path + "/title.json";
    // The stream is a temporary, destroyed at the end of this statement. The file is therefore
    // flushed and closed before Python opens it.
    std::ofstream(path) << buffer.GetString();

    // An independent reader: the colours of the elements naming the colour layer resource, in order.
    const std::string script =
        "import json,sys; d=json.load(open(sys.argv[1])); "
        "print(list(d.keys())[:2], len(d['children']), "
        "[list(c['Effect']['settings'].values())[0]['constantValue']['color'] for c in d['children'] "
        "if c['Resource']=='345a1cda-8f81-403b-9b15-c817dd2b2424' and c['Effect']['settings']])";
    // The shell gets the script in double quotes and the path in single quotes, so the script
    // itself may use only single quotes.
    FILE* pipe = popen((std::string(PM_PYTHON3) + " -c \"" + script + "\" '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {0};
    const std::string out = fgets(line, sizeof(line), pipe) ? line : "";
    pclose(pipe);
    // Python keeps the key order of the file, so this also fixes settings before children.
    // Elements with empty settings are filtered out, which leaves the two layers whose colours
    // were set.
    EXPECT_NE(out.find("['settings', 'children'] 7 ['#FFFF0000', '#FF0000FF']"), std::string::npos) << out;

    // Read back into a fresh title of the same style: each layer gets its own values.
    auto copy = host.MakeTitle("two");
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->Unserialize(value));
    auto copyChildren = copy->GetChildEffects();
    EXPECT_EQ(std::dynamic_pointer_cast<TextCharEffect>(copyChildren[4])->GetPatternAt(TimeKey(0.0)).color,
              0xFFFF0000u);
    // Two children share one resource, so matching by resource alone could give both layers the
    // same values. Red at 4 and blue at 5 show that their order is kept.
    EXPECT_EQ(std::dynamic_pointer_cast<TextCharEffect>(copyChildren[5])->GetPatternAt(TimeKey(0.0)).color,
              0xFF0000FFu);
}

// Tells the three paint layers apart by colour: white characters, a green border and a blue
// shadow, on a grey that falls into none of these classes.
TEST_F(TextMainEffectGL, BorderAndShadowArePaintedBeneathTheCharacters) {
    const std::string options = kOptions + R"(,{"type":"titlebder","color":"#FF00FF00","size":6},)" +
                                R"({"type":"titlesdow","color":"#FF0000FF","blur":8,"offx":0,"offy":0})";
    FakeTextHost host({{"bs", StyleJson("u-bs", "bs", options)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("bs");
    ASSERT_TRUE(title);
    auto children = title->GetChildEffects();
    // Border and shadow come after the main colour layer at index 3, so the border is child 4 and
    // the shadow child 5.
    auto shadow = std::dynamic_pointer_cast<TextShadowEffect>(children[5]);
    ASSERT_TRUE(shadow);
    shadow->SetValuesAt(0xFF0000FF, 8, 30.0f, 90.0f, 0, TimeKey(0.0));  // 30 px along +x
    RgbaPicture grey(1920, 1080);
    for (size_t i = 0; i < grey.pixels.size(); i += 4) {
        // The value 60 is chosen with the tests below in mind: they ask for channels under 60, so
        // untouched background counts as neither green nor blue.
        grey.pixels[i] = grey.pixels[i + 1] = grey.pixels[i + 2] = 60;
        grey.pixels[i + 3] = 255;
    }
    auto input = Upload(grey);
    auto output = EmptyFrame(1920, 1080);
    ASSERT_TRUE(title->filter(info, nullptr, {input}, output));
    const RgbaPicture result = ReadBack(output);
    SavePng(result, "text_border_shadow");
    const QRectF box = title->Renderer().TextRect();
    int white = 0, green = 0, blue = 0, blueRight = 0;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const uint8_t* p = result.At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
            if (p[1] > 200 && p[0] < 60 && p[2] < 60) ++green;
            // The bound on blue is lower than on green because the shadow is blurred. With plain
            // blending, one third coverage over the grey gives blue 125 and red 40, which still
            // counts.
            if (p[2] > 120 && p[0] < 60 && p[1] < 60) {
                ++blue;
                // Blue beyond the right edge of the text box shows that the shadow was moved, not
                // merely painted around the characters.
                if (x > box.right()) ++blueRight;
            }
        }
    }
    EXPECT_GT(white, 500);  // the characters on top
    EXPECT_GT(green, 500);  // the border ring around them
    EXPECT_GT(blue, 200);   // the shadow beneath, pushed right
    EXPECT_GT(blueRight, 0);
}

TEST_F(TextMainEffectGL, ThumbnailIsTheTextAloneWithShorterSide200) {
    FakeTextHost host({{"t", StyleJson("u-t", "t", kOptions)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("t");
    ASSERT_TRUE(title);
    const std::string path = host.root->path + "/thumb.png";
    EXPECT_FALSE(title->RenderThumbnail(TimeKey(0.0), path));  // never laid out: no view size yet
    auto input = Upload(Black());
    auto output = EmptyFrame(1920, 1080);
    // This render lays the title out for a 1920 x 1080 view, which the thumbnail needs for its
    // proportions.
    ASSERT_TRUE(title->filter(info, nullptr, {input}, output));
    ASSERT_TRUE(title->RenderThumbnail(TimeKey(0.0), path));
    FILE* pipe =
        popen((std::string(PM_PYTHON3) +
               " -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGBA'); "
               "print(im.size, im.getpixel((0,0))[3], max(p[3] for p in im.getdata()))\" '" +
               path + "'")
                  .c_str(),
              "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {0};
    const std::string out = fgets(line, sizeof(line), pipe) ? line : "";
    pclose(pipe);
    // The shorter side, 1080, becomes 200, so the width is 1920 * 200 / 1080 = 355.6, cut to 355.
    // The corner's alpha of 0 shows that the black input picture is not part of the thumbnail.
    EXPECT_EQ(out, "(355, 200) 0 255\n");  // transparent around the white text
}

TEST(TextMainEffectOps, QueriesCopiesAndClones) {
    const std::string options = kOptions + R"(,{"type":"titlebder","color":"#FF00FF00","size":3})";
    // Both styles have the same elements but different uuids, so the refused copy further down can
    // only come from the resources differing.
    FakeTextHost host({{"a", StyleJson("u-qa", "a", options)}, {"b", StyleJson("u-qb", "b", options)}});
    ASSERT_NE(host.Init(), nullptr);
    auto a = host.MakeTitle("a");
    auto blockA = host.block;
    auto b = host.MakeTitle("b");
    ASSERT_TRUE(a && b);
    auto children = a->GetChildEffects();
    TimeKey zero(0.0);
    EXPECT_TRUE(a->QueryChild(children[0]->GetId(), zero));   // the Text child answers
    EXPECT_FALSE(a->QueryChild(children[2]->GetId(), zero));  // the Position child does not
    EXPECT_FALSE(a->QueryChild("no such child", zero));
    // A base-info child asks its sibling through the title.
    EXPECT_TRUE(children[1]->QueryChildById(children[0]->GetId(), &zero));
    // Values of a title of another style are not taken.
    EXPECT_FALSE(b->CopyValuesFrom(a, nullptr));
    // A clone is a title of the same resource whose children hold the same values.
    std::dynamic_pointer_cast<TextBorderEffect>(children[4])->SetColorAndSizeAt(0xFF102030, 9, zero);
    auto clone = std::dynamic_pointer_cast<TextMainEffect>(a->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetResource(), a->GetResource());
    auto cloned = clone->GetChildEffects();
    ASSERT_EQ(cloned.size(), children.size());
    // The style says size 3 and the source was set to 9, so reading 9 proves that the clone took
    // over values and was not just built anew from the style.
    EXPECT_EQ(std::dynamic_pointer_cast<TextBorderEffect>(cloned[4])->GetSizeAt(zero), 9);
}

TEST_F(TextMainEffectGL, ACanvasThatFailsToOpenAnswersFalseAndKeepsBothFrames) {
    FakeTextHost host({{"f", StyleJson("u-f", "f", kOptions)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("f");
    ASSERT_TRUE(title);
    auto input = Upload(Black());
    auto output = EmptyFrame(1920, 1080);
    // The texture pointers are noted before the failing call. Comparing them afterwards shows that
    // neither frame had its texture exchanged or dropped.
    Texture2D* a = input->GetTexture();
    Texture2D* b = output->GetTexture();
    // The forced failure holds for one canvas only, which is why the last render of this test can
    // succeed on the same frames.
    title->FailNextCanvasForTest();
    texttest::LogCapture log;
    EXPECT_FALSE(title->filter(info, nullptr, {input}, output));
    EXPECT_EQ(input->GetTexture(), a);
    EXPECT_EQ(output->GetTexture(), b);
    EXPECT_FALSE(log.Messages(LOGLEVEL_WARN).empty());
    // The picture itself is untouched.
    const RgbaPicture kept = ReadBack(input);
    EXPECT_TRUE(kept.pixels == Black().pixels);
    // The next render draws again.
    EXPECT_TRUE(title->filter(info, nullptr, {input}, output));
}

TEST(TextMainEffectOps, InvalidUtf8InAStyleGivesTheDefaultText) {
    // An ordinary literal is used here because \xC3\x28 must become two real bytes. 0xC3 opens a
    // two-byte UTF-8 sequence, and 0x28, an opening bracket, cannot continue it.
    FakeTextHost host(
        {{"bad", StyleJson("u-bad", "bad",
                           "{\"type\":\"title\",\"content\":\"@{\\\\fs50}ab\xC3\x28\"},"
                           "{\"type\":\"titleattr\"},{\"type\":\"titlecols\",\"main\":true}")}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("bad");
    ASSERT_TRUE(title);
    // The capture starts before the listing, since the style's text is read and the warning logged
    // while the children are made.
    texttest::LogCapture log;
    auto children = title->GetChildEffects();
    ASSERT_GE(children.size(), 3u);
    auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[0]);
    const TitleData data = text->GetTitleData(TimeKey(0.0));
    // Nine characters, the length of the default text, show that the whole content was replaced.
    // The valid start "ab" is not kept.
    EXPECT_EQ(data.chars.size(), std::string("Text Here").size());
    EXPECT_FALSE(log.Messages(LOGLEVEL_WARN).empty());
}

TEST_F(TextMainEffectGL, AZoomedWindowShowsItsPartOfTheTitle) {
    FakeTextHost host({{"w", StyleJson("u-w", "w", kOptions)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("w");
    ASSERT_TRUE(title);
    // The top-left quarter of the picture in a 960 x 540 frame: the centred title sits at the
    // window's bottom-right corner.
    info->renderSize = {960, 540};
    // The window starts at 0 and spans 0.5 of the picture each way. The title's centre at 0.5
    // therefore maps to 0.5 / 0.5 = 1, the window's far corner, and only the upper left part of
    // the text is visible.
    info->offset = PairF(ValueKey(0.0), ValueKey(0.0));
    info->scale = PairF(ValueKey(0.5), ValueKey(0.5));
    RgbaPicture black(960, 540);
    for (size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
    auto input = Upload(black);
    auto output = EmptyFrame(960, 540);
    ASSERT_TRUE(title->filter(info, nullptr, {input}, output));
    const RgbaPicture result = ReadBack(output);
    SavePng(result, "text_zoomed_window");
    int bottomRight = 0, elsewhere = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x) {
            // White text on black has equal channels, so red alone is enough. Half intensity
            // leaves out the faint edge pixels.
            if (result.At(x, y)[0] < 128) continue;
            // Picture rows run up: the bottom-right quarter is x >= 480, y < 270.
            (x >= 480 && y < 270 ? bottomRight : elsewhere)++;
        }
    EXPECT_GT(bottomRight, 100);
    EXPECT_EQ(elsewhere, 0);
}

TEST(TextMainEffectOps, ThreadsListingAtOnceSeeTheWholeChildList) {
    // The expected eight children are three base-info effects, the main colour layer, the border,
    // the shadow, the second colour layer and the plate.
    const std::string options =
        kOptions + R"(,{"type":"titlebder"},{"type":"titlesdow"},{"type":"titlecols"})";
    FakeTextHost host({{"c", StyleJson("u-c", "c", options)}});
    ASSERT_NE(host.Init(), nullptr);
    // The list is made on a title's first listing, so each round needs a fresh title to give the
    // threads another chance to collide.
    for (int round = 0; round < 20; ++round) {
        auto title = host.MakeTitle("c");
        ASSERT_TRUE(title);
        // Holds the threads back until all four exist. Without it the first could finish listing
        // before the last was started.
        std::atomic<bool> go{false};
        // Each thread writes only its own element and the vector is not resized, so no lock is
        // needed. The counts are read after the joins.
        std::vector<size_t> counts(4);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < counts.size(); ++i)
            threads.emplace_back([&, i] {
                while (!go.load()) std::this_thread::yield();
                counts[i] = title->GetChildEffects().size();
            });
        go = true;
        for (auto& thread : threads) thread.join();
        for (size_t count : counts) EXPECT_EQ(count, 8u);
    }
}
