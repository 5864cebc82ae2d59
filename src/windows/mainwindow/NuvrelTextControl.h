#pragma once
// The property panel of the current text block: the user types the block's text and sets its
// font, bold, italic, underline, colour or gradient, outline and outline thickness (all in the
// block's rich text), and its size and rotation (the block's position settings). Every edit of
// the plain text becomes an edit of the styled characters that keeps the styles of the untouched
// ones; every change is written at time 0 and followed by a preview refresh.

#include <map>

#include <QColor>
#include <QString>

#include "src/app/services/AppServices.h"
#include "src/model/effectmodel/Attribute/TitleData.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"

class CCheckBox;
class CLineEdit;
class CSplitLine;
class CSvgButton;
class CTextButton;
class CTextEdit;
class CTextLabel;
class CTextSlider;
class ColorButton;
class EffectSettingBase;
class FontCombox;
class TextBaseInfoEffect;

class NuvrelTextControl : public NuvrelBaseProWidget {
    Q_OBJECT
public:
    static constexpr const char* kCharsId = "baseinfo-char-data-cce60a7f2f14";
    static constexpr const char* kAngleId = "text-angle-option-d6d31b94391a";
    static constexpr const char* kPositionId = "text-position-option-f91785e7deab";

    NuvrelTextControl(const AppServices& services, const ProEffectData& data, QWidget* parent = nullptr);
    ~NuvrelTextControl() override;

    // The change an edit of the plain text stands for, in the editor's UTF-16 units.
    struct TextChange {
        int position = 0;
        int removed = 0;
        int added = 0;
    };
    // The change from `oldText` to `newText` by their common prefix and suffix, which together
    // never exceed the shorter text and never split a surrogate pair.
    static TextChange diffTexts(const QString& newText, const QString& oldText);
    // Whether a reported change turns `oldText` into `newText`.
    static bool changeExplains(const TextChange& change, const QString& newText, const QString& oldText);

    // The parts, for the property column's layout and for tests.
    CSvgButton* closeButton() const { return mCloseBtn; }
    CTextButton* addTextButton() const { return mAddTextBtn; }
    FontCombox* fontBox() const { return mFontBox; }
    CSvgButton* boldButton() const { return mBoldBtn; }
    CSvgButton* italicButton() const { return mItalicBtn; }
    CSvgButton* underlineButton() const { return mUnderlineBtn; }
    CTextEdit* editor() const { return mEditor; }
    CLineEdit* colorCodeField() const { return mColorCode; }
    ColorButton* colorButton() const { return mColorBtn; }
    CCheckBox* outlineBox() const { return mOutlineBox; }
    CTextSlider* thicknessSlider() const { return mThicknessSlider; }
    CTextSlider* sizeSlider() const { return mSizeSlider; }
    CTextSlider* rotationSlider() const { return mRotationSlider; }
    const TitleData& valueCache() const { return mCache; }
    QString lastPlainText() const { return mLastText; }
    TextChange lastChange() const { return {mChangePos, mRemoved, mAdded}; }

public slots:
    void onTextFontChanged(QString font);
    void onSpinboxChanged(double value);
    void onAngleChangedSlt(double value);
    void onTextStyleBtnClick();
    void onTextSliderChanged(double value);
    void onTextSizeSliderChanged(double value);
    void onOutLineCheck(bool check);
    void onGradBtnClick();
    void onGradTypeBtnClick();
    void onTextEditTextChanged();
    void onCursorPositionChanged();
    void onTextDocmentChanged(int from, int charsRemoved, int charsAdded);

protected:
    void updateProUI() override;
    void resizeProControls() override;
    void updateProData() override;

private:
    AppServices mServices;
    // The title data setting when it is an EffectSetting<TitleData>, else null.
    std::shared_ptr<EffectSettingBase> titleSetting() const;
    std::shared_ptr<TextBaseInfoEffect> positionEffect() const;
    // Reads the title data, lets `change` edit it, writes it back and asks for a refresh; false
    // (nothing written, no refresh) without the setting.
    template <typename Change>
    bool writeTitleData(Change change);
    void loadStyleControls(const brevanti::StyledText& chars);
    void updateStyleIcons();
    void refreshColorDisplay();
    void refreshPreview();

    CSvgButton* mCloseBtn;
    CTextButton* mAddTextBtn;
    FontCombox* mFontBox;
    CSvgButton* mBoldBtn;
    CSvgButton* mItalicBtn;
    CSvgButton* mUnderlineBtn;
    CTextEdit* mEditor;
    CSplitLine* mEditorLine;
    CTextLabel* mColorLabel;
    CTextLabel* mHashLabel;
    CLineEdit* mColorCode;
    ColorButton* mColorBtn;
    CSplitLine* mColorLine;
    CTextLabel* mOutlineLabel;
    CCheckBox* mOutlineBox;
    CTextSlider* mThicknessSlider;
    CSplitLine* mOutlineLine;
    CTextSlider* mSizeSlider;
    CSplitLine* mSizeLine;
    CTextSlider* mRotationSlider;
    TitleData mCache;
    QString mLastText;
    int mSelectionStart = 0;
    int mLastLayoutWidth = 0;
    int mChangePos = 0;
    int mRemoved = 0;
    int mAdded = 0;
};
