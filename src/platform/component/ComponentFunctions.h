#pragma once
// Free helpers of the widget library: colours as style-sheet text, the interface font family,
// text widths, SVG rendering at a scale and fitting a picture into a box.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class CBaseButton;

// "rgb(r,g,b)", or "rgba(r,g,b,a)" with a from 0 to 255 when withAlpha is set.
QString colorTorgbString(const QColor& color, bool withAlpha);

// A Noto Sans CJK family for Japanese, Korean and Chinese, DejaVu Sans for every other language.
QString fontFamily(const QString& language);

// Horizontal advance of the text in the font, in pixels.
int getTextWidth(const QFont& font, const QString& text);

// The widest of the texts in the font (0 for none).
int getTextGroupWidth(const QFont& font, const QStringList& texts);

// Renders the SVG at its default size times scale (rounded); a null pixmap when it cannot be read.
QPixmap svg2Pixmap(const QString& path, double scale);

// Fits the image into the box keeping its aspect ratio (up or down). False, with both outputs 0,
// when the box or the image is empty.
bool getScaledSize(const QSize& box, const QSize& image, int& outWidth, int& outHeight);

// The program's thin vertical scroll bar: the handle `width` wide (rounded ends), at least
// minHandleHeight high, grey, lighter under the pointer, on `background`.
QString scrollBarStyleSheet(int width, int minHandleHeight, const QString& background);

// The program's blue call-to-action colours (normal, hover, pressed, disabled); nothing for null.
void setDefaultButtonColors(CBaseButton* button);

// A design length times the scale, truncated to whole pixels (the rule every widget follows).
inline int scaledLength(double length, double scale) {
    return static_cast<int>(length * scale);
}
