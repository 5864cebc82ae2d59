#pragma once
// A line edit by kind: 0 free text, 2 file name, 3 folder path, 4 number within a range.
// checkEditTextVaild tells why a file name or path is refused; numbers are clamped to the range
// when editing ends.

#include <QColor>
#include <QLineEdit>

#include "src/platform/component/UpdateInterface.h"

enum EditVaild { EditOk = 0, EditEmpty = 1, EditBadChar = 2, EditTooLong = 3 };

class CLineEdit : public QLineEdit, public UpdateInterface {
    Q_OBJECT
public:
    CLineEdit(QWidget* parent = nullptr, int editType = 0);

    void updateUI(const double& scale) override;

    int getEditType() const { return mType; }
    void setEditType(int type) { mType = type; }
    void setEditRange(double minimum, double maximum);
    double getEditMin() const { return mMin; }
    double getEditMax() const { return mMax; }
    void setEditDecimal(int decimals) { mDecimals = decimals; }
    // Longest accepted name or path, in characters.
    void setEditMaxLen(int length) { mMaxLen = length; }
    // Sets the text; a number edit shows it clamped to its range.
    void setEditText(const QString& text);
    double getEditValue() const { return text().toDouble(); }
    // For file names and paths: 1 empty, 2 a forbidden character, 3 too long, 0 valid.
    EditVaild checkEditTextVaild() const;
    static EditVaild checkText(const QString& text, int editType, int maxLen);
    void showError(bool error);
    bool isShowingError() const { return mError; }
    void setEditFontSize(int size);
    void setTextColor(const QColor& color);
    void setBgColor(const QColor& color);
    void setBgEnColor(const QColor& color);
    QString getLineStyleNormal() const;

signals:
    void sigEditFinish(const QString& text);
    void sigEditTextChange(const QString& text);

protected:
    QWidget* interfaceWidget() override { return this; }

private:
    void finishEdit();
    QString clampedText(const QString& text) const;
    void restyle();

    int mType;
    double mMin = 0;
    double mMax = 100;
    int mDecimals = 0;
    int mMaxLen = 255;
    int mFontSize = 12;
    bool mError = false;
    QColor mTextColor{0xcc, 0xcc, 0xcc};
    QColor mBgColor{0x1f, 0x1f, 0x1f};
    QColor mBgEnColor{0x26, 0x26, 0x26};
};
