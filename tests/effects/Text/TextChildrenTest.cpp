// The child effects of a title made from style items the test writes: children and ids, typed
// access, placement, text edits, shadow and border values, and plates drawn on a raster canvas.

#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QPainter>

#include "TextStyleFixture.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextBaseInfo/TextTurning.h"
#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"
#include "src/effects/titles/TextBorder/TextBorderEffect.h"
#include "src/effects/titles/TextChar/TextCharEffect.h"
#include "src/effects/titles/TextShadow/TextShadowEffect.h"
#include "src/effects/textrender/TextCanvasRenderer.h"

using namespace texteffecttest;

namespace {

// The string is raw, so both backslashes reach the JSON parser, which reads each pair as one: the
// content becomes @{\fs80\fc#FFFFFFFF}Hello.
const std::string kTitle = R"({"type":"title","content":"@{\\fs80\\fc#FFFFFFFF}Hello"})";
const std::string kAttr = R"({"type":"titleattr","posx":0.5,"posy":0.5})";
const std::string kMainCols = R"({"type":"titlecols","main":true})";
const std::string kCols = R"({"type":"titlecols","ctype":1,"offx":0,"offy":0})";
const std::string kBorder = R"({"type":"titlebder","color":"#FF00FF00","size":3})";
// Offsets 3 and 4 give a distance of exactly 5, and the fraction in 2.9 tells a getter that
// truncates from one that rounds or keeps the value.
const std::string kShadow =
    R"({"type":"titlesdow","color":"#FF0000FF","blur":2.9,"expand":2.9,"offx":3,"offy":4})";
const std::string kShadow2 = R"({"type":"titlesdow","color":"#FF0000FF","offx":3,"offy":-4})";

// Null comes back both for an index past the end and for a child of another type, so one
// ASSERT_TRUE on the result checks the count and the type together.
template <typename T>
std::shared_ptr<T> Child(const std::vector<std::shared_ptr<Effect>>& children, size_t index) {
    return index < children.size() ? std::dynamic_pointer_cast<T>(children[index]) : nullptr;
}

}  // namespace

// Children come in a fixed order: three TextBaseInfoEffect roles, then the layers, borders and
// shadows as the options list them, and the background last, although no plate item is written
// here.
TEST(TextMainChildren, OptionsGiveChildrenOrdinalsAndIds) {
    FakeTextHost host({{"style", StyleJson("u-1", "style",
                                           kTitle + "," + kAttr + "," + kMainCols + "," + kCols + "," +
                                               kBorder + "," + kShadow + "," + kBorder + "," + kShadow2)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("style");
    ASSERT_TRUE(title);
    const auto children = title->GetChildEffects();
    // Three role children, two layers, two borders, two shadows and one background make 10.
    ASSERT_EQ(children.size(), 10u);
    // ASSERT rather than EXPECT, because it ends the test on failure; the lines below dereference
    // these casts without checking for null.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Child<TextBaseInfoEffect>(children, i)) << i;
    EXPECT_TRUE(Child<TextBaseInfoEffect>(children, 0)->IsTextRole());
    EXPECT_TRUE(Child<TextBaseInfoEffect>(children, 1)->IsLayoutRole());
    EXPECT_TRUE(Child<TextBaseInfoEffect>(children, 2)->IsPositionRole());
    ASSERT_TRUE(Child<TextCharEffect>(children, 3));
    ASSERT_TRUE(Child<TextCharEffect>(children, 4));
    ASSERT_TRUE(Child<TextBorderEffect>(children, 5));
    ASSERT_TRUE(Child<TextShadowEffect>(children, 6));
    ASSERT_TRUE(Child<TextBorderEffect>(children, 7));
    ASSERT_TRUE(Child<TextShadowEffect>(children, 8));
    ASSERT_TRUE(Child<TextBkgrdEffect>(children, 9));
    // The main layer has no setting; the second layer is numbered 2 in its kind.
    EXPECT_TRUE(children[3]->GetSettings().empty());
    // The idx suffix counts within a kind, not over the whole list. Child 4 is the second layer
    // because the main one counts as the first, and child 7 is the second border although it is
    // the eighth child.
    EXPECT_EQ(children[4]->GetSettingAt(0)->GetId(), "char-color-option-9b4233eadde9-idx2");
    EXPECT_EQ(children[5]->GetSettingAt(1)->GetId(), "border-color-option-15e1e38c6296-idx1");
    EXPECT_EQ(children[7]->GetSettingAt(1)->GetId(), "border-color-option-15e1e38c6296-idx2");
    EXPECT_EQ(children[8]->GetSettingAt(0)->GetId(), "shadow-enable-opt-06293a71a1c6-idx2");
    // Only the first border and shadow start on.
    EXPECT_TRUE(children[5]->IsEnabled());
    EXPECT_TRUE(children[6]->IsEnabled());
    EXPECT_FALSE(children[7]->IsEnabled());
    EXPECT_FALSE(children[8]->IsEnabled());
    // The background of an item without a plate option starts off.
    EXPECT_FALSE(Child<TextBkgrdEffect>(children, 9)->IsActive());
    // The role setting is invisible and named by its id.
    auto role = children[1]->GetSettingAt(0);
    EXPECT_FALSE(role->IsVisible());
    EXPECT_EQ(role->GetName(), TextBaseInfoEffect::kRoleId);
}

TEST(TextMainChildren, ShadowValuesFromOptions) {
    FakeTextHost host({{"s", StyleJson("u-2", "s", kTitle + "," + kAttr + "," + kShadow + "," + kShadow2)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("s");
    ASSERT_TRUE(title);
    const auto children = title->GetChildEffects();
    // This style has no titlecols or border items, so the shadows follow the three role children
    // directly, at 3 and 4.
    auto first = Child<TextShadowEffect>(children, 3);
    auto second = Child<TextShadowEffect>(children, 4);
    ASSERT_TRUE(first && second);
    const Offset a = first->GetOffsetAt(TimeKey(0.0));
    const Offset b = second->GetOffsetAt(TimeKey(0.0));
    // The options' x and y become polar values: sqrt(3*3 + 4*4) = 5, and atan2(4, 3) = 53.13
    // degrees. The second shadow has y = -4, which keeps the distance and turns the angle negative
    // instead of wrapping it to 306.87.
    EXPECT_NEAR(a.dist, 5.0f, 1e-4);
    EXPECT_NEAR(b.dist, 5.0f, 1e-4);
    EXPECT_NEAR(a.angle, 53.13f, 0.01f);
    EXPECT_NEAR(b.angle, -53.13f, 0.01f);
    // The whole-number getters cut 2.9 down to 2, while the record below still holds the fraction.
    EXPECT_EQ(first->GetBlurAt(TimeKey(0.0)), 2);
    EXPECT_EQ(first->GetStrengthAt(TimeKey(0.0)), 2);
    EXPECT_FLOAT_EQ(first->Record().strength, 2.9f);
    EXPECT_FALSE(second->IsEnabled());
    // Distance 10 at angle 0 refreshes to (0, 10); at 90 to (10, 0).
    for (auto [angle, x, y] : {std::tuple{0.0f, 0.0f, 10.0f}, std::tuple{90.0f, 10.0f, 0.0f}}) {
        first->SetValuesAt(0xFF000000, 0, 10.0f, angle, 0, TimeKey(0.0));
        // The record is read only after this refresh for the time just written.
        first->UpdateAtTime(TimeKey(0.0));
        // The refresh measures the angle from the y axis, so the size of x follows dist * sin and
        // y follows dist * cos. fabs leaves the sign of x open.
        EXPECT_NEAR(std::fabs(first->Record().offsetX), x, 1e-4);
        EXPECT_NEAR(first->Record().offsetY, y, 1e-4);
    }
}

TEST(TextMainChildren, OutOfRangeOrWrongTypeLogsOneLineAndGivesNeutralValue) {
    FakeTextHost host({{"s", StyleJson("u-3", "s", kTitle + "," + kAttr)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("s");
    ASSERT_TRUE(title);
    auto layout = Child<TextBaseInfoEffect>(title->GetChildEffects(), 1);
    ASSERT_TRUE(layout);
    // Valid indexes run from 0 to count - 1, so count itself is the first one out of range. It is
    // also compared at the end, to show that failed accesses add no setting.
    const int count = layout->SettingCount();
    struct Case {
        const char* what;
        // The access is wrapped in a function so that it runs inside the loop, while that case's
        // log capture is alive.
        std::function<bool()> neutral;
    } cases[] = {
        {"index == count", [&] { return layout->get_value<int>(TimeKey(0.0), count) == 0; }},
        {"index -1", [&] { return layout->get_value<bool>(TimeKey(0.0), -1) == false; }},
        {"int read as ValueKey", [&] { return layout->get_value<ValueKey>(TimeKey(0.0), 3).value == 0.0; }},
        {"direction read as PairF", [&] { return layout->get_value<PairF>(TimeKey(0.0), 1).x.value == 0.0; }},
        {"set with the wrong type",
         [&] {
             // Setting 3 holds an int, so writing a bool must be refused and logged. The read
             // after it uses the right type and logs nothing, which keeps the total at one line,
             // and its 0 shows that true was not stored.
             layout->set_value<bool>(true, TimeKey(0.0), 3);
             return layout->get_value<int>(TimeKey(0.0), 3) == 0;
         }},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the lines of earlier cases out of the count.
        texttest::LogCapture log;
        EXPECT_TRUE(c.neutral()) << c.what;
        int lines = 0;
        for (const auto& record : log.Records())
            if (record.message.find("out of range.") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1) << c.what;
    }
    EXPECT_EQ(layout->SettingCount(), count);
}

TEST(TextMainChildren, PlacementAndEdits) {
    FakeTextHost host({{"s", StyleJson("u-4", "s", kTitle + "," + kAttr)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("s");
    ASSERT_TRUE(title);
    auto position = Child<TextBaseInfoEffect>(title->GetChildEffects(), 2);
    ASSERT_TRUE(position);
    const TimeKey t(0.0);
    // The anchor at (0.4, 0.5), the centre 0.1 widths right of it, turned 90 degrees.
    position->SetCenterAndAnchor(PairF(ValueKey(0.5), ValueKey(0.5)), PairF(ValueKey(0.4), ValueKey(0.5)), t);
    position->SetAnchorAngle(ValueKey(90.0), t);
    // The canvas size matters because the turn is done in pixels, not in fractions. The centre
    // lies 0.1 * 1920 = 192 pixels right of the anchor; turned 90 degrees it lies 192 pixels above
    // it, which is 192 / 1080 = 0.178 of the height, so y is about 0.322.
    const PairF p = position->GetCanvasPosition(t, PairF(ValueKey(1920.0), ValueKey(1080.0)));
    EXPECT_NEAR(p.x.value, 0.4, 1e-4);
    EXPECT_NEAR(p.y.value, 0.5 - 0.1 * 1920.0 / 1080.0, 1e-4);
    // A zero anchor offset places the text at its centre whatever the angle.
    position->SetCenterAndAnchor(PairF(ValueKey(0.3), ValueKey(0.2)), PairF(ValueKey(0.3), ValueKey(0.2)), t);
    // The angle is still 90 from the step above; with no offset to turn, neither it nor the 1.7
    // can move the point.
    const PairF q = position->GetPlacementPoint(t, 1.7f);
    EXPECT_NEAR(q.x.value, 0.3, 1e-6);
    EXPECT_NEAR(q.y.value, 0.2, 1e-6);

    // An edit started by the panel: the placement point lands on the target, the anchor offset stays.
    position->SetCenterAndAnchor(PairF(ValueKey(0.5), ValueKey(0.5)), PairF(ValueKey(0.4), ValueKey(0.5)), t);
    // MoveCenterTo and SetScale take no time or canvas size; they work from what is given here, so
    // an edit has to be opened before them and closed with EndEditReference.
    position->BeginEditReference(PairF(ValueKey(1920.0), ValueKey(1080.0)), t);
    // The target is where the text lands on the canvas, not the stored centre. With the angle
    // still at 90 the two differ, so the check goes through GetCanvasPosition.
    position->MoveCenterTo(PairF(ValueKey(0.25), ValueKey(0.75)));
    const PairF moved = position->GetCanvasPosition(t, PairF(ValueKey(1920.0), ValueKey(1080.0)));
    EXPECT_NEAR(moved.x.value, 0.25, 1e-4);
    EXPECT_NEAR(moved.y.value, 0.75, 1e-4);
    const auto [anchor, center] = position->GetAnchorAndCenter(t);
    // The offset is the 0.4 - 0.5 = -0.1 set before the edit, so anchor and centre must have moved
    // by the same amount.
    EXPECT_NEAR(anchor.x.value - center.x.value, -0.1, 1e-6);
    // With "Resize Center" 0 only the scales change.
    position->set_value<int>(0, t, 1);
    position->SetScale(ValueKey(2.0), ValueKey(3.0));
    const Scale s = position->GetScales(t);
    EXPECT_FLOAT_EQ(s.scalex, 2.0f);
    EXPECT_FLOAT_EQ(s.scaley, 3.0f);
    EXPECT_NEAR(position->GetCenter(t).x.value, center.x.value, 1e-9);
    position->EndEditReference();
    // Otherwise the centre is scaled about the anchor point, from the reference taken at the start.
    position->set_value<int>(1, t, 1);
    // The scales are put back to 1 before the new reference is taken. Left at 2 and 3 from the
    // last edit, setting 2 would not double anything and the factor expected below would be wrong.
    position->SetScales(Scale(1.0f, 1.0f), t);
    position->BeginEditReference(PairF(ValueKey(1920.0), ValueKey(1080.0)), t);
    // Both points are read before SetScale, since the expected centre is computed from the old
    // ones: a centre 0.1 from the anchor should end 0.2 from it.
    const PairF a = position->GetAnchorPoint(t);
    const PairF c = position->GetCenter(t);
    position->SetScale(ValueKey(2.0), ValueKey(2.0));
    EXPECT_NEAR(position->GetCenter(t).x.value, a.x.value + (c.x.value - a.x.value) * 2, 1e-5);
    EXPECT_NEAR(position->GetCenter(t).y.value, a.y.value + (c.y.value - a.y.value) * 2, 1e-5);
    position->EndEditReference();
}

TEST(TextMainChildren, TitleTextKeepsStylesAndPresetsGoLineByLine) {
    auto* font = texttest::LayoutFont("DejaVuSans.ttf");
    TitleData data;
    data.chars = texttest::Styled(U"ab", font, 40);
    data.chars[0].color = 0xFFFF0000;
    data.chars[1].color = 0xFF0000FF;
    const TitleData before = data;
    // Empty text counts as success but changes nothing; it does not clear the title.
    EXPECT_TRUE(TextBaseInfoEffect::SetTitleDataText(data, ""));
    EXPECT_TRUE(data == before);
    // C3 opens a two-byte UTF-8 sequence and 28 cannot continue one, so the text is refused and
    // the data must stay as it was.
    EXPECT_FALSE(TextBaseInfoEffect::SetTitleDataText(data, std::string("\xC3\x28", 2)));
    EXPECT_TRUE(data == before);
    // New characters take the style at the same position, and those past the old end take the last
    // one: x is red, y is blue, and z repeats the blue of y.
    ASSERT_TRUE(TextBaseInfoEffect::SetTitleDataText(data, "xyz"));
    ASSERT_EQ(data.chars.size(), 3u);
    EXPECT_EQ(data.chars[0].code, U'x');
    EXPECT_EQ(data.chars[0].color, 0xFFFF0000u);
    EXPECT_EQ(data.chars[1].color, 0xFF0000FFu);
    EXPECT_EQ(data.chars[2].color, 0xFF0000FFu);

    FakeTextHost host({{"s", StyleJson("u-5", "s", kTitle + "," + kAttr)}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("s");
    ASSERT_TRUE(title);
    auto text = Child<TextBaseInfoEffect>(title->GetChildEffects(), 0);
    ASSERT_TRUE(text);
    TitleData lines;
    lines.chars = texttest::Styled(U"abc\nde\nfgh", font, 40);
    text->SetTitleData(lines, TimeKey(0.0));
    auto preset = texttest::Styled(U"12\n345", font, 40);
    // Index 2 is skipped because it is the line break of the preset.
    preset[0].color = 0xFF000001;
    preset[1].color = 0xFF000002;
    preset[3].color = 0xFF000003;
    preset[4].color = 0xFF000004;
    preset[5].color = 0xFF000005;
    brevanti::TextPresetAttris attris;
    attris.ctype = 1;
    attris.gradient = "[#FFFF0000-0.0,#FF0000FF-1.0]";
    text->ApplyCharsPreset(preset, attris);
    const TitleData after = text->GetTitleData(TimeKey(0.0));
    // The low byte of the colour expected for each character, 0 marking a line break. "abc" takes
    // 1, 2 from the first preset line and repeats 2 when it runs out; "de" takes 3, 4 from the
    // second; "fgh" has no third preset line, so it uses the second again: 3, 4, 5.
    const uint32_t expected[] = {1, 2, 2, 0, 3, 4, 0, 3, 4, 5};
    ASSERT_EQ(after.chars.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        if (expected[i] == 0) continue;  // line breaks keep their style
        EXPECT_EQ(after.chars[i].color, 0xFF000000u | expected[i]) << i;
    }
    // The preset gives only its styles; its own characters must not replace the text.
    EXPECT_EQ(after.chars[0].code, U'a');
    EXPECT_EQ(after.ctype, 1);
    EXPECT_EQ(after.gradient.size(), 2u);
}

namespace {

// A renderer holding a 200 x 100 text box centred at (400, 300) of an 800 x 600 canvas.
struct PlateScene {
    TextCanvasRenderer renderer;
    QImage image{800, 600, QImage::Format_ARGB32_Premultiplied};
    PlateScene(float rotation) {
        auto* font = texttest::LayoutFont("DejaVuSans.ttf");
        renderer.SetPosition(0.5f, 0.5f);
        renderer.SetRotation(rotation);
        renderer.SetSizes(QSizeF(800, 600), QSizeF(800, 600), QSizeF(800, 600));
        renderer.SetText(texttest::Styled(U"Plate", font, 60), 1, 0, 0, 0);
        renderer.UpdateTransforms();
        renderer.Update();
        // QImage does not initialise its pixels, and Ink() would count whatever alpha they
        // happened to hold.
        image.fill(Qt::transparent);
    }
    // Returns the bounding box of pixels more than half opaque, so faint antialiased edges do not
    // widen it. With no such pixel the rectangle stays null, which isEmpty() reports as true.
    QRect Ink() const {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
        return box;
    }
};

}  // namespace

TEST(TextMainChildren, PlatesMoveAndFillAsSet) {
    FakeTextHost host(
        {{"s",
          StyleJson("u-6", "s",
                    kTitle + "," + kAttr +
                        R"(,{"type":"titlebkgd","color":"#FFFF0000","raduis":0,"scalex":1,"scaley":1})")}});
    ASSERT_NE(host.Init(), nullptr);
    auto title = host.MakeTitle("s");
    ASSERT_TRUE(title);
    auto plate = Child<TextBkgrdEffect>(title->GetChildEffects(), 3);
    ASSERT_TRUE(plate);
    ASSERT_TRUE(plate->IsActive());
    const TimeKey t(0.0);
    // Only the plate is drawn, never the text, so Ink() measures the plate alone. The painter ends
    // with the lambda, before the image is read.
    auto draw = [&](PlateScene& scene) {
        QPainter painter(&scene.image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        TextDrawContext context{t, &scene.renderer, &painter};
        plate->Draw(context);
    };
    PlateScene still(0);
    draw(still);
    const QRect base = still.Ink();
    const QRectF text = still.renderer.TextRect();
    EXPECT_NEAR(base.width(), text.width(), 2);
    EXPECT_NEAR(base.height(), text.height(), 2);

    // Offset angle 90 moves the plate right; with the text turned 90 it moves down.
    Offset offset;
    offset.dist = 10;
    offset.angle = 90;
    plate->SetOffsetAt(offset, t);
    // A new scene for each drawing, because the image keeps what was painted on it and Ink() would
    // span both plates.
    PlateScene right(0);
    draw(right);
    EXPECT_NEAR(right.Ink().center().x() - base.center().x(), 10, 1.5);
    EXPECT_NEAR(right.Ink().center().y() - base.center().y(), 0, 1.5);
    PlateScene turned(90);
    draw(turned);
    EXPECT_NEAR(turned.Ink().center().y() - base.center().y(), 10, 1.5);
    EXPECT_NEAR(turned.Ink().center().x() - base.center().x(), 0, 1.5);
    // -90 behaves as 270: to the left.
    offset.angle = -90;
    plate->SetOffsetAt(offset, t);
    PlateScene left(0);
    draw(left);
    EXPECT_NEAR(left.Ink().center().x() - base.center().x(), -10, 1.5);
    // The offset is cleared so that the later plates lie where base was measured.
    offset.dist = 0;
    plate->SetOffsetAt(offset, t);

    // A radius past half the shorter side is a capsule: the corner stays empty, the side middles
    // are full.
    plate->set_value<ValueKey>(ValueKey(5000.0), t, 4);
    PlateScene capsule(0);
    draw(capsule);
    const QRect ink = capsule.Ink();
    // Two pixels in from the corner of the bounding box would be filled on a square plate; here
    // the rounding has to leave it empty.
    EXPECT_EQ(qAlpha(capsule.image.pixel(ink.left() + 2, ink.top() + 2)), 0);
    EXPECT_GT(qAlpha(capsule.image.pixel(ink.left() + 1, ink.center().y())), 128);
    EXPECT_GT(qAlpha(capsule.image.pixel(ink.center().x(), ink.top() + 1)), 128);
    plate->set_value<ValueKey>(ValueKey(0.0), t, 4);

    // A gradient of one stop is a solid plate of that colour.
    TitleColor color = plate->GetColorAt(t);
    color.ctype = 1;
    // The stop lies at 0.3, not at an end, so the colour has to carry on to both sides of it.
    color.gradient = {{0xFF00FF00, 0.3f}};
    plate->set_value<TitleColor>(color, t, 1);
    PlateScene solid(0);
    draw(solid);
    const QRgb middle = solid.image.pixel(base.center());
    EXPECT_EQ(qGreen(middle), 255);
    EXPECT_EQ(qRed(middle), 0);
    EXPECT_EQ(qAlpha(middle), 255);

    // "Using Image" with no image path draws nothing, even over a valid colour.
    color.ctype = 0;
    plate->set_value<TitleColor>(color, t, 1);
    plate->set_value<bool>(true, t, 3);
    PlateScene none(0);
    draw(none);
    EXPECT_TRUE(none.Ink().isEmpty());
}

TEST(TextTurning, TurnAnglesAndMatrices) {
    const PairF c(ValueKey(1.0), ValueKey(1.0));
    struct Case {
        PairF p;
        double angle;
        double x, y;
    } cases[] = {
        {PairF(ValueKey(2.0), ValueKey(1.0)), 90, 1.0, 0.0},  // (1, 0) from c turned by -90 in y-up terms
        {PairF(ValueKey(2.0), ValueKey(1.0)), -90, 1.0, 2.0},
        {PairF(ValueKey(1.0), ValueKey(3.0)), 180, 1.0, -1.0},
        {PairF(ValueKey(2.0), ValueKey(2.0)), 0, 2.0, 2.0},
    };
    for (const auto& k : cases) {
        // turn(p, c, a): x' = cx + dx cos a + dy sin a, y' = cy - dx sin a + dy cos a.
        const double a = k.angle * M_PI / 180.0, dx = k.p.x.value - 1.0, dy = k.p.y.value - 1.0;
        // The first case by hand: (2, 1) is dx = 1, dy = 0 from c, so 90 degrees gives x = 1 + 0 =
        // 1 and y = 1 - 1 = 0. The result is checked against the formula and against the
        // written-out numbers, so a slip in one does not hide in the other.
        const PairF r = RotateAboutPoint(k.p, c, k.angle);
        EXPECT_NEAR(r.x.value, 1.0 + dx * std::cos(a) + dy * std::sin(a), 1e-3) << k.angle;
        EXPECT_NEAR(r.y.value, 1.0 - dx * std::sin(a) + dy * std::cos(a), 1e-3) << k.angle;
        EXPECT_NEAR(r.x.value, k.x, 1e-3);
        EXPECT_NEAR(r.y.value, k.y, 1e-3);
    }
    // Angles run from 0 up towards 360 and grow towards smaller y, as in RotateAboutPoint. A point
    // at larger y is therefore at 270, not 90 or -90.
    EXPECT_EQ(AngleOfPoints(PairF(ValueKey(0.0), ValueKey(0.0)), PairF(ValueKey(0.0), ValueKey(5.0))), 270.0);
    EXPECT_EQ(AngleOfPoints(PairF(ValueKey(0.0), ValueKey(0.0)), PairF(ValueKey(3.0), ValueKey(0.0))), 0.0);
    // The point is only 0.0005 from the centre, so it comes back untouched; a real turn would have
    // given (1, 0.9995).
    const PairF near = RotateAboutPointUnlessClose(PairF(ValueKey(1.0005), ValueKey(1.0)), c, 90);
    EXPECT_EQ(near.x.value, 1.0005);
    // The matrix turns the other way from RotateAboutPoint: 90 degrees takes the point one unit
    // right of the pivot to larger y, (10, 21), where RotateAboutPoint would lower y. The two
    // cannot be swapped without changing the sign of the angle.
    const Mat4 m = MakeRotationAboutPoint({10, 20, 0}, 90);
    const Vec4 moved = Mat4MulVec4(m, {11, 20, 0, 1});
    EXPECT_NEAR(moved[0], 10, 1e-4);
    EXPECT_NEAR(moved[1], 21, 1e-4);
    // The reverse matrix with the same pivot and angle must undo the turn and bring the point back
    // to (11, 20).
    const Vec4 back = Mat4MulVec4(MakeReverseRotationAboutPoint({10, 20, 0}, 90), {moved[0], moved[1], 0, 1});
    EXPECT_NEAR(back[0], 11, 1e-4);
    EXPECT_NEAR(back[1], 20, 1e-4);
}
