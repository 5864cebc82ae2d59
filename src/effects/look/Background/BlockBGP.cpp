/*
 * Draws a block's background into a temporary layer and then blends the block's picture over that
 * layer into the output. filter checks its arguments and sends the selected pattern code to one of
 * three render methods. The colour and blur methods share DrawLayerUnder, which prepares buffers
 * and program and calls back for the drawing; the picture method does the same steps itself with
 * the painter's texture drawing. In each path the output is sized first, the layer is bound, drawn
 * and unbound, and Composite comes last. Init creates the settings and the group whose item order
 * defines the pattern codes.
 */
#include "src/effects/look/Background/BlockBGP.h"

#include <functional>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/SettingGroup.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/ColorValuePair.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/effects/geometry/FullFramePass.h"
#include "src/effects/geometry/Transformer/ITransformer.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Mat4.h"

namespace {

// The three transforms of one quad, uploaded by SetMatrices under uniforms of the same names.
struct Matrices {
    Mat4 projection, view, model;
};

// The quad turned by `degrees` and scaled by (sx, sy) of the viewport, through a camera that makes the
// unscaled quad fill a W x H viewport exactly.
Matrices QuadMatrices(double degrees, const PairF& scale, int width, int height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    Matrices m;
    m.model = Mat4Translate(Mat4(), {0.0f, 0.0f, 0.0f});
    // The factor is pi / 180, turning degrees into radians.
    m.model = Mat4Rotate(m.model, static_cast<float>(degrees) * 0.017453292f, {0.0f, 0.0f, 1.0f});
    // Scaling the first two columns puts the scale before the rotation, so the quad is stretched
    // along its own axes and then turned. For a 1920 x 1080 viewport and scale 1 the x factor is
    // about 1.78 and the y factor 1.
    for (int r = 0; r < 4; ++r) {
        m.model(r, 0) *= scale.x.ToFloat() * aspect;
        m.model(r, 1) *= scale.y.ToFloat();
    }
    m.view = LookAt({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The field of view is 90 degrees. Seen from distance 1 it spans -1 to 1 in height and -aspect
    // to aspect in width, which is why the model is widened by the aspect. The quad lies exactly
    // at the near distance of 1, so moving it toward the camera would clip it.
    m.projection = Perspective(1.5707964f, aspect, 1.0f, 100.0f);
    return m;
}

// glUniform calls act on the program in use, so the caller must have called glUseProgram with this
// same program.
void SetMatrices(unsigned program, const Matrices& m) {
    const struct {
        const char* name;
        const Mat4* matrix;
    } all[] = {{"projection", &m.projection}, {"view", &m.view}, {"model", &m.model}};
    for (const auto& entry : all) {
        const int location = glGetUniformLocation(program, entry.name);
        if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, entry.matrix->data());
    }
}

// Maps channels from 0..255 to 0..1, so 51 becomes 0.2. A colour without an alpha of its own is
// taken as opaque. The program must already be in use.
void SetColor(unsigned program, const char* name, const ColorValue& colour) {
    const int location = glGetUniformLocation(program, name);
    if (location < 0) return;
    const float alpha = colour.ha ? colour.a : 255.0f;
    glUniform4f(location, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, alpha / 255.0f);
}

// The fragment name serves both as the shader's name and as the key of its source; the vertex
// shader is the same for the colour and blur programs.
unsigned TransformProgram(GLPainter* painter, const char* programName, const char* fragmentName) {
    return painter->GetProgram(programName, "vsrc_transform", ShaderSources::Find("vsrc_transform"),
                               fragmentName, ShaderSources::Find(fragmentName));
}

// The painter's frame buffer, with the output sized to the render; null, the output untouched, when
// the painter has none.
FrameBufferObject* SizedOutputBuffer(const VideoUniversalInfo& info, VideoFrame& output) {
    GLPainter* painter = info.device->GetPainter();
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fb) return nullptr;
    // Relies on filter having checked that the output has a texture and that the render size is
    // positive.
    output.GetTexture()->ResizeMultisample(info.renderSize.first, info.renderSize.second, 0);
    output.SetSize(info.renderSize.first, info.renderSize.second);
    return fb;
}

// A temporary w x h layer bound as the frame buffer's target; empty when none can be had or bound. The
// caller holds the frame until the layer is composited, so that the pool does not hand it out again.
std::shared_ptr<VideoFrame> BindLayer(const VideoUniversalInfo& info, FrameBufferObject* fb, int w, int h) {
    auto frame = FullFramePass::TemporaryFrame(info, 0, 0);
    Texture2D* layer = frame ? frame->GetTexture() : nullptr;
    if (!layer) return nullptr;
    // The frame is requested as 0 x 0 and gets its real size here, before it becomes the draw
    // target.
    layer->ResizeMultisample(w, h, 0);
    if (!fb->Bind(layer)) return nullptr;
    return frame;
}

// Draws the painter's four-vertex quad with whatever program and uniforms are current, so those
// must be set first. The vertex array is unbound afterwards so that later vertex state calls do
// not alter the shared quad.
void DrawQuad(GLPainter* painter) {
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
}

// The layer T under the picture: composited into the output with the picture over it.
bool Composite(GLPainter* painter, FrameBufferObject* fb, Texture2D* layer, Texture2D* picture,
               Texture2D* output) {
    if (!fb->Bind(output)) {
        // The program is released on failure too, so both ways out leave none bound.
        GLPainter::UnbindProgram();
        return false;
    }
    painter->Blend(layer, picture, 0, ValueKey(1.0));
    fb->Unbind(true);
    GLPainter::UnbindProgram();
    return true;
}

// A shader layer of the input's size under the picture: the output sized to the render, `draw` using
// the program and drawing the quad into the bound layer, the layer composited under the input.
// False when the frame buffer, the program or the layer cannot be had.
bool DrawLayerUnder(const VideoUniversalInfo& info, VideoFrame& input, VideoFrame& output,
                    const char* programName, const char* fragmentName,
                    const std::function<void(unsigned program, GLPainter* painter)>& draw) {
    FrameBufferObject* fb = SizedOutputBuffer(info, output);
    if (!fb) return false;
    GLPainter* painter = info.device->GetPainter();
    const unsigned program = TransformProgram(painter, programName, fragmentName);
    if (program == 0) return false;
    // The render size is the starting value, replaced by the input texture's size when there is
    // one. The layer can therefore differ in size from the output it is composited into.
    int w = info.renderSize.first, h = info.renderSize.second;
    if (input.GetTexture()) input.GetTexture()->GetSize(w, h);
    auto layerFrame = BindLayer(info, fb, w, h);
    if (!layerFrame) return false;
    // Called at once, while the layer is bound, so the callback may capture the caller's locals by
    // reference.
    draw(program, painter);
    // The layer must stop being the draw target before Composite reads it: GL leaves the result
    // undefined when a texture is sampled while it is drawn into.
    fb->Unbind(true);
    return Composite(painter, fb, layerFrame->GetTexture(), input.GetTexture(), output.GetTexture());
}

}  // namespace

