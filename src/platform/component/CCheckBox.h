/*
 * Declares a self-drawn check box that keeps its own state, colours and font settings. Setters
 * change the stored values from code, while the mouse and key handlers change the checked state
 * for the user. Painting is the one place where the look is worked out from these fields.
 */
#pragma once
// A painted check box with a text. Check types: 1 square box with a tick, 2 round box with a dot,
// 3 sliding switch. A user toggle emits checkChange; setChecked from code emits nothing.

#include <QColor>
#include <QVariant>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CCheckBox : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    CCheckBox(QWidget* parent, const QString& text, int checkType = 1);

    void updateUI(const double& scale) override;

    void setChecked(bool checked);
    bool isChecked() const { return mChecked; }
    void setText(const QString& text);
    QString getText() const { return mText; }
    // Passing false for update stores the value without a repaint, so several settings can be
    // changed and drawn once.
    void setCheckType(int type, bool update = true);
    int getCheckType() const { return mType; }
    void setTextColor(const QColor& normal, const QColor& disabled, bool update = true);
    QColor getTextColor() const { return mColor; }
    QColor getTextDisColor() const { return mDisColor; }
    void setTextFontBlod(bool bold, bool update = true);
    bool isTextFontBlod() const { return mBold; }
    void setFontSize(int size, bool update = true);
    int getFontSize() const { return mFontSize; }
    void setLangKey(const QString& language);
    QString getLangKey() const { return mLanguage; }
    // Carried for the caller; it has no effect on drawing or toggling.
    void setData(const QVariant& data) { mData = data; }
    QVariant getData() const { return mData; }

signals:
    void checkChange(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The single place that emits checkChange, shared by mouse and keyboard.
    void toggleByUser();

    QString mText;
    int mType;
    bool mChecked = false;
    QColor mColor{0xb2, 0xb2, 0xb2};
    QColor mDisColor{0x4d, 0x4d, 0x4d};
    bool mBold = false;
    int mFontSize = 12;
    // Chooses the label's font family at each paint.
    QString mLanguage = QStringLiteral("en");
    QVariant mData;
};
