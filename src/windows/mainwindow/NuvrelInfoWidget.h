#pragma once
// A two-column list of names and values (image properties, EXIF fields) drawn into a cached
// picture: the compare layout gives the first two rows a second name and value at the side, the
// list layout one value per row. Long comments wrap between words, or between characters for
// Japanese and Chinese interfaces. Its owner sets the rows, flags and scroll offset directly.

#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>

#include "src/platform/component/UpdateInterfaceWidget.h"

class QPainter;

class NuvrelInfoWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kMaxRowsDrawn = 7;

    NuvrelInfoWidget(bool compareLayout, QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    // Draws text into r, wrapped in lines of int(16 * scale) while they fit r's height.
    void drawWrappedText(QPainter& painter, const QRect& r, const QString& text) const;
    // The lines the text wraps into for a width (one line when it fits).
    QStringList wrapLines(const QFontMetrics& metrics, int width, const QString& text) const;
    // The font rows are drawn in.
    QFont listFont() const;
    // The first row and its y of the last redraw of the cache.
    int firstDrawnRow() const { return mFirstRow; }
    int firstDrawnY() const { return mFirstY; }

    QList<QPair<QString, QString>> rows;
    QList<QPair<QString, QString>> sideRows;
    QPixmap cache;
    bool dirty = true;
    QString text;
    bool compareLayout;
    bool secondHighlighted = false;
    char firstHighlighted = 0;
    int scrollOffset = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redrawCache();

    int mFirstRow = 0;
    int mFirstY = 0;
};
