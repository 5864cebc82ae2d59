#pragma once
// A button drawn from a set of SVG pictures chosen by a name prefix: ":/res/svg/<prefix>_nor.svg",
// "_on", "_down" and "_dis" for the four states; a missing state picture falls back to "_nor".

#include <array>

#include <QString>

#include "src/platform/component/CBaseButton.h"

class CSvgButton : public CBaseButton {
    Q_OBJECT
public:
    explicit CSvgButton(QWidget* parent = nullptr);

    // Picks the picture set; with sizeFromImage the design size becomes the picture's size.
    void setImagePrefixName(const QString& prefix, bool sizeFromImage = false);
    QString getImagePrefixName() const { return mPrefix; }
    static QString statePath(const QString& prefix, int state);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString mPrefix;
    std::array<QString, 4> mPaths;
};
