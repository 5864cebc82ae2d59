/*
 * Keeps one ordered list, mItems, in step with three views of it: the strip, the check boxes and
 * the text editor. The constructor reads the list from the export settings and builds the views
 * from it. Afterwards the slots that change the list end with store, which writes the whole list
 * back. Type 1 is the item with free text and has its own box and the editor; type 0 has no box
 * and is left alone when the name is cleared.
 */
#include "src/app/settingwindow/COutNameWidget.h"

#include <algorithm>

#include <QResizeEvent>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/OutDisNameCtn.h"
#include "src/app/settingwindow/OutDisPreNameWidget.h"
#include "src/app/settingwindow/SetBaseControl.h"
#include "src/app/settingwindow/SettingsServices.h"
#include "src/ui/kit/UIStyle.h"

COutNameWidget::COutNameWidget(const AppSettings& settings, QWidget* parent)
    : UpdateInterfaceWidget(parent), mSettings(settings) {
    mItems = mSettings.exports.getOutPixItems();
    UIStyle* style = UIStyle::getInstance();
    style->createTextLabel(this, &mHeading, tr("Output name"), QString());
    mHeading->setTextColor(QColor(255, 255, 255), QColor(77, 77, 77));
    mHeading->setTextPixSize(13, false);
    SetBaseControl::fitTextLabel(mHeading, 24, 8);

    mStrip = new OutDisNameCtn(mSettings.fonts, this);
    mStrip->setNameItems(mItems);

    style->createTextButton(this, &mClearButton, tr("Clear"), QString(), QString());
    mClearButton->setBtnBgTrans(true, true);
    mClearButton->setBtnTextColor(QColor("#288dff"), QColor("#73bfff"), QColor("#085cbb"), QColor("#fefefe"),
                                  true);
    mClearButton->initHeight(28);
    mClearButton->initWidth(std::max(40, getTextWidth(QFont(), tr("Clear")) + 12));
    mClearButton->setBtnBorder(3);

    style->createTextLabel(this, &mAddLabel, tr("Add named items"), QString());
    SetBaseControl::fitTextLabel(mAddLabel, 20, 4);

    mEditor = new OutDisPreNameWidget(this, QString());

    const QString language = CLanguage::getInstance()->getLang();
    for (const OutPixItem& item : mItems) {
        if (item.type == 0) continue;
        // A hand-edited list may name a kind twice: only its first item gets a box.
        if (item.type == 1 && mCustomBox) continue;
        bool seen = false;
        for (CCheckBox* box : mItemBoxes) seen = seen || box->getData().toInt() == item.type;
        if (seen) continue;
        auto* box = new CCheckBox(this, item.text, 1);
        box->setLangKey(language);
        SetBaseControl::fitCheckBox(box, 24);
        // The box carries its type, not an index, because ticking and dragging reorder mItems.
        // onDisChangedSlt finds the item through this value.
        box->setData(QVariant(int(item.type)));
        // Set before the connect below, so that showing the stored state does not run
        // onDisChangedSlt, which would move the item to the end and save the list.
        box->setChecked(item.used);
        if (item.type == 1) {
            mCustomBox = box;
            mEditor->setPreNameText(item.customText);
            mEditor->setEnabled(item.used);
        } else {
            mItemBoxes.append(box);
        }
        connect(box, &CCheckBox::checkChange, this, &COutNameWidget::onDisChangedSlt);
    }
    if (!mCustomBox) mEditor->setEnabled(false);
    // The boxes are ordered by type and not by their place in the list, so their row looks the
    // same however the parts of the name have been arranged.
    std::sort(mItemBoxes.begin(), mItemBoxes.end(),
              [](CCheckBox* a, CCheckBox* b) { return a->getData().toInt() < b->getData().toInt(); });

    connect(mClearButton, &CTextButton::clicked, this, &COutNameWidget::onClearBtnClick);
    connect(mEditor, &OutDisPreNameWidget::sendPreNameChanged, this, &COutNameWidget::onPreNameChanged);
    connect(mEditor, &OutDisPreNameWidget::sendPreNameUpCurText, this, &COutNameWidget::onPreNameUpCurText);
    connect(mStrip, &OutDisNameCtn::disNameCtnLabMove, this, &COutNameWidget::onPreNameSortChanged);
}

// The list may hold a type more than once, so the caller picks the first or the last match.
// Returns -1 when the type is absent, and callers must test for that before indexing.
int COutNameWidget::indexOfType(int type, bool last) const {
    if (last) {
        for (int i = mItems.size() - 1; i >= 0; --i)
            if (mItems[i].type == type) return i;
        return -1;
    }
    for (int i = 0; i < mItems.size(); ++i)
        if (mItems[i].type == type) return i;
    return -1;
}

void COutNameWidget::store() {
    mSettings.exports.setOutPixName(mItems);
}

void COutNameWidget::clearEditFocus(bool clear) {
    mEditor->clearEditFocus(clear);
}

