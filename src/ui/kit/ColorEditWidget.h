#pragma once
// The numeric red/green/blue editor of the colour picker: three fields "R:", "G:", "B:". A double
// click opens an inline number edit over a field; typing reports previews, a commit reports the
// colour once more (only when a number changed).

#include <QColor>
#include <QRect>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CLineEdit;

class ColorEditWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    ColorEditWidget(QWidget* parent, int mode);
    ~ColorEditWidget() override;

    void setRgb(int red, int green, int blue);
    void updateUI(const double& scale) override;

    CLineEdit* edit() const { return mEdit; }
    QRect fieldRect(int field) const;
    QColor shownColor() const { return QColor(mRed, mGreen, mBlue); }
    int editingField() const { return mEditingField; }

signals:
    void sendColorValueChanged(QColor color, bool finish);

private slots:
    void onEditTextChangeSlt(const QString& text);
    void onEditFinish();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyStyle();
    void computeRects();

    int mMode;
    int mEditingField = 0;
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    int mPendingRed = 0;
    int mPendingGreen = 0;
    int mPendingBlue = 0;
    CLineEdit* mEdit;
    QRect mRects[3];
    QColor mTextColor{178, 178, 178};
    QColor mLineColor{115, 115, 115};
};
