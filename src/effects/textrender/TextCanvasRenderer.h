#pragma once
// The drawing state of one title: the styled text and its layout, every glyph as a path placed on
// the reference canvas, the underline segments of every line and the matrices that place, turn and
// scale the text. Colour, flag, spacing and alignment changes never rebuild the layout; position
// and size changes rebuild the paths only. Not copyable; used under its owner's lock.

#include <memory>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include "src/base/text/StyledChar.h"
#include "src/base/text/TextLayoutBase.h"
#include "src/effects/textrender/GlyphPathRecord.h"
#include "src/effects/textrender/UnderlineLine.h"

class TextCanvasRenderer {
public:
    TextCanvasRenderer();
    ~TextCanvasRenderer();
    TextCanvasRenderer(const TextCanvasRenderer&) = delete;
    TextCanvasRenderer& operator=(const TextCanvasRenderer&) = delete;

    void SetSizes(QSizeF reference, QSizeF target, QSizeF view);
    void SetPosition(float x, float y);
    void SetRotation(float degrees) { rotation = degrees; }
    void SetScale(float x, float y) { scale = QPointF(x, y); }
    void SetOffset(float x, float y) { offset = QPointF(x, y); }
    void SetText(const brevanti::StyledText& text, int direction, int alignment, int charSpacing,
                 int lineSpacing);
    void UpdateTransforms();
    void Update();

    const std::vector<GlyphPathRecord>& GlyphPaths() const { return glyphPaths; }
    bool IsEmpty() const { return !layout || glyphPaths.empty(); }
    float Rotation() const { return rotation; }
    QPointF Scale() const { return scale; }
    QSizeF ReferenceSize() const { return referenceSize; }
    QSizeF TargetSize() const { return targetSize; }
    QSizeF ViewSize() const { return viewSize; }
    // left, top, right, bottom on the reference canvas.
    QRectF TextRect() const { return textRect; }
    QPointF RelativePosition() const { return relativePosition; }
    QPointF Position() const { return position; }
    const std::vector<brevanti::LineBox>& LineBoxes() const { return lineBoxes; }
    const std::vector<UnderlineLine>& Underlines() const { return underlines; }
    const brevanti::TextLayoutBase* Layout() const { return layout.get(); }
    const brevanti::StyledText& Text() const { return text; }
    bool PathsChanged() const { return pathsChanged; }
    void SetPathsChanged(bool value) { pathsChanged = value; }
    // Whether the last SetText made a new layout (for tests and benchmarks).
    int LayoutBuilds() const { return layoutBuilds; }

    // Matrices (QTransform maps row vectors: p' = p * M, so A x B in column form is B * A here).
    QTransform layerMatrix;
    QTransform auxMatrix;
    QTransform outputMatrix;
    QTransform toOriginMatrix;
    QTransform scaleMatrix;
    QTransform rotateMatrix;
    QTransform toPositionMatrix;

private:
    void BuildGlyphPaths();
    void BuildUnderlines();

    QSizeF referenceSize;
    QSizeF targetSize;
    QSizeF viewSize;
    QRectF textRect;
    QPointF outputScale{1, 1};
    QPointF position;
    brevanti::StyledText text;
    std::unique_ptr<brevanti::TextLayoutBase> layout;
    std::vector<brevanti::LineBox> lineBoxes;
    std::vector<UnderlineLine> underlines;
    std::vector<GlyphPathRecord> glyphPaths;
    QPointF relativePosition{0.5, 0.5};
    QPointF scale{1, 1};
    float rotation = 0;
    bool dirty = true;
    bool pathsChanged = true;
    QPointF offset;
    int layoutBuilds = 0;
    int mDirection = -1;
};