// Finds the item through the box that sent the signal. Called directly, without a sending check
// box, it does nothing.
void COutNameWidget::onDisChangedSlt(bool check) {
    auto* box = qobject_cast<CCheckBox*>(sender());
    if (!box) return;
    const int type = box->getData().toInt();
    const int c = indexOfType(type, false);
    if (type == 1) mEditor->setPreNameEnabled(check);
    if (c < 0) return;
    // A copy and not a reference, since removeAt below would leave a reference pointing at the
    // wrong place.
    OutPixItem copy = mItems[c];
    copy.used = check;
    // A ticked part goes to the end of the list, so parts line up in the order they were ticked:
    // types 0, 2, 1, 3 become 0, 1, 3, 2 when type 2 is ticked. An unticked part keeps its place.
    if (check) {
        mItems.removeAt(c);
        mItems.append(copy);
    } else {
        mItems[c] = copy;
    }
    mStrip->updateNameItem(copy, check);
    store();
}

void COutNameWidget::onPreNameChanged(QString text) {
    const int c = indexOfType(1, false);
    if (c < 0) return;
    mItems[c].customText = text;
    store();
}

// Puts the stored free text back into the editor, replacing what is shown there; the list itself
// does not change, so nothing is saved.
void COutNameWidget::onPreNameUpCurText() {
    const int c = indexOfType(1, false);
    if (c < 0) return;
    mEditor->setPreNameText(mItems[c].customText);
}

void COutNameWidget::onPreNameSortChanged(ExportNameType moveType, ExportNameType posType, bool) {
    const int a = indexOfType(int(posType), true);
    const int b = indexOfType(int(moveType), false);
    if (a < 0 || b < 0) return;
    // The moved item takes the index of the target. In types 2, 3, 1, 4, moving 2 to 4 gives 3, 1,
    // 4, 2, behind the target, while moving 4 to 2 gives 4, 2, 3, 1, in front of it.
    mItems.move(b, a);
    store();
}

void COutNameWidget::onClearBtnClick() {
    // With no optional part in use the question is not asked at all.
    const bool anyUsed = std::any_of(mItems.begin(), mItems.end(),
                                     [](const OutPixItem& item) { return item.type != 0 && item.used; });
    if (!anyUsed) return;
    const int answer = SettingsServices::current().showMessage(
        QString(), tr("Clear the custom output name"),
        tr("Clicking the \"Clear\" button will clear the custom output name."), {tr("Cancel"), tr("Clear")},
        1, parentWidget());
    // Entry 1 of the button list is "Clear"; with any other answer the name stays as it is.
    if (answer != 1) return;
    // The new list is prepared before the boxes and the editor are reset and assigned after them.
    // If those resets reach the slots above, whatever they write into mItems is replaced, and the
    // old order of the items survives.
    QList<OutPixItem> cleared = mItems;
    for (OutPixItem& item : cleared) {
        if (item.type == 0) continue;
        item.used = false;
        // The free text of the type 1 item stays in the list though the editor is emptied, so
        // onPreNameUpCurText can show it again.
        if (item.type != 1) item.customText.clear();
    }
    for (CCheckBox* box : mItemBoxes) box->setChecked(false);
    if (mCustomBox) mCustomBox->setChecked(false);
    mEditor->setPreNameText(QString());
    mEditor->setEnabled(false);
    mItems = cleared;
    mStrip->setNameItems(mItems);
    store();
}

void COutNameWidget::updateUI(const double& scale) {
    mScale = scale;
    mHeading->updateUI(scale);
    mStrip->updateUI(scale);
    mClearButton->updateUI(scale);
    mAddLabel->updateUI(scale);
    for (CCheckBox* box : mItemBoxes) box->updateUI(scale);
    if (mCustomBox) mCustomBox->updateUI(scale);
    mEditor->updateUI(scale);
    // The children have new sizes while this widget may keep its own, in which case Qt sends no
    // resize event. Calling the handler directly makes sure they are placed again.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

void COutNameWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    const int w = width();
    mHeading->move(0, scaledLength(2, s));
    const int y1 = scaledLength(4, s) + mHeading->y() + mHeading->height();
    const int r = scaledLength(44, s);
    mClearButton->move(w - mClearButton->width(), y1 + (r - mClearButton->height()) / 2);
    // The strip ends 6 scaled pixels before the button: with w 600, s 1 and a button 60 wide, the
    // button starts at 540 and the strip is 600 - (6 + 60) = 534 wide.
    const int stripWidth = w - (scaledLength(6, s) + (w - mClearButton->x()));
    mStrip->setGeometry(0, y1, stripWidth, r);
    const int y2 = scaledLength(4, s) + mStrip->y() + mStrip->height();
    mAddLabel->move(0, y2);
    const int g = scaledLength(2, s);
    int x = mAddLabel->x() + g + mAddLabel->width();
    for (CCheckBox* box : mItemBoxes) {
        box->move(x, y2);
        x = x + box->width() + g;
    }
    if (mCustomBox) {
        mCustomBox->move(mAddLabel->x() + g + mAddLabel->width(), y2 + scaledLength(28, s));
        const int e = scaledLength(4, s) + mCustomBox->x() + mCustomBox->width();
        // The editor runs up to the right edge of the strip. In a narrow window the difference
        // turns negative, and the width is then held at 0.
        mEditor->setGeometry(e, mCustomBox->y(), std::max(0, stripWidth - e), scaledLength(50, s));
    }
}
