// The on-canvas overlay of an editing control drawn through the painter's vector canvas on a 1920x1080
// frame buffer object (a rotated rectangle stroke, 8 handles, a dashed outline, a Bezier path and a
// label), against QPainter drawing the same into a QImage alone; then a full transform control paint
// (turned, scaled frame with handles, anchor, rotate handle, a 20-key motion path and snapping guides).
// Optional: --save overlay.png.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "src/platform/canvas/CanvasFont.h"
#include "src/platform/egl/GLApi.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLTransformCtrl.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// In radians, about 17.19 degrees. Both drawings turn their frame and handles by it, so a change
// here keeps them alike.
constexpr double kAngle = 0.3;

// Returns the shortest of the repeats, so one-off costs of the first calls and disturbance by
// other processes drop out. The callable has to complete its own work before it returns: the
// OpenGL callers end with glFinish for that reason.
double BestMs(const std::function<void()>& run, int repeats = 20) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

PairF P(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// The handle centres of a 800x450 frame centred on the canvas, turned by the angle.
std::vector<QPointF> Handles() {
    // Each (u, v) pair names a corner or an edge middle in units of the half size, 400 x 225,
    // walking once round the frame. The offset is rotated about the canvas centre: (1, 0) gives x
    // = 400, y = 0 and lands near (1342.1, 658.2). Only the first pair spells out its type; the
    // braces after it take theirs from that one.
    const QPointF c(kWidth / 2.0, kHeight / 2.0);
    std::vector<QPointF> out;
    for (auto [u, v] : {std::pair{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}) {
        const double x = u * 400.0, y = v * 225.0;
        out.emplace_back(c.x() + x * std::cos(kAngle) - y * std::sin(kAngle),
                         c.y() + x * std::sin(kAngle) + y * std::cos(kAngle));
    }
    return out;
}

// Draws the canvas side of the comparison and has to run between SkiaBeginFrame and SkiaEndFrame,
// as main calls it. DrawOverlayQt repeats the same shapes in the same order, so a shape added to
// one belongs in the other too. The font pointer is passed by reference and belongs to the caller,
// so it outlives a single frame.
void DrawOverlay(GLPainter& painter, std::shared_ptr<CanvasFont>& face) {
    const ColorRGBA white{1, 1, 1, 1}, blue{0.2f, 0.5f, 1, 1}, none{-1, -1, -1, -1}, black{0, 0, 0, 1};
    // The corner is that of the unturned frame: 960 - 400 = 560 and 540 - 225 = 315, the same
    // frame whose handles Handles() computes.
    painter.SkiaRenderRectStroke(ValueKey(560), ValueKey(315), ValueKey(800), ValueKey(450), ValueKey(kAngle),
                                 blue, none);
    for (const QPointF& h : Handles()) painter.SkiaRenderCircle(P(h.x(), h.y()), ValueKey(6), white, blue);
    painter.SkiaRenderRectStroke(ValueKey(200), ValueKey(120), ValueKey(1520), ValueKey(840), ValueKey(0),
                                 white, black);
    painter.SkiaRenderBezier({{P(300, 900), P(700, 700), P(1100, 1000), P(1600, 800)}}, blue, none);
    painter.SkiaRenderText("Transform 800 x 450", ValueKey(24), white, P(960, 280), 4, true, face);
}

// The QPainter twin of DrawOverlay. Where that one passes none as the second colour, this one
// strokes with a single solid pen; where it passes black, two dashed strokes are laid over each
// other.
void DrawOverlayQt(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor white(255, 255, 255), blue(51, 127, 255), black(0, 0, 0);
    p.save();
    p.translate(960, 540);
    // QPainter::rotate takes degrees, while kAngle is in radians. Moving the origin to the canvas
    // centre first makes the turn happen about that centre.
    p.rotate(kAngle * 180.0 / M_PI);
    p.setPen(QPen(blue, 1));
    // A one-unit pen adds half a unit on each side, so 799 x 449 covers 800 x 450 in all. The
    // dashed rectangle below is shortened by one for the same reason.
    p.drawRect(QRectF(-400, -225, 799, 449));
    p.restore();
    for (const QPointF& h : Handles()) {
        QPainterPath circle;
        circle.addEllipse(h, 6, 6);
        p.fillPath(circle, white);
        // A pen of width 0 is cosmetic in Qt: one pixel wide whatever the transform.
        p.strokePath(circle, QPen(blue, 0));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen dash(white, 1);
    // Dash lengths count in pen widths: 10 drawn, 5 left out, so the pattern repeats every 15.
    dash.setDashPattern({10, 5});
    p.strokePath(
        [] {
            QPainterPath r;
            r.addRect(200, 120, 1519, 839);
            return r;
        }(),
        dash);
    dash.setColor(black);
    // Half a period of shift puts black over every white gap. By the pattern alone white covers 0
    // to 10 and black 7.5 to 17.5, so the outline alternates 5 units of white with 10 of black and
    // has no holes.
    dash.setDashOffset(7.5);
    p.strokePath(
        [] {
            QPainterPath r;
            r.addRect(200, 120, 1519, 839);
            return r;
        }(),
        dash);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath curve(QPointF(300, 900));
    curve.cubicTo(700, 700, 1100, 1000, 1600, 800);
    p.strokePath(curve, QPen(blue, 1));
    QFont font = CanvasFont::Default()->ToQFont(24);
    QPainterPath text;
    // addText places the left end of the baseline, so half the advance is subtracted to centre the
    // label on x = 960.
    const double advance = QFontMetricsF(font).horizontalAdvance("Transform 800 x 450");
    text.addText(QPointF(960 - advance / 2, 280), font, "Transform 800 x 450");
    p.fillPath(text, white);
    p.strokePath(text, QPen(black, 1));
}

class BenchAttribute final : public MediaAttribute {
public:
    BenchAttribute() : MediaAttribute(nullptr, nullptr, EffectList{}, nullptr) {}
    std::shared_ptr<MediaAttribute> Clone(BlockAttribute*) override { return nullptr; }
    bool CanAddEffect(const std::shared_ptr<Resource>&) override { return false; }
};

// Returns its one attribute whatever name is asked for, and null until that field is set. The
// block shares ownership of the attribute, while the attribute is given only a bare pointer back.
class BenchBlock final : public BlockAttribute {
public:
    BenchBlock() : BlockAttribute(nullptr, TimeKey(1000), false, {}) {}
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string&) override { return attribute; }
    std::shared_ptr<MediaAttribute> attribute;
};

// Times a transform control's whole paint on the painter's frame buffer: a turned, scaled frame on a
// 20-key motion path with the guides of a snapping drag step.
double TransformPaintMs(GLPainter* painter, Texture2D* target) {
    auto block = std::make_shared<BenchBlock>();
    auto attribute = std::make_shared<BenchAttribute>();
    attribute->SetOwnerBlock(block.get());
    block->attribute = attribute;
    auto transformer = std::make_shared<Transformer>(TimeKey(0.0), TimeKey(1000.0),
                                                     std::make_shared<TransformerResource>(), attribute.get());
    transformer->SetSourceSizeOverride(P(kWidth, kHeight));
    transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.45));
    transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.45));
    transformer->GetCenterRotationSetting()->SetValue(TimeKey(0.0), ValueKey(17.0));
    auto anchor = transformer->GetAnchorPositionSetting();
    // The keys lie at 0, 50, up to 950, inside the effect's span of 0 to 1000. The path runs from
    // x = 0.2 to 0.77 while y swings about 0.5 by at most 0.2.
    for (int i = 0; i < 20; ++i) {
        const TimeKey t(i * 50.0);
        anchor->AddKeyframe(t);
        anchor->SetValue(t, P(0.2 + 0.03 * i, 0.5 + 0.2 * std::sin(i * 0.6)));
    }
    attribute->AddEffect(transformer);
    // The number is never read here; the pointer serves as an identity. The host entry callback
    // and SetActiveEffect have to be given the same one.
    auto target_ = std::make_shared<int>(1);
    GLController host(nullptr, painter, nullptr, GLController::kRefLineControl);
    host.SetScreenSize(kWidth, kHeight);
    // The lambdas capture block and target_ by reference. Both are declared before host and so
    // outlive it.
    host.SetQueryCallbacks(nullptr, nullptr, nullptr,
                           [&] { return std::vector<GLController::HostEntry>{{target_}}; },
                           [&](const GLController::Target&) { return std::vector<GLController::Block>{block}; },
                           nullptr);
    host.SetMappingCallbacks([] { return P(kWidth, kHeight); }, nullptr, [] { return P(kWidth, kHeight); },
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.SetAllControlsShown(true);
    host.SetActiveEffect(transformer, target_);
    GLCtrlBase* control = host.GetActiveControl();
    // A drag step that lands the frame on the canvas centre lines leaves its guides to draw.
    host.mousePress(P(0.2, 0.55), 1, 0);
    // The pointer travels 0.301 to the right in total. Added to the key at time 0, which has x =
    // 0.2 and y = 0.5, that gives x = 0.501, about 2 pixels from the centre line of a 1920 wide
    // canvas.
    host.mouseMove(P(0.25, 0.55), 1, 0);
    host.mouseMove(P(0.501, 0.55), 1, 0);
    FrameBufferObject* fbo = painter->GetFrameBuffer();
    const double ms = BestMs([&] {
        fbo->BindColor(target, FrameBufferObject::Color{0.15f, 0.15f, 0.15f, 1.0f});
        control->Paint(TimeKey(0.0));
        // Waits until the GPU has drawn everything; without it the clock would mostly measure the
        // queuing of commands.
        glFinish();
        fbo->Unbind(true);
    });
    // The button is released only after the timed paints, because the guides to be drawn belong to
    // the drag in progress.
    host.mouseRelease(P(0.501, 0.55), 1, 0);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DeviceCreator::Instance()->SetSpareStock(2, 1);
    const char* save = nullptr;
    // The loop stops one short of the end, so argv[i + 1] exists; a trailing --save without a path
    // is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0) save = argv[i + 1];
    }
    std::printf("overlay on %dx%d, %u hardware threads\n", kWidth, kHeight,
                std::thread::hardware_concurrency());

    QImage alone(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // Clearing the image is timed because the canvas side also starts each frame from a fresh
    // background. The painter is destroyed at the end of the lambda, so its drawing is complete
    // before the clock is read.
    const double qtMs = BestMs([&] {
        alone.fill(Qt::transparent);
        QPainter p(&alone);
        DrawOverlayQt(p);
    });

    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("overlay-bench", true);
    double canvasMs = 0;
    double transformMs = 0;
    {
        // Declared first in this scope, so it is destroyed last: the frame buffer object goes
        // while the environment is still in place. The device is recycled only after the scope has
        // closed.
        GLEnvironment env(device);
        std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        GLPainter* painter = device->GetPainter();
        FrameBufferObject fbo;
        Texture2D* target =
            device->AcquireTexture(PairF(ValueKey(kWidth), ValueKey(kHeight)), "overlay-target");
        target->Resize(kWidth, kHeight, ImagePixelFormat::RGBA);
        // Kept outside the timed lambda, so all repeats share one font pointer.
        std::shared_ptr<CanvasFont> face;
        canvasMs = BestMs([&] {
            fbo.BindColor(target, FrameBufferObject::Color{0.15f, 0.15f, 0.15f, 1.0f});
            painter->SkiaBeginFrame(&fbo);
            DrawOverlay(*painter, face);
            painter->SkiaEndFrame();
            glFinish();
            fbo.Unbind(true);
        });
        if (save) {
            std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
            fbo.BindClear(target, false);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            fbo.Unbind(false);
            // OpenGL returns rows from the bottom up and QImage expects them from the top down,
            // hence the mirroring. This happens before the transform paint, which draws over the
            // same texture.
            QImage(pixels.data(), kWidth, kHeight, QImage::Format_RGBA8888).mirrored().save(save);
        }
        transformMs = TransformPaintMs(painter, target);
        target->Release();
    }
    device->Recycle();
    std::printf("canvas overlay on the frame buffer: %.2f ms per frame\n", canvasMs);
    std::printf("QPainter into a QImage alone:       %.2f ms per frame\n", qtMs);
    // Below 1 the canvas is faster: 2 ms against 4 ms prints 0.50.
    std::printf("ratio canvas / QPainter alone: %.2f\n", canvasMs / qtMs);
    std::printf("transform control paint (20-key path, guides): %.2f ms per frame\n", transformMs);
    std::printf("ratio transform paint / QPainter alone: %.2f\n", transformMs / qtMs);
    return 0;
}
