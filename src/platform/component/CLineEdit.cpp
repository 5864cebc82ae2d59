/*
 * Keeps a line edit's text, validity and look in step with its kind. Number edits pass through
 * clampedText when set, when the range changes and when editing ends, while typing in between
 * stays free. Name and path checks only report a result and leave the text alone. Each change to
 * colour, font, scale or error state rebuilds the whole style sheet through restyle.
 */
#include "src/platform/component/CLineEdit.h"

#include <algorithm>

#include "src/platform/component/ComponentFunctions.h"

namespace {
// Characters no file name may hold; a path may hold the separators and the drive colon.
const QString kNameForbidden = QStringLiteral("\\/:*?\"<>|");
const QString kPathForbidden = QStringLiteral("*?\"<>|");
}  // namespace

CLineEdit::CLineEdit(QWidget* parent, int editType) : QLineEdit(parent), mType(editType) {
    connect(this, &QLineEdit::editingFinished, this, &CLineEdit::finishEdit);
    connect(this, &QLineEdit::textChanged, this, &CLineEdit::sigEditTextChange);
    restyle();
}

// The base class is handed the scale first, since the style sheet is built from mScale.
void CLineEdit::updateUI(const double& scale) {
    UpdateInterface::updateUI(scale);
    restyle();
}

// Swapped bounds are put in order, so 10 and 2 give 2 to 10; std::clamp needs the lower bound
// first. An empty edit stays empty.
void CLineEdit::setEditRange(double minimum, double maximum) {
    mMin = std::min(minimum, maximum);
    mMax = std::max(minimum, maximum);
    if (mType == 4 && !text().isEmpty()) setText(clampedText(text()));
}

void CLineEdit::setEditText(const QString& text) {
    setText(mType == 4 ? clampedText(text) : text);
}

// The first failure wins: empty, then bad character, then length. Only kinds 2 and 3 are checked
// for characters, so "C:\data" passes as a path but is EditBadChar as a name.
EditVaild CLineEdit::checkText(const QString& text, int editType, int maxLen) {
    if (text.isEmpty()) return EditEmpty;
    const QString& forbidden = editType == 3 ? kPathForbidden : kNameForbidden;
    if (editType == 2 || editType == 3) {
        for (const QChar c : text) {
            // Codes below 0x20 are control characters such as tab and newline.
            if (forbidden.contains(c) || c.unicode() < 0x20) return EditBadChar;
        }
    }
    if (text.size() > maxLen) return EditTooLong;
    return EditOk;
}

EditVaild CLineEdit::checkEditTextVaild() const {
    return checkText(text(), mType, mMaxLen);
}

// With the default range 0 to 100 and no decimals, "250" becomes "100" and "abc" becomes "0".
QString CLineEdit::clampedText(const QString& text) const {
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    // A number edit never keeps something that is not a number: it falls back to the minimum.
    if (!ok) value = mMin;
    value = std::clamp(value, mMin, mMax);
    return QString::number(value, 'f', mDecimals);
}

void CLineEdit::finishEdit() {
    if (mType == 4) {
        const QString clamped = clampedText(text());
        // Text that is already in form is not set again, which would move the cursor. The signal
        // below then carries the clamped text.
        if (clamped != text()) setText(clamped);
    }
    emit sigEditFinish(text());
}

void CLineEdit::showError(bool error) {
    mError = error;
    restyle();
}

void CLineEdit::setEditFontSize(int size) {
    mFontSize = size;
    restyle();
}

void CLineEdit::setTextColor(const QColor& color) {
    mTextColor = color;
    restyle();
}

void CLineEdit::setBgColor(const QColor& color) {
    mBgColor = color;
    restyle();
}

void CLineEdit::setBgEnColor(const QColor& color) {
    mBgEnColor = color;
    restyle();
}

// The first arg call fills %1 to %3 together, and each later one fills the lowest number left.
// Without an error the border takes the background colour, so showing one does not shift the
// contents.
QString CLineEdit::getLineStyleNormal() const {
    return QStringLiteral(
               "CLineEdit {background:%1; color:%2; border:1px solid %3; border-radius:%4px; "
               "font-size:%5px;} CLineEdit:focus {background:%6;}")
        .arg(colorTorgbString(mBgColor, true), colorTorgbString(mTextColor, true),
             mError ? QStringLiteral("rgb(230,60,60)") : colorTorgbString(mBgColor, true))
        .arg(scaledLength(4, mScale))
        .arg(std::max(1, scaledLength(mFontSize, mScale)))
        .arg(colorTorgbString(mBgEnColor, true));
}

void CLineEdit::restyle() {
    setStyleSheet(getLineStyleNormal());
}
