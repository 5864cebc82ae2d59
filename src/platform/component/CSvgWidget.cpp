/*
 * Keeps one renderer for the life of the widget, reloads it when the path changes and stretches
 * the picture over the whole widget at paint.
 */
#include "src/platform/component/CSvgWidget.h"

#include <QPainter>
#include <QSvgRenderer>

#include "src/foundation/utils/Logging.h"

CSvgWidget::CSvgWidget(QWidget* parent, const QString& svgPath, bool sizeFromImage)
    : UpdateInterfaceWidget(parent), mRenderer(new QSvgRenderer(this)) {
    setSvgPath(svgPath, sizeFromImage);
}

CSvgWidget::~CSvgWidget() = default;

void CSvgWidget::setSvgPath(const QString& svgPath, bool sizeFromImage) {
    mPath = svgPath;
    // The path is replaced even when loading fails, so getSvgPath reports the last one asked for;
    // isValidImage tells whether it loaded. A failed load leaves the size alone.
    if (!mRenderer->load(svgPath)) {
        LOG_WARN("SVG picture %s cannot be read", svgPath.toUtf8().constData());
    } else if (sizeFromImage) {
        initSize(mRenderer->defaultSize().width(), mRenderer->defaultSize().height());
    }
    update();
}

bool CSvgWidget::isValidImage() const {
    return mRenderer->isValid();
}

void CSvgWidget::paintEvent(QPaintEvent* /*event*/) {
    if (!mRenderer->isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    mRenderer->render(&painter, QRectF(rect()));
}
