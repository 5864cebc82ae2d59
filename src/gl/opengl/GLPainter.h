#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/gl/opengl/ColorRGBA.h"
#include "src/gl/opengl/FrameGeometry.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/Mat4.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class CanvasFont;
class ColorParameter;
class OpenCLRuntime;
class QPainter;
class QPainterPath;
class QRectF;
class QTransform;
class FrameBufferObject;
class GlobalOpenGL;
class Texture2D;
struct OpenCLInfo;
struct SkiaInfo;

// The drawing object of one GL device: the full-target quad, a cache of linked programs by name, and the
// drawing operations, each with its program. Every operation draws into the frame buffer and viewport
// the caller bound and ends with no program in use. Its shaders, vertex buffers and programs are its
// own, made in its context: the painters of other devices run on other threads, and a GL object used
// by two contexts at once (a shader linked in both) is a race inside the driver. Used only on the
// thread that holds the device, with its context current.
class GLPainter {
public:
    // Where a placed primitive lands: its centre (canvas fractions), angle (radians), size in pixels.
    struct Placement {
        PairF centre;
        double angle = 0.0;
        double pixelWidth = 0.0;
        double pixelHeight = 0.0;
        bool axisAligned = true;
        double antialias = 0.0;
    };

    // Scale-filter indices of the scale programs.
    static constexpr int kFilterNearest = 0;
    static constexpr int kFilterLinear = 1;
    static constexpr int kFilterLinearEx = 2;
    static constexpr int kFilterBiLinear = 3;
    static constexpr int kFilterTriangular = 4;
    static constexpr int kFilterBell = 5;
    static constexpr int kFilterBSpline = 6;
    static constexpr int kFilterCatmullRom = 7;

    explicit GLPainter(GlobalOpenGL* owner);
    virtual ~GLPainter();
    GLPainter(const GLPainter&) = delete;
    GLPainter& operator=(const GLPainter&) = delete;

    GlobalOpenGL* GetGlobalOpenGL() const { return mOwner; }
    FrameBufferObject* GetFrameBuffer() const { return mFrameBuffer.get(); }
    unsigned GetQuadVao() const { return mQuadVao; }
    unsigned GetLineVao() const { return mLineVao; }
    SkiaInfo& GetSkiaInfo() { return *mSkiaInfo; }
    OpenCLInfo& GetOpenCLInfo() { return *mOpenCLInfo; }
    // Registries emptied by the painter: named vertex arrays, named frame buffers, and frame buffers
    // that PurgeFrameBuffers destroys once marked for release.
    void AddVertexArray(const std::string& name, unsigned vao);
    void AddFrameBuffer(const std::string& name, std::unique_ptr<FrameBufferObject> fbo);
    FrameBufferObject* FindFrameBuffer(const std::string& name) const;
    void AddReleasableFrameBuffer(std::unique_ptr<FrameBufferObject> fbo, bool release);
    void MarkFrameBufferRelease(FrameBufferObject* fbo, bool release);
    size_t ReleasableFrameBufferCount() const { return mReleasableFrameBuffers.size(); }
    // Destroys the frame buffers marked for release.
    void PurgeFrameBuffers();

    // The cached program of that name; built from the named shaders (compiled in this painter's context
    // when missing) when all four are given, else 0. A failed link is cached as 0.
    unsigned GetProgram(const std::string& programName, const char* vertexName, const char* vertexSource,
                        const char* fragmentName, const char* fragmentSource);
    // Registers a program built elsewhere; an existing entry is kept.
    void AddProgram(const std::string& programName, unsigned program);
    unsigned GetScaleProgram(int filter);

