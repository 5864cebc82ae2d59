/*
 * Edits the text, font, style, colour, outline, size and rotation of one title effect.
 * updateProData loads the controls from the settings; most handlers go back through
 * writeTitleData, which copies the title data, changes it, stores it and refreshes the preview.
 * Typed text takes a longer path: the document's report is recorded as position, removed and
 * added, then onTextEditTextChanged applies just that change, so untouched characters keep their
 * styles. mLastText must match the stored characters for this to work, and mCache holds the title
 * data last read or edited for the controls to show.
 */
#include "src/windows/mainwindow/NuvrelTextControl.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextEdit.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ColorButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"
#include "src/ui/kit/CTextSlider.h"
#include "src/ui/kit/FontCombox.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

namespace {

// Title data, angle and scale are read at this one time, and title data and angle are also stored
// at it.
const TimeKey kTimeZero(0.0);

bool isHighSurrogate(QChar c) {
    return c.isHighSurrogate();
}

// Code points of part of the editor's text: the styled characters are one per code point.
std::u32string codePoints(const QString& text) {
    // A surrogate pair becomes one entry, so an emoji that takes two QChars counts once, as it
    // does among the styled characters.
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

int codePointCount(const QString& text) {
    return static_cast<int>(text.toUcs4().size());
}

QColor argbToColor(uint32_t argb) {
    // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it and
    // give an opaque colour.
    return QColor::fromRgba(argb);
}

uint32_t colorToArgb(const QColor& color) {
    // Packs as 0xAARRGGBB, the reverse of argbToColor: alpha 255, red 1, green 2, blue 3 gives
    // 0xFF010203.
    return (static_cast<uint32_t>(color.alpha()) << 24) | (static_cast<uint32_t>(color.red()) << 16) |
           (static_cast<uint32_t>(color.green()) << 8) | static_cast<uint32_t>(color.blue());
}

// The stops as the colour button and dialog take them: the first of equal positions wins.
std::map<float, QColor> stopsToMap(const Gradient& gradient) {
    std::map<float, QColor> stops;
    for (const GradientStop& stop : gradient) stops.emplace(stop.position, argbToColor(stop.color));
    return stops;
}

QMap<float, QColor> toQMap(const std::map<float, QColor>& stops) {
    // The colour dialog works with std::map and the colour button with QMap, so the stops are
    // copied across; the positions are already unique here.
    QMap<float, QColor> map;
    for (const auto& [position, colour] : stops) map.insert(position, colour);
    return map;
}

void styleSlider(CTextSlider* slider, double minimum, double maximum) {
    slider->setTextPixSize(11);
    slider->setSpinTextColor(QColor(229, 229, 229));
    slider->setSpinBgColor(QColor(51, 52, 53));
    slider->setSpinBgEnColor(QColor(38, 38, 38));
    slider->setSpinBorderColors(QColor(71, 71, 71), QColor(51, 52, 53));
    // Just a starting size: resizeProControls gives the sliders their real width from the panel.
    slider->initSize(200, 24, true);
    slider->setRange(minimum, maximum);
    slider->setPageStep(1);
    slider->setDecimals(0);
}

}  // namespace

NuvrelTextControl::NuvrelTextControl(const AppServices& services, const ProEffectData& data, QWidget* parent)
    : NuvrelBaseProWidget(services.settings.fonts, data, parent), mServices(services) {
    const QString language = CLanguage::getInstance()->getLang();

    mCloseBtn = new CSvgButton(this);
    mCloseBtn->setImagePrefixName(QStringLiteral("prowidget/pro_close"), true);
    mCloseBtn->setBtnBgTrans(true, false);
    UIStyle::getInstance()->createTextButton(this, &mAddTextBtn, tr("Add Text"), QString(), QString());
    setDefaultButtonColors(mAddTextBtn);
    // 88 is the least width; a longer translation of the text widens the button instead of being
    // cut off.
    mAddTextBtn->initSize(std::max(88, checkBoxWidth(mAddTextBtn->getText())), 20);

    // Controls from here on are children of the background and are placed in its coordinates,
    // while the close and add buttons above belong to the panel itself.
    mFontBox = new FontCombox(background);
    mFontBox->initSize(192, 24);
    mFontBox->setComFontSize(11);
    mFontBox->setBgColor(QColor(38, 38, 38));
    {
        // Filling an empty combo box selects its first entry and changes the current text; this is
        // not a choice of font by the user.
        const QSignalBlocker blocker(mFontBox);
        mFontBox->addItems(mServices.settings.fonts.getFontFamilies());
    }

    auto makeStyleButton = [this](const QString& prefix) {
        auto* button = new CSvgButton(background);
        button->setImagePrefixName(prefix, true);
        button->setBtnBgTrans(true, false);
        button->setCheckable(true);
        return button;
    };
    mBoldBtn = makeStyleButton(QStringLiteral("prowidget/B"));
    mItalicBtn = makeStyleButton(QStringLiteral("prowidget/I"));
    mUnderlineBtn = makeStyleButton(QStringLiteral("prowidget/U"));

    mEditor = new CTextEdit(background);
    mEditor->setEditFontSize(11);
    mEditor->setColors(QColor(166, 166, 166), QColor(43, 43, 43));
    // Pasted text loses its formatting, because the styles are kept in the title data and not in
    // the editor's document.
    mEditor->setAcceptRichText(false);

    auto makeLine = [this] {
        CSplitLine* line = nullptr;
        UIStyle::getInstance()->createSplitLine(background, &line, 0, true, QString());
        line->setSplitColor(QColor(43, 43, 43));
        return line;
    };
    mEditorLine = makeLine();

    mColorLabel = createProLabel(labelWidth, tr("Color"));
    mHashLabel = new CTextLabel(background, QStringLiteral("#"), QString(), language);
    mHashLabel->setTextPixSize(11, false);
    mHashLabel->initSize(12, 24);
    mColorCode = new CLineEdit(background);
    mColorCode->initSize(72, 24);
    // The field just displays the code; the colour is changed through the button beside it.
    mColorCode->setReadOnly(true);
    mColorCode->setBgColor(QColor(38, 38, 38));
    mColorCode->setTextColor(QColor(229, 229, 229));
    mColorCode->setEditFontSize(11);
    mColorCode->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[[0-9]|[a-f] | [A-F]]")), mColorCode));
    mColorBtn = new ColorButton(background);
    mColorBtn->setTitleFlatColor(QColor(255, 255, 255));
    mColorBtn->initSize(72, 24);
    mColorBtn->setBtnBorder(0);
    mColorBtn->setBtnBgColor(QColor(51, 52, 53), QColor(51, 52, 53), QColor(51, 52, 53), QColor(51, 52, 53),
                             false);
    mColorLine = makeLine();

    mOutlineLabel = createProLabel(labelWidth, tr("Outline"));
    mOutlineBox = new CCheckBox(background, tr("Outline Enabled"));
    mOutlineBox->setLangKey(language);
    mOutlineBox->setFontSize(11);
    mOutlineBox->initSize(checkBoxWidth(mOutlineBox->getText()), 24);

    mThicknessSlider = new CTextSlider(QString(), 0, true, background);
    styleSlider(mThicknessSlider, 2, 100);
    mThicknessSlider->setValue(10, true);
    mOutlineLine = makeLine();

    mSizeSlider = new CTextSlider(tr("Size"), labelWidth, true, background);
    styleSlider(mSizeSlider, 20, 2000);
    mSizeSlider->setValue(200, true);
    mSizeLine = makeLine();

    mRotationSlider = new CTextSlider(tr("Rotation"), labelWidth, false, background);
    styleSlider(mRotationSlider, 0, 359);
    mRotationSlider->setSpinUnitText(QStringLiteral("°"));

    setProHeight(296);

    // Connected after the start values above are set, so those defaults are not written into the
    // title.
    connect(mFontBox, &QComboBox::currentTextChanged, this, &NuvrelTextControl::onTextFontChanged);
    connect(mOutlineBox, &CCheckBox::checkChange, this, &NuvrelTextControl::onOutLineCheck);
    connect(mColorBtn, &CBaseButton::clicked, this, &NuvrelTextControl::onGradBtnClick);
    connect(mThicknessSlider, &CTextSlider::textSliderChange, this, &NuvrelTextControl::onTextSliderChanged);
    connect(mRotationSlider, &CTextSlider::textSliderChange, this, &NuvrelTextControl::onAngleChangedSlt);
    connect(mSizeSlider, &CTextSlider::textSliderChange, this, &NuvrelTextControl::onTextSizeSliderChanged);
    connect(mEditor, &QTextEdit::textChanged, this, &NuvrelTextControl::onTextEditTextChanged);
    connect(mEditor, &QTextEdit::cursorPositionChanged, this, &NuvrelTextControl::onCursorPositionChanged);
    // contentsChange brings the position and counts of an edit, which textChanged lacks. The first
    // handler records them and the second one applies them.
    connect(mEditor->document(), &QTextDocument::contentsChange, this,
            &NuvrelTextControl::onTextDocmentChanged);
    for (CSvgButton* button : {mBoldBtn, mItalicBtn, mUnderlineBtn})
        connect(button, &CBaseButton::clicked, this, &NuvrelTextControl::onTextStyleBtnClick);
    connect(mAddTextBtn, &CBaseButton::clicked, this, [this] { mServices.player.refreshPlayer(); });
    // this->data is the member. Plain data would name the constructor's parameter, a reference
    // that must not be used once the constructor has returned.
    connect(mCloseBtn, &CBaseButton::clicked, this,
            [this] { mServices.player.refreshPlayerTextBlocks(this->data.block); });
    // Comes last, since it fills controls that all have to exist by now.
    updateProData();
}

NuvrelTextControl::~NuvrelTextControl() = default;

// ---- settings ----

std::shared_ptr<EffectSettingBase> NuvrelTextControl::titleSetting() const {
    // The setting is handed out only when it really holds TitleData; a missing setting and one of
    // another type both give null.
    auto setting = NuvrelProInfo::getInstance()->getSetting(data, QString::fromLatin1(kCharsId));
    return std::dynamic_pointer_cast<EffectSetting<TitleData>>(setting) ? setting : nullptr;
}

std::shared_ptr<TextBaseInfoEffect> NuvrelTextControl::positionEffect() const {
    return std::dynamic_pointer_cast<TextBaseInfoEffect>(
        NuvrelProInfo::getInstance()->findSetting(data, QString::fromLatin1(kPositionId)));
}

// Runs one change on a copy of the title data and stores the result, so the setting never sees a
// half-made edit. Without a title setting it returns false, and neither the change nor the preview
// refresh happens. mCache is not touched here; updateProData and onCursorPositionChanged read it
// again.
template <typename Change>
bool NuvrelTextControl::writeTitleData(Change change) {
    auto setting = std::dynamic_pointer_cast<EffectSetting<TitleData>>(titleSetting());
    if (!setting) return false;
    TitleData value = setting->GetValue(kTimeZero);
    change(value);
    setting->SetValue(kTimeZero, std::move(value));
    refreshPreview();
    return true;
}

void NuvrelTextControl::refreshPreview() {
    // There may be no player widget behind the service, in which case there is nothing to redraw.
    if (NuvrelPlayerWidget* player = NuvrelPlayerWidget::of(mServices.player)) player->playerTryRefresh(true);
}

// ---- loading ----

void NuvrelTextControl::updateProData() {
    auto base = NuvrelProInfo::getInstance()->getSetting(data, QString::fromLatin1(kCharsId));
    if (base) {
        if (auto setting = std::dynamic_pointer_cast<EffectSetting<TitleData>>(base)) {
            mCache = setting->GetValue(kTimeZero);
            mLastText = QString::fromStdString(brevanti::StyledTextToUtf8(mCache.chars));
            // Equal text is left alone, because setPlainText would reset the cursor and clear the
            // undo history.
            if (mEditor->toPlainText() != mLastText) {
                // Two blockers are needed: textChanged and cursorPositionChanged come from the
                // editor, contentsChange from its document. Text loaded from the setting must not
                // come back as an edit.
                const QSignalBlocker editorBlocker(mEditor);
                const QSignalBlocker documentBlocker(mEditor->document());
                mEditor->setPlainText(mLastText);
                QTextCursor cursor = mEditor->textCursor();
                // setPlainText moved the cursor to the start, so it is put back at the last
                // change. The new text may be shorter: position 12 in a text of 5 becomes 5.
                cursor.setPosition(std::clamp(mChangePos, 0, static_cast<int>(mLastText.size())));
                mEditor->setTextCursor(cursor);
            }
            loadStyleControls(mCache.chars);
        }
        refreshColorDisplay();
    }
    if (auto effect = positionEffect()) {
        const int angle = static_cast<int>(effect->GetAngle(kTimeZero).value);
        // Brings the angle into the slider's range of 0 to 359. The remainder keeps its sign in
        // C++, so -30 stays -30 and becomes 330 by adding 360, while 725 becomes 5.
        int rotation = angle % 360;
        if (rotation < 0) rotation += 360;
        mRotationSlider->syncValue(rotation);
        // A scale of 1.0 stands at 200 on the slider and 0.5 at 100; onTextSizeSliderChanged
        // divides by the same 200.
        mSizeSlider->syncValue(effect->GetScale(kTimeZero).value * 200.0);
    }
}

void NuvrelTextControl::loadStyleControls(const brevanti::StyledText& chars) {
    // The first character stands for the whole text. With no characters the controls keep their
    // last values, and font, outline and thickness are disabled below.
    if (!chars.empty()) {
        const brevanti::StyledChar& first = chars.front();
        if (first.font) {
            // Showing the stored font must not run onTextFontChanged, which would write it back to
            // every load.
            const QSignalBlocker blocker(mFontBox);
            const int index = mFontBox->findText(QString::fromStdString(first.font->displayName));
            // findText gives -1 for a font that is not in the list; the box then keeps its present
            // entry.
            if (index >= 0) mFontBox->setCurrentIndex(index);
        }
        mBoldBtn->setChecked(first.bold, false);
        mItalicBtn->setChecked(first.italic, false);
        mUnderlineBtn->setChecked(first.underline, false);
        mColorBtn->setTitleFlatColor(argbToColor(first.color));
        mOutlineBox->setChecked(first.outline);
        mThicknessSlider->syncValue(first.lineSize);
    }
    updateStyleIcons();
    mFontBox->setEnabled(!chars.empty());
    mOutlineBox->setEnabled(!chars.empty());
    // Reads the state set on the line above, so the order matters: thickness is open only when
    // there is text and its outline is on.
    mThicknessSlider->setEnabled(mOutlineBox->isEnabled() && mOutlineBox->isChecked());
}

void NuvrelTextControl::updateStyleIcons() {
    // The icons are derived from the checked state alone, so this has to be called after the state
    // has been changed.
    mBoldBtn->setImagePrefixName(mBoldBtn->isChecked() ? QStringLiteral("prowidget/B_checkon")
                                                       : QStringLiteral("prowidget/B"));
    mItalicBtn->setImagePrefixName(mItalicBtn->isChecked() ? QStringLiteral("prowidget/I_checkon")
                                                           : QStringLiteral("prowidget/I"));
    mUnderlineBtn->setImagePrefixName(mUnderlineBtn->isChecked() ? QStringLiteral("prowidget/U_checkon")
                                                                 : QStringLiteral("prowidget/U"));
}

void NuvrelTextControl::refreshColorDisplay() {
    if (mCache.ctype == 1) {
        // The button gets the angle turned the other way round: a stored 90 is passed as 270.
        mColorBtn->setTitleGradColor(toQMap(stopsToMap(mCache.gradient)),
                                     static_cast<int>(360 - mCache.angle));
    } else if (mCache.ctype == 0) {
        const QColor colour = argbToColor(brevanti::StyledTextColorAt(mCache.chars, 0));
        mColorBtn->setTitleFlatColor(colour);
        // HexArgb gives text such as "#ff1a2b3c"; dropping the first three characters leaves
        // "1a2b3c", since the "#" has its own label and alpha is not shown.
        mColorCode->setText(colour.name(QColor::HexArgb).mid(3));
    }
}

// ---- style handlers ----

void NuvrelTextControl::onTextFontChanged(QString font) {
    // The font is looked up once, before the change, and the lambda carries just the pointer.
    brevanti::ICharFont* face = mServices.settings.fonts.findFont(font.toStdString());
    writeTitleData([face](TitleData& value) { brevanti::StyledTextSetFont(value.chars, face); });
}

void NuvrelTextControl::onSpinboxChanged(double /*value*/) {
    if (positionEffect()) refreshPreview();
}

void NuvrelTextControl::onAngleChangedSlt(double value) {
    // The angle has a setting of its own, apart from the title data, so it does not go through
    // writeTitleData. The slider's value is stored as it is.
    auto setting = std::dynamic_pointer_cast<EffectSetting<ValueKey>>(
        NuvrelProInfo::getInstance()->getSetting(data, QString::fromLatin1(kAngleId)));
    if (!setting) return;
    setting->SetValue(kTimeZero, ValueKey(value, 1e-9));
    refreshPreview();
}

void NuvrelTextControl::onTextStyleBtnClick() {
    // One slot serves three buttons, and sender() tells which was clicked. Called in another way,
    // the cast gives null, no branch matches and just the icons are renewed.
    auto* button = qobject_cast<CSvgButton*>(sender());
    if (button == mBoldBtn) {
        const bool on = button->isChecked();
        writeTitleData([on](TitleData& value) { brevanti::StyledTextSetBold(value.chars, on); });
    } else if (button == mItalicBtn) {
        const bool on = button->isChecked();
        writeTitleData([on](TitleData& value) { brevanti::StyledTextSetItalic(value.chars, on); });
    } else if (button == mUnderlineBtn) {
        const bool on = button->isChecked();
        writeTitleData([on](TitleData& value) { brevanti::StyledTextSetUnderline(value.chars, on); });
    }
    updateStyleIcons();
}

void NuvrelTextControl::onTextSliderChanged(double value) {
    if (sender() == mThicknessSlider) {
        // The line size is a whole number, so the slider's double is cut to one: 10.9 would give
        // 10.
        const auto thickness = static_cast<int32_t>(value);
        writeTitleData(
            [thickness](TitleData& data) { brevanti::StyledTextSetLineSize(data.chars, thickness); });
        return;
    }
    if (titleSetting()) refreshPreview();
}

void NuvrelTextControl::onTextSizeSliderChanged(double value) {
    auto effect = positionEffect();
    if (!effect) return;
    // Both scale values get the same number, which keeps the proportions. The slider's 20 to 2000
    // becomes 0.1 to 10, and 300 gives 1.5.
    effect->SetScale(ValueKey(value / 200.0, 1e-9), ValueKey(value / 200.0, 1e-9));
    refreshPreview();
}

void NuvrelTextControl::onOutLineCheck(bool check) {
    // The slider follows the box only when the outline was really stored; without a title setting
    // it stays as it was.
    if (writeTitleData([check](TitleData& value) { brevanti::StyledTextSetOutline(value.chars, check); }))
        mThicknessSlider->setEnabled(check);
}

// ---- colour ----

void NuvrelTextControl::onGradBtnClick() {
    std::map<float, QColor> start;
    // Any type other than 0 opens the dialog in gradient mode with the stored stops. A flat colour
    // is handed over as a single stop at position 0.
    const bool gradient = mCache.ctype != 0;
    if (gradient)
        start = stopsToMap(mCache.gradient);
    else
        start.emplace(0.0f, mColorBtn->getTitleFlatColor());
    bool accepted = false;
    int angle = 0;
    const std::map<float, QColor> chosen = mServices.dialogs.showColorDialog(
        start, gradient, static_cast<int>(mCache.angle), &accepted, &angle, this, 1);
    // A cancelled dialog leaves title, preview and controls untouched.
    if (!accepted) return;
    // An accepted dialog without any stop gives nothing to write.
    if (!chosen.empty()) {
        auto setting = std::dynamic_pointer_cast<EffectSetting<TitleData>>(titleSetting());
        if (setting) {
            // Read again after the dialog has closed, instead of taking mCache, so the change is
            // made on the title's current data.
            TitleData value = setting->GetValue(kTimeZero);
            // One stop means a flat colour: it goes to the characters, its position is dropped,
            // and the gradient already stored is left in place.
            if (chosen.size() < 2) {
                value.ctype = 0;
                brevanti::StyledTextSetColor(value.chars, colorToArgb(chosen.begin()->second));
            } else {
                // Only a flat title is switched to type 1; one that already has another gradient
                // type keeps it. Red at 0 and blue at 1 chosen for a flat title give type 1 and
                // two stops, in rising order because the map is sorted.
                if (value.ctype == 0) value.ctype = 1;
                value.gradient.clear();
                for (const auto& [position, colour] : chosen)
                    value.gradient.push_back({colorToArgb(colour), position});
                value.angle = static_cast<float>(angle);
            }
            setting->SetValue(kTimeZero, std::move(value));
        }
    }
    refreshPreview();
    // Runs after the write, as it reads mCache back from the setting and shows the new colour on
    // the button.
    updateProData();
}

void NuvrelTextControl::onGradTypeBtnClick() {
    if (auto* button = qobject_cast<CTextButton*>(sender())) {
        // The button carries its type number as data; toInt gives 0, the flat type, when the data
        // cannot be converted.
        const int type = button->getBtnData().toInt();
        if (auto setting = std::dynamic_pointer_cast<EffectSetting<TitleData>>(titleSetting())) {
            TitleData value = setting->GetValue(kTimeZero);
            // The type alone changes: stops, angle and character colours stay, so switching back
            // finds them again.
            value.ctype = type;
            setting->SetValue(kTimeZero, std::move(value));
        }
    }
    refreshPreview();
    updateProData();
}

// ---- editing ----

NuvrelTextControl::TextChange NuvrelTextControl::diffTexts(const QString& newText, const QString& oldText) {
    // Finds the single changed stretch by cutting off the common start and the common end. From
    // "abcd" to "abXd" the prefix is 2 and the suffix 1, which gives position 2, one removed, one
    // added. Repeated letters are ambiguous: "aa" to "aaa" is reported as an insert at 2 wherever
    // the letter was typed, which is why the document's own report is preferred when it fits.
    const int shorter = static_cast<int>(std::min(newText.size(), oldText.size()));
    int prefix = 0;
    while (prefix < shorter && newText[prefix] == oldText[prefix]) ++prefix;
    // Never end inside a surrogate pair: two characters may share their high half.
    if (prefix > 0 && isHighSurrogate(newText[prefix - 1])) --prefix;
    // The suffix may use only what the prefix left of the shorter text; otherwise both could claim
    // the same characters and the counts would turn negative.
    int suffix = 0;
    const int nSize = static_cast<int>(newText.size());
    const int oSize = static_cast<int>(oldText.size());
    while (suffix < shorter - prefix && newText[nSize - 1 - suffix] == oldText[oSize - 1 - suffix]) ++suffix;
    // The same care at the other end: U+1F600 and U+1FA00 share their low half, so that half is
    // given back and the whole pair counts as changed, {0, 2, 2} when it is the entire text.
    if (suffix > 0 && newText[nSize - suffix].isLowSurrogate()) --suffix;
    return {prefix, oSize - prefix - suffix, nSize - prefix - suffix};
}

bool NuvrelTextControl::changeExplains(const TextChange& change, const QString& newText,
                                       const QString& oldText) {
    const int p = change.position;
    const int r = change.removed;
    const int a = change.added;
    // The ranges are checked before any text is compared, as a report may reach past the end of
    // the plain text.
    if (p < 0 || r < 0 || a < 0 || p + r > oldText.size() || p + a > newText.size()) return false;
    // From "cat" to "cart" with {2, 0, 1}: the length grows by 1 as reported, "ca" matches before
    // the change and "t" after it, so the change is accepted.
    if (newText.size() - oldText.size() != a - r) return false;
    return QStringView(newText).left(p) == QStringView(oldText).left(p) &&
           QStringView(newText).mid(p + a) == QStringView(oldText).mid(p + r);
}

void NuvrelTextControl::onTextDocmentChanged(int from, int charsRemoved, int charsAdded) {
    const QString text = mEditor->toPlainText();
    // A change of format alone leaves the text equal, and the recorded change stays as it is.
    if (text == mLastText) return;
    // mSelectionStart is the position last noted by onCursorPositionChanged. With 5 noted, typing
    // a letter reports from 5 with one added, and backspace reports from 4 with one removed, where
    // 4 + 1 = 5. A forward delete fits neither test and is measured by diffTexts.
    const bool typing = charsAdded > 0 && from == mSelectionStart;
    const bool deletingBack = charsAdded == 0 && charsRemoved > 0 && from != mSelectionStart &&
                              from + charsRemoved == mSelectionStart;
    const TextChange reported{from, charsRemoved, charsAdded};
    // The document's report also counts format-only changes and its closing paragraph mark; it is
    // kept when it is one of the two plain edits and really turns the old text into the new one.
    const TextChange change = (typing || deletingBack) && changeExplains(reported, text, mLastText)
                                  ? reported
                                  : diffTexts(text, mLastText);
    // These three are just recorded here and applied in onTextEditTextChanged. The position also
    // tells updateProData where to put the cursor.
    mChangePos = change.position;
    mRemoved = change.removed;
    mAdded = change.added;
}

void NuvrelTextControl::onTextEditTextChanged() {
    const QString text = mEditor->toPlainText();
    // Nothing is left to apply when the text already equals what was last loaded or written.
    if (text == mLastText) return;
    // A change the document did not report (or reported for other text) is measured here.
    if (!changeExplains({mChangePos, mRemoved, mAdded}, text, mLastText)) {
        const TextChange change = diffTexts(text, mLastText);
        mChangePos = change.position;
        mRemoved = change.removed;
        mAdded = change.added;
    }
    if (auto setting = std::dynamic_pointer_cast<EffectSetting<TitleData>>(titleSetting())) {
        TitleData value = setting->GetValue(kTimeZero);
        // Editor positions count UTF-16 units; the styled characters are code points.
        const int position = codePointCount(text.left(mChangePos));
        // Removed characters exist only in the old text, so they are counted there, and the added
        // ones are taken from the new text. With an emoji first and "a" replaced by "b", the
        // editor's position 2 becomes code point 1, with one removed and one added.
        const int removed = codePointCount(mLastText.mid(mChangePos, mRemoved));
        const std::u32string added = codePoints(text.mid(mChangePos, mAdded));
        if (removed > 0 && !added.empty())
            brevanti::StyledTextReplace(value.chars, added, position, removed);
        else if (removed > 0)
            brevanti::StyledTextErase(value.chars, position, removed);
        else if (!added.empty())
            brevanti::StyledTextInsert(value.chars, added, position);
        // The editor may report the cursor before the text: the controls follow the new text here.
        mCache = value;
        // The copy into mCache has to come before this line, which moves the value away.
        setting->SetValue(kTimeZero, std::move(value));
        // Advances only once the edit is stored, so without a title setting the next comparison
        // still starts from the old text.
        mLastText = text;
        loadStyleControls(mCache.chars);
    }
    refreshPreview();
}

void NuvrelTextControl::onCursorPositionChanged() {
    // The lower end of the selection, kept so that the next document change can be recognised as
    // typing or backspace.
    mSelectionStart = mEditor->textCursor().selectionStart();
    if (auto setting = std::dynamic_pointer_cast<EffectSetting<TitleData>>(titleSetting())) {
        mCache = setting->GetValue(kTimeZero);
        loadStyleControls(mCache.chars);
    }
}

// ---- scale and layout ----

void NuvrelTextControl::updateProUI() {
    // The controls are of different classes and are reached through their common base. The split
    // lines are absent because resizeProControls computes their geometry itself.
    for (UpdateInterface* control : std::initializer_list<UpdateInterface*>{
             mCloseBtn, mAddTextBtn, mFontBox, mBoldBtn, mItalicBtn, mUnderlineBtn, mEditor, mColorLabel,
             mHashLabel, mColorCode, mColorBtn, mSizeSlider, mRotationSlider, mOutlineLabel, mOutlineBox,
             mThicknessSlider})
        control->updateUI(scale);
    // New widths are given by the next layout.
    mLastLayoutWidth = 0;
}

void NuvrelTextControl::resizeProControls() {
    const double s = scale;
    const int m = leftMargin;
    const int t = spacing;
    const int g = scaledLength(4, s);
    // W is the full width, used by the split lines that run from edge to edge; w leaves a margin
    // on both sides for the controls.
    const int W = background->width();
    const int w = W - 2 * m;
    const int titleRow = scaledLength(kTitleHeight, s);

    // Title row (panel coordinates).
    // The title label is wider than its text: the close button follows the text itself.
    const int titleEnd = title->x() + scaledLength(8, s) + getTextWidth(title->textFont(), title->getText());
    mCloseBtn->move(titleEnd + scaledLength(8, s), (titleRow - mCloseBtn->height()) / 2);
    mAddTextBtn->move(width() - mAddTextBtn->width() - scaledLength(24, s),
                      (titleRow - mAddTextBtn->height()) / 2);

    // Background rows.
    mFontBox->move(m, t);
    const int styleY = mFontBox->y() + (mFontBox->height() - mBoldBtn->height()) / 2;
    // Placed from right to left, as each button takes its x from the one to its right.
    mUnderlineBtn->move(m + w - mUnderlineBtn->width(), styleY);
    mItalicBtn->move(mUnderlineBtn->x() - scaledLength(4, s) - mItalicBtn->width(), styleY);
    mBoldBtn->move(mItalicBtn->x() - scaledLength(4, s) - mBoldBtn->width(), styleY);

    mEditor->setGeometry(m, mFontBox->y() + mFontBox->height() + g, w, scaledLength(60, s));
    // At least one pixel high, so the line does not vanish at small scales.
    mEditorLine->setGeometry(0, mEditor->y() + mEditor->height() + 2 * g, W, std::max(1, scaledLength(1, s)));

    // The sliders are set up again only for a new content width, or after updateProUI has reset
    // the stored one. The test on s also guards the divisions below.
    if (w != mLastLayoutWidth && s > 0) {
        mLastLayoutWidth = w;
        // initSize takes unscaled lengths, so the pixel width is divided by the scale first: 300
        // pixels at 1.5 become 200, and updateUI then scales them up again. The thickness slider
        // is shorter by the label column and its gap, because it starts at c.
        mThicknessSlider->initSize(static_cast<int>(w / s) - labelWidth - 4, 24, true);
        mSizeSlider->initSize(static_cast<int>(w / s), 24, true);
        mRotationSlider->initSize(static_cast<int>(w / s), 24, true);
        for (CTextSlider* slider : {mThicknessSlider, mSizeSlider, mRotationSlider}) slider->updateUI(s);
    }

    // From here down, each row takes its y from the one above, so the order of these steps must
    // follow the order on the panel.
    mSizeSlider->move(m, mEditorLine->y() + g);
    mSizeLine->setGeometry(0, mSizeSlider->y() + mSizeSlider->height() + g, W,
                           std::max(1, scaledLength(1, s)));

    const int colorY = mSizeLine->y() + g;
    mColorLabel->move(m, colorY);
    // The left edge of the second column, shared by the colour code, the outline box and the
    // thickness slider.
    const int c = m + mColorLabel->width() + g;
    mHashLabel->move(c, colorY);
    mColorCode->move(mHashLabel->x() + mHashLabel->width(), colorY);
    mColorBtn->move(mColorCode->x() + mColorCode->width() + scaledLength(4, s), colorY);
    mColorLine->setGeometry(0, mHashLabel->y() + mHashLabel->height() + g, W,
                            std::max(1, scaledLength(1, s)));

    const int outlineY = mColorLine->y() + g;
    mOutlineLabel->move(m, outlineY);
    mOutlineBox->move(c, outlineY + (mOutlineLabel->height() - mOutlineBox->height()) / 2);
    mThicknessSlider->move(c, mOutlineBox->y() + mOutlineBox->height() + scaledLength(1, s));
    mOutlineLine->setGeometry(0, mThicknessSlider->y() + mThicknessSlider->height() + g, W,
                              std::max(1, scaledLength(1, s)));

    mRotationSlider->move(m, mOutlineLine->y() + g);
    mRotationSlider->setSpinUnitText(QStringLiteral("°"));
}
