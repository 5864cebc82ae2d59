/*
 * Draws a scrolled list of name and value rows into a pixmap and shows that pixmap on each paint.
 * The dirty flag decides whether the pixmap is drawn again first; a resize sets it. The compare
 * layout adds a second pair of columns for the first two rows, while the plain layout has one
 * pair. Two named rows hold long text, which is wrapped by word or by character depending on the
 * language and takes several row heights.
 */
#include "src/windows/mainwindow/NuvrelInfoWidget.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/ComponentFunctions.h"

namespace {

const QColor kNameColour(156, 156, 156);
const QColor kHighlight(255, 170, 0);

// Leaves the breaking of lines to the width alone. Nothing is put in place of a break, so "a", a
// line feed and "b" become "ab".
QString withoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

// Japanese and Chinese are written without spaces between words, so a split at spaces would find
// almost no place to break.
bool breaksBetweenCharacters() {
    const QString lang = CLanguage::getInstance()->getLang();
    return lang == QLatin1String("ja") || lang == QLatin1String("zh-hans") ||
           lang == QLatin1String("zh-hant");
}

}  // namespace

NuvrelInfoWidget::NuvrelInfoWidget(bool compareLayout, QWidget* parent)
    : UpdateInterfaceWidget(parent), compareLayout(compareLayout) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void NuvrelInfoWidget::updateUI(const double& scale) {
    mScale = scale;
}

void NuvrelInfoWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    // The cache has the size of the widget, so it no longer fits after a resize.
    dirty = true;
    update();
}

void NuvrelInfoWidget::paintEvent(QPaintEvent* /*event*/) {
    if (dirty) redrawCache();
    QPainter painter(this);
    painter.drawPixmap(0, 0, cache);
}

// Fills each line greedily and counts a trailing space in the width. With a width of 100, words 40
// wide and a space of 4, two words measure 88 and fit, while a third would make 132 and starts the
// next line.
QStringList NuvrelInfoWidget::wrapLines(const QFontMetrics& metrics, int width, const QString& value) const {
    if (metrics.horizontalAdvance(value) < width) return {value};
    QStringList lines;
    QString line;
    const QString space(QLatin1Char(' '));
    if (breaksBetweenCharacters()) {
        for (const QChar c : value) {
            if (metrics.horizontalAdvance(line + c + space) < width) {
                line += c;
            } else {
                lines << line;
                line = QString(c);
            }
        }
    } else {
        for (const QString& word : value.split(space)) {
            if (word == QLatin1String("\n")) continue;
            if (metrics.horizontalAdvance(line + word + space) < width) {
                line += word + space;
            } else {
                lines << line;
                line = word + space;
            }
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

void NuvrelInfoWidget::drawWrappedText(QPainter& painter, const QRect& r, const QString& value) const {
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    const QStringList lines = wrapLines(QFontMetrics(painter.font()), r.width(), value);
    // A text on a single line is centred vertically in the whole rectangle, while wrapped lines
    // are stacked from its top.
    if (lines.size() == 1) {
        painter.drawText(r, flags, lines.first());
        return;
    }
    const double lineStep = 16 * mScale;
    const int lineHeight = scaledLength(16, mScale);
    for (int i = 0; i < lines.size(); ++i) {
        // Lines whose top would be at or below the lower edge are dropped. At scale 1 a rectangle
        // 60 high takes the lines at 0, 16, 32 and 48, and the one at 64 ends the loop.
        if (!(lineStep * i < r.height())) break;
        painter.drawText(QRect(r.x(), r.y() + static_cast<int>(lineStep * i), r.width(), lineHeight), flags,
                         lines[i]);
    }
}

QFont NuvrelInfoWidget::listFont() const {
    QFont font(fontFamily(CLanguage::getInstance()->getLang()));
    // QFont rejects a pixel size of 0, which a very small scale could produce.
    font.setPixelSize(std::max(1, scaledLength(12, mScale)));
    return font;
}

void NuvrelInfoWidget::redrawCache() {
    dirty = false;
    // A painter cannot draw on a null pixmap, so an empty widget gets one of a single pixel.
    cache = QPixmap(size().isEmpty() ? QSize(1, 1) : size());
    cache.fill(Qt::transparent);
    QPainter painter(&cache);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(listFont());

    const double s = mScale;
    const int W = width();
    const int c = scaledLength(kRowHeight, s);
    // Splits the scroll offset into whole rows to skip and the part of the first row that is cut
    // off: with rows 20 high, an offset of 50 starts at row 2 with y -10. The check on c prevents
    // a division by zero.
    const int k = scrollOffset > 0 && c > 0 ? scrollOffset / c : 0;
    int y = scrollOffset > 0 && c > 0 ? -(scrollOffset % c) : 0;
    // Column positions: at scale 1 and a width of 400, names start at 20, values at 122, side
    // names at 202 and side values at 304.
    const int d = scaledLength(20, s);
    const int e = W / 4;
    const int v = static_cast<int>(d + e + 2 * s);
    const int m = static_cast<int>(W / 2 + 2 * s);
    const int n = static_cast<int>(e + m + 2 * s);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    mFirstRow = k;
    mFirstY = y;

    int drawn = 0;
    // Stops at the end of the rows or after kMaxRowsDrawn rows, whichever comes first.
    for (int i = k; i < rows.size() && drawn < kMaxRowsDrawn; ++i, ++drawn) {
        const bool highlighted = (i == 0 && firstHighlighted != 0) || (i == 1 && secondHighlighted);
        const QString& name = rows[i].first;
        const QString& value = rows[i].second;
        if (compareLayout) {
            painter.setPen(kNameColour);
            painter.drawText(QRect(d, y, e, c), flags, name);
            // Only the first two rows can have a counterpart on the right, and only if sideRows
            // holds one.
            const bool side = i < 2 && i < sideRows.size();
            if (side) painter.drawText(QRect(m, y, e, c), flags, sideRows[i].first);
            if (name == QLatin1String("UserComment")) {
                drawWrappedText(painter, QRect(v, y, W - v, 3 * c), withoutLineBreaks(value));
                // The step must equal the height of the rectangle just used, or the next row would
                // overlap the text or leave a gap.
                y += 3 * c;
            } else {
                painter.drawText(QRect(v, y, W - v, c), flags, value);
                if (side) {
                    // In this layout only the side value is highlighted; the pen is set back to
                    // the name colour at the start of the next row.
                    painter.setPen(highlighted ? kHighlight : kNameColour);
                    painter.drawText(QRect(n, y, e, c), flags, sideRows[i].second);
                }
                y += c;
            }
        } else {
            // In the plain layout the highlight covers the name and the value, since both are
            // drawn with this pen.
            painter.setPen(highlighted ? kHighlight : kNameColour);
            painter.drawText(QRect(d, y, W / 2 - d, c), flags, name);
            if (name == QLatin1String("Common")) {
                drawWrappedText(painter, QRect(v, y, W - v, 2 * c), withoutLineBreaks(value));
                y += 2 * c;
            } else {
                painter.drawText(QRect(v, y, W - v, c), flags, value);
                y += c;
            }
        }
    }
}