    void Blend(Texture2D* base, Texture2D* blend, int mode, ValueKey opacity);
    void BlendMask(unsigned base, unsigned mask);
    void BlendMaskEx(unsigned base, unsigned mask, bool reverse);
    void RenderPureColor(ColorRGBA colour);
    void RenderTransparent(unsigned texture, float alpha);
    void RenderArc(PairF position, ValueKey width, ValueKey height, PairF centre, ValueKey radius,
                   ValueKey angle, ColorRGBA colour, PairF canvas);
    void RenderDotLine(PairF from, PairF to, ColorRGBA baseColour, ColorRGBA foilColour, ValueKey baseLength,
                       ValueKey foilLength, PairF canvas);
    void RenderLine(PairF from, PairF to, ValueKey width, ValueKey antialias, ColorRGBA colour, PairF canvas);
    void RenderPoint(PairF centre, ValueKey radius, ColorRGBA colour, PairF canvas);
    void RenderRectColorSeparation(PairF centre, ValueKey width, ValueKey height, ValueKey angle,
                                   ValueKey antialiasWidth, ColorRGBA colour1, ColorRGBA colour2,
                                   PairF canvas);
    // Draws the texture placed by position, scale (canvas fractions) and angle (degrees) through the
    // inverse of its placement with a scale filter; false for an unusable canvas or no program.
    bool RenderTextureMatrix(Texture2D* texture, PairF position, PairF scale, ValueKey angle,
                             CanvasInfo canvas, ValueKey extraAlpha, bool smooth);
    // Draws the texture over the whole target turned by a multiple of 90 degrees and mirrored; any other
    // rotation is a fatal check.
    bool render_transform2(Texture2D* texture, bool flipX, bool flipY, int rotation);

    // The input colour transform of a decoded frame into the bound target; geometry and colour may be
    // null, and a geometry turned by a quarter has its width and height exchanged.
    void InputTransform(Texture2D* source, FrameGeometry* geometry, const ColorParameter* colour,
                        bool outputHdr);
    void InputTransformDefault(Texture2D* source, FrameGeometry* geometry, const ColorParameter* colour);
    void InputTransformPlain(Texture2D* source, FrameGeometry* geometry, const ColorParameter* colour);
    void InputTransformHalf(Texture2D* source, FrameGeometry* geometry, const ColorParameter* colour);

    // The placement of RenderLine (and, with its own thickness, RenderDotLine) on a canvas.
    static Placement LinePlacement(const PairF& from, const PairF& to, double width, double antialias,
                                   const PairF& canvas);
    static Placement DotLinePlacement(const PairF& from, const PairF& to, const PairF& canvas);
    // The scale ratio, smooth-border flag and filter index of RenderTextureMatrix.
    struct TextureMatrixChoice {
        float ratio = 1.0f;
        bool smoothBorder = false;
        bool exact = false;
        int filter = kFilterNearest;
    };
    static TextureMatrixChoice ChooseTextureMatrixFilter(int textureWidth, int textureHeight,
                                                         const PairF& scale, const ValueKey& angle,
                                                         const CanvasInfo& canvas, bool smooth);
    // The model matrix of a placed primitive on a canvas of the given size.
    static Mat4 PlacementModel(const Placement& placement, const PairF& canvas);
    // The matrices of the input transform for a frame geometry (identity matrices without one).
    static void InputTransformMatrices(FrameGeometry* geometry, Mat4& projection, Mat4& view, Mat4& model);

    // 2-D vector and text drawing over a frame buffer object, in canvas pixels (origin top left, angles
    // in radians). A frame runs from SkiaBeginFrame (null: the painter's own frame buffer object) to
    // SkiaEndFrame; each drawing call outside a frame returns false, and every call leaves GL blending
    // off. A second colour given with all components 0 or more makes a stroke a two-colour dash.
    bool SkiaBeginFrame(FrameBufferObject* target);
    void SkiaEndFrame();
    bool SkiaRenderCircle(PairF centre, ValueKey radius, ColorRGBA fill, ColorRGBA stroke);
    bool SkiaRenderPolygon(const std::vector<PairF>& points, ColorRGBA fill, ColorRGBA stroke);
    bool SkiaRenderRoundRect(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ColorRGBA fill,
                             ColorRGBA stroke);
    bool SkiaRenderRect(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ValueKey angle,
                        ColorRGBA fill, ColorRGBA stroke);
    bool SkiaRenderBezier(const std::vector<std::vector<PairF>>& segments, ColorRGBA colour,
                          ColorRGBA second);
    bool SkiaRenderCircleStroke(PairF centre, ValueKey radius, ColorRGBA colour, ColorRGBA second);
    bool SkiaRenderLine(PairF from, PairF to, ValueKey width, ColorRGBA colour, ColorRGBA second);
    bool SkiaRenderPolylines(const std::vector<std::vector<PairF>>& lines, ValueKey width, ColorRGBA colour,
                             ColorRGBA second);
    bool SkiaRenderPathStroke(const std::vector<PairF>& points, ValueKey width, ColorRGBA colour,
                              ColorRGBA second);
    bool SkiaRenderOval(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ValueKey angle,
                        ColorRGBA colour, ColorRGBA second);
    bool SkiaRenderRectStroke(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ValueKey angle,
                              ColorRGBA colour, ColorRGBA second);
    // UTF-8 text on its baseline; align 2 right, 4 centred, else left. An empty face holder is filled
    // with the default face.
    bool SkiaRenderText(const std::string& text, ValueKey size, ColorRGBA colour, PairF position, int align,
                        bool outline, std::shared_ptr<CanvasFont>& typeface);
    static int SkiaMeasureText(const std::string& text, ValueKey size,
                               const std::shared_ptr<CanvasFont>& typeface);
    static int SkiaTextAdvance(const std::string& text, ValueKey size, std::shared_ptr<CanvasFont>& typeface);
    // The largest size of the face "Tahoma" at which the text fits the width (0 for a negative width).
    static int SkiaFitTextSize(const std::string& text, int maxWidth);

