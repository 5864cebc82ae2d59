#pragma once
// A button drawn from PNG pictures ":/res/png/<prefix>_nor.png", "_on", "_down", "_dis";
// a missing state picture falls back to "_nor".

#include <array>

#include <QPixmap>

#include "src/platform/component/CBaseButton.h"

class CPngButton : public CBaseButton {
    Q_OBJECT
public:
    explicit CPngButton(QWidget* parent = nullptr);

    void setPngPrefixName(const QString& prefix);
    QString getPngPrefixName() const { return mPrefix; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString mPrefix;
    std::array<QPixmap, 4> mPixmaps;
};