BlockBGP::BlockBGP(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                   std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IBlockBGP(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

BlockBGP::BlockBGP(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                   std::shared_ptr<Resource> resource, Effect* parent)
    : IBlockBGP(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

// Creates the three settings and the pattern group, and is run by both constructors. A nonzero
// speed curve duration selects mode 0 over that duration; otherwise the settings use mode 1 over
// the play duration. With a curve duration of 0 and a play duration of 5, for example, they get
// mode 1 and 5.
void BlockBGP::Init() {
    const bool fileTime = !(mSpeedCurveDuration == TimeKey(0.0));
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mSpeedCurveDuration : mPlayDuration;
    auto colour = std::make_shared<LinearDynamicSetting<ColorValuePair>>(mode, duration, ColorValuePair(),
                                                                         nullptr, nullptr, nullptr, this);
    // The returned index is kept because the getters look the setting up by it, together with its
    // value type.
    mColorSettingIndex = AddSetting(colour);
    // Blur level: default 1, from 1 to 5 in steps of 1.
    auto blur =
        std::make_shared<LinearDynamicSetting<int>>(mode, duration, 1, std::make_shared<int>(1),
                                                    std::make_shared<int>(5), std::make_shared<int>(1), this);
    mBlurLevelSettingIndex = AddSetting(blur);
    auto image = std::make_shared<EffectSetting<SettingResource>>(mode, duration, SettingResource(), nullptr,
                                                                  nullptr, nullptr, this);
    mImageSettingIndex = AddSetting(image);
    colour->SetInfo("BackgroundColor", "", "");
    blur->SetInfo("BackgroundBlurLevel", "", "");
    image->SetInfo("BackgroundColorImage", "", "");
    image->SetAffectDataOrgnization(true);
    auto group = SettingGroup::Create(SettingGroup::kExclusive, "Pattern");
    // The order of these four calls fixes the pattern codes: empty 0, colour 1, blur 2, image 3,
    // as in the kPattern constants. Inserting or reordering items would make filter run the wrong
    // renderer.
    AddEmptyItemIfExclusive(group);
    AddItemFor(group, colour);
    AddItemFor(group, blur);
    AddItemFor(group, image);
    SetSettingGroup(group);
}

BlockBGP::~BlockBGP() = default;

// The constructor has already run Init when CopyFrom is called, so the copy has its own settings
// and group to receive this effect's state.
std::shared_ptr<Effect> BlockBGP::Clone(Effect* parent) {
    auto self = shared_from_this();
    auto copy = std::make_shared<BlockBGP>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

std::shared_ptr<EffectSetting<ColorValuePair>> BlockBGP::GetColorSetting() {
    // The template type here, as in the two getters below, has to match the type Init registered
    // at that index.
    return GetSetting<ColorValuePair>(mColorSettingIndex);
}

std::shared_ptr<EffectSetting<int>> BlockBGP::GetIndexedIntSetting() {
    return GetSetting<int>(mBlurLevelSettingIndex);
}

std::shared_ptr<EffectSetting<SettingResource>> BlockBGP::GetImageSetting() {
    return GetSetting<SettingResource>(mImageSettingIndex);
}

int BlockBGP::GetPattern() const {
    std::shared_ptr<SettingGroup> group = GetSettingGroup();
    std::shared_ptr<SettingItem> item = group ? group->GetSelectedItem() : nullptr;
    return item ? item->GetIndex() : -1;
}

// Replaces the selection with a single index, as the group is exclusive. In a group of four items
// codes 0 to 3 are accepted, while -1 and 4 return false and leave the selection alone.
bool BlockBGP::SetPattern(int code) {
    std::shared_ptr<SettingGroup> group = GetSettingGroup();
    if (!group || code < 0 || static_cast<size_t>(code) >= group->GetItems().size()) return false;
    group->SetEnabledIndexes({static_cast<uint64_t>(code)});
    return true;
}

// Dispatches on the pattern once the cheap checks have passed. The auxiliary pointer carries no
// type that could be tested, so the cast trusts the caller to pass a VideoFrame or null.
bool BlockBGP::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                      const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                      const std::shared_ptr<VideoFrame>& output) {
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->renderBackground || !video->device) return false;
    // The chain hands the block's source frame over as the auxiliary argument.
    auto frame = std::static_pointer_cast<VideoFrame>(auxiliary);
    if (inputs.empty() || !inputs.front() || !output) return false;
    // QuadMatrices divides the width by the height, so a render size of zero must not get past
    // this point.
    if (!inputs.front()->GetTexture() || !output->GetTexture() || video->renderSize.first <= 0 ||
        video->renderSize.second <= 0)
        return false;
    const int code = GetPattern();
    // Covers both a missing selection, -1, and the empty pattern, 0.
    if (code < 0 || code == kPatternNone) return false;
    if (code == kPatternColor) return RenderColor(video, info, *inputs.front(), *output);
    if (code == kPatternBlur) {
        // Of the three patterns, blur alone needs the source frame, so a missing one fails here
        // and not earlier.
        if (!frame || !frame->GetTexture()) return false;
        return RenderBlur(video, info, *inputs.front(), *frame, *output);
    }
    // Codes above blur end up here. The input list must hold exactly two frames: the block's
    // picture first, the pattern picture second.
    if (inputs.size() != 2 || !inputs[1]) return false;
    return RenderPicture(video, *inputs.front(), *inputs[1], *output);
}

// Fills the layer with a gradient between two colours, turned by the pair's rotation.
bool BlockBGP::RenderColor(const std::shared_ptr<VideoUniversalInfo>& info,
                           const std::shared_ptr<UniversalInfo>& base, VideoFrame& input,
                           VideoFrame& output) {
    const int W = info->renderSize.first, H = info->renderSize.second;
    return DrawLayerUnder(
        *info, input, output, "BlockBGP_Color", "fsrc_bgp_color", [&](unsigned program, GLPainter* painter) {
            auto setting = GetColorSetting();
            const ColorValuePair pair =
                setting ? setting->GetValue(FrameTimeForSetting(base, setting)) : ColorValuePair();
            // A plain colour uses the same shader with both ends equal, so no separate program is
            // needed.
            const ColorValue& end = pair.changingGradual ? pair.end : pair.start;
            const PairF size{ValueKey(W), ValueKey(H)};
            // A colour has no aspect of its own, so both sizes are the render's and the scale has
            // just the rotation to make up for.
            const Matrices m = QuadMatrices(pair.rotate.value, CoverScale(size, size, pair.rotate), W, H);
            glUseProgram(program);
            SetMatrices(program, m);
            SetColor(program, "iBeginColor", pair.start);
            SetColor(program, "iEndColor", end);
            DrawQuad(painter);
        });
}

// Two frames play different parts here: `source` is blurred into the layer, while `input` sets the
// layer's size and is blended on top.
bool BlockBGP::RenderBlur(const std::shared_ptr<VideoUniversalInfo>& info,
                          const std::shared_ptr<UniversalInfo>& base, VideoFrame& input, VideoFrame& source,
                          VideoFrame& output) {
    const int W = info->renderSize.first, H = info->renderSize.second;
    return DrawLayerUnder(
        *info, input, output, "BlockBGP_Blur", "fsrc_bgp_blur", [&](unsigned program, GLPainter* painter) {
            auto level = GetIndexedIntSetting();
            const TimeKey levelTime = FrameTimeForSetting(base, level);
            // The background turns with the picture: the centre rotation of the block's placement effect.
            double angle = 0.0;
            // The angle stays 0 when the effect has no media attribute or the attribute has no
            // enabled effect found under this name. The string is the one TransformerResource
            // passes to its base class.
            if (std::shared_ptr<MediaAttribute> attribute = GetMediaAttribute()) {
                auto transformer = std::dynamic_pointer_cast<ITransformer>(
                    attribute->FindEnabledEffectByResource("Transformer", 0));
                if (transformer) {
                    // The rotation is read at the frame time worked out for its own setting, not
                    // at the time used for the blur level.
                    angle = transformer
                                ->CenterRotationAt(
                                    FrameTimeForSetting(base, transformer->GetCenterRotationSetting()))
                                .value;
                }
            }
            Texture2D* sourceTexture = source.GetTexture();
            int sw = 0, sh = 0;
            sourceTexture->GetSize(sw, sh);
            // Here the content is the source texture, whose aspect may differ from the render's,
            // so the scale has to answer for both the aspect and the angle.
            const PairF scale = CoverScale(PairF(ValueKey(sw), ValueKey(sh)), PairF(ValueKey(W), ValueKey(H)),
                                           ValueKey(angle));
            const Matrices m = QuadMatrices(angle, scale, W, H);
            glUseProgram(program);
            SetMatrices(program, m);
            // The fallback of 1 equals the default that Init gives the setting.
            glUniform1i(glGetUniformLocation(program, "iLevel"), level ? level->GetValue(levelTime) : 1);
            glUniform2f(glGetUniformLocation(program, "iResolution"), static_cast<float>(W),
                        static_cast<float>(H));
            const int texLocation = glGetUniformLocation(program, "iTexSrc");
            if (texLocation >= 0) {
                // The sampler's value 0 and GL_TEXTURE0 name the same texture unit and must be
                // changed together.
                glUniform1i(texLocation, 0);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, sourceTexture->GetTextureId(4));
            } else {
                LOG_DEBUG("Binding program texture failed: program %s, locname %s.", "colorProgram",
                          "iTexSrc");
            }
            DrawQuad(painter);
            // Later draws of the source sample it nearest with mirrored edges.
            glBindTexture(GL_TEXTURE_2D, sourceTexture->GetTextureId(0));
            // Sampler parameters set this way are stored in the bound texture and outlast the
            // draw, so the source has to be bound when they are set.
            SetTextureSamplerParams(GL_TEXTURE_2D);
        });
}

// Scales the pattern picture to cover the input's shape without distortion, letting one dimension
// overflow. The placement is worked out in fractions of the input's size, then drawn into a layer
// of the render's size.
bool BlockBGP::RenderPicture(const std::shared_ptr<VideoUniversalInfo>& info, VideoFrame& input,
                             VideoFrame& picture, VideoFrame& output) {
    Texture2D* pictureTexture = picture.GetTexture();
    Texture2D* inputTexture = input.GetTexture();
    if (!pictureTexture || !inputTexture) return false;
    const int W = info->renderSize.first, H = info->renderSize.second;
    FrameBufferObject* fb = SizedOutputBuffer(*info, output);
    if (!fb) return false;
    GLPainter* painter = info->device->GetPainter();
    int iw = 0, ih = 0, w = 0, h = 0;
    pictureTexture->GetSize(iw, ih);
    inputTexture->GetSize(w, h);
    // An empty texture would give a zero divisor in the aspects and offsets below.
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return false;
    double px = 0.5, py = 0.5, sx = 1.0, sy = 1.0;
    const double pictureAspect = static_cast<double>(iw) / ih, inputAspect = static_cast<double>(w) / h;
    PairF fitted{ValueKey(iw), ValueKey(ih)};
    // The picture is at least as wide in shape as the input, so the heights are matched and the
    // width overflows. Equal aspects also come here and give scale 1 and centre 0.5.
    if (pictureAspect >= inputAspect) {
        sx = pictureAspect / inputAspect;
        ScaleToFitWH(fitted, ValueKey(0.0), ValueKey(h));
        // Moves the centre by half the overflow. A 400 x 200 picture over a 100 x 100 input gets
        // sx 2 and is fitted to 200 x 100, so px is 0.5 + 50 / 100 = 1.0.
        px = 0.5 + ((fitted.x.value - w) / 2.0) / w;
    } else {
        sy = inputAspect / pictureAspect;
        ScaleToFitWH(fitted, ValueKey(w), ValueKey(0.0));
        // The taller case, with the offset subtracted: a 100 x 200 picture over a 100 x 100 input
        // gets sy 2 and keeps its size, so py is 0.5 - 50 / 100 = 0.0.
        py = 0.5 - ((fitted.y.value - h) / 2.0) / h;
    }
    // The layer has the render's size here, not the input's as in DrawLayerUnder. The frame stays
    // in scope until Composite has read the layer.
    auto layerFrame = BindLayer(*info, fb, W, H);
    if (!layerFrame) return false;
    Texture2D* layer = layerFrame->GetTexture();
    painter->RenderTextureMatrix(pictureTexture, PairF(ValueKey(px), ValueKey(py)),
                                 PairF(ValueKey(sx), ValueKey(sy)), ValueKey(0.0),
                                 CanvasInfo(W, H, ValueKey(1.0), ValueKey(-1.0)), ValueKey(1.0), true);
    fb->Unbind(true);
    return Composite(painter, fb, layer, inputTexture, output.GetTexture());
}