    // The OpenCL context shared with this painter's GL context, attempted once; HasOpenCL says whether
    // the shared path is usable. The runtime seam defaults to OpenCV's own calls.
    bool InitOpenCLContext();
    bool HasOpenCL() const;
    void SetOpenCLRuntime(std::shared_ptr<OpenCLRuntime> runtime);

    static void SetProjectionView(unsigned program, float aspect);
    static void SetInputTransformMatrices(unsigned program, FrameGeometry* geometry);
    static void UnbindProgram();

private:
    bool SkiaDraw(const QRectF& bounds, const std::function<void(QPainter&)>& paint);
    bool SkiaStrokePath(const QPainterPath& path, const QTransform& transform, double width, bool antialias,
                        const ColorRGBA& colour, const ColorRGBA& second, int capStyle, int joinStyle);
    bool SkiaFillShape(const QPainterPath& path, const QTransform& transform, bool antialias,
                       const ColorRGBA& fill, const ColorRGBA& stroke);
    void ReleaseOpenCLContext();
    unsigned FixedProgram(unsigned& slot, const char* linkName, const char* vertexName,
                          const char* fragmentName);
    unsigned FindOrCompileShader(unsigned type, const char* name, const char* source);
    void DrawQuad();
    // Draws the quad sampling `texture` on unit 0 (texel-exact, mirrored edges), then restores the
    // sampler and unbinds.
    void DrawTextureQuad(unsigned program, Texture2D* texture);
    void DrawPlaced(unsigned program, const Placement& placement, const PairF& canvas, unsigned sourceFactor,
                    unsigned destinationFactor);
    void BindSampler(unsigned program, const char* label, const char* uniform, int unit, unsigned texture);

    GlobalOpenGL* mOwner;
    std::unique_ptr<FrameBufferObject> mFrameBuffer;
    unsigned mQuadVao = 0;
    unsigned mLineVao = 0;
    unsigned mLineBuffer = 0;
    unsigned mRectBuffer = 0;
    // Compiled shaders by name, deleted with the painter.
    std::map<std::string, unsigned> mShaders;
    std::map<std::string, unsigned> mVertexArrays;
    std::map<std::string, std::unique_ptr<FrameBufferObject>> mFrameBuffers;
    std::map<FrameBufferObject*, bool> mReleasableFrameBuffers;

    unsigned mInputTransformProgram = 0;
    unsigned mInputTransformRectProgram = 0;
    unsigned mPureColorProgram = 0;
    unsigned mPointProgram = 0;
    unsigned mLineProgram = 0;
    unsigned mDotLineProgram = 0;
    unsigned mRectColorSeparationProgram = 0;
    unsigned mArcProgram = 0;
    unsigned mTransparentProgram = 0;
    unsigned mBlendProgram = 0;
    unsigned mBlendMaskProgram = 0;

    std::map<std::string, unsigned> programs;
    std::unique_ptr<SkiaInfo> mSkiaInfo;
    std::unique_ptr<OpenCLInfo> mOpenCLInfo;
    std::shared_ptr<OpenCLRuntime> mOpenCLRuntime;
};
