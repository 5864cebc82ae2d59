#pragma once
// The plain slider of the panels: a base slider that can show a caption while pressed and can
// start in the pressed look.

#include "src/platform/component/CBaseSlider.h"

class CSlider : public CBaseSlider {
    Q_OBJECT
public:
    explicit CSlider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

    void setStartDownState(bool down);
    bool isStartDownState() const { return mStartDown; }
    // A caption drawn over the handle while it is pressed.
    void setDownProText(const QString& text, const QString& language = QStringLiteral("en"));
    QString getDownProText() const { return mDownText; }

protected:
    void printSlider(QPainter& painter) override;

private:
    bool mStartDown = false;
    QString mDownText;
    QString mLanguage = QStringLiteral("en");
};
