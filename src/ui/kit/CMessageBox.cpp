/*
 * Builds a message box out of optional parts and reports through a result code how it ended. The
 * setters add, replace or remove parts and then have subDialogSizeChange lay out whatever is
 * present. Texts flow down from the top, while the split line, the check box and the buttons are
 * placed from the bottom. A pressed button ends the box with its position in mButtons, Return or
 * Enter with the default index and the countdown with 0. setMsgText belongs before
 * setCopyableText, which adjusts the information label only if that label already exists.
 */
#include "src/ui/kit/CMessageBox.h"

#include <algorithm>

#include <QFont>
#include <QLineEdit>
#include <QTimer>

#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

CMessageBox::CMessageBox(QWidget* parent, const QString& title, bool modal, bool autoClose, int milliseconds)
    : CNuvrelDialog(parent, modal, QColor(68, 68, 70, 255)), mAutoClose(autoClose) {
    UIStyle* style = UIStyle::getInstance();
    if (!title.isEmpty()) {
        setTitle(title, 44);
        style->setTextLabelStyle(getTitleLabel(), QStringLiteral("msgTitle"));
    }
    // The split line and the time label are created for every box, the label staying hidden
    // without a countdown, so the layout can use both without a null check.
    style->createSplitLine(mContent, &mSplitLine, 0, true, QString());
    style->createTextLabel(mContent, &mTimeLabel, QString(), QStringLiteral("msgTime"));
    mTimeLabel->initWidth(500);
    mTimeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    mTimeLabel->hide();
    // Two timers share the countdown: the single-shot one ends the box after the full time, the
    // other only refreshes the text each second. With 5000 the label starts at 5, the first tick
    // lowers mRemaining to 4000 and shows 4, and done(0) follows after 5 seconds.
    if (mAutoClose) {
        mRemaining = milliseconds;
        mAutoTimer = new QTimer(this);
        mAutoTimer->setInterval(milliseconds);
        mAutoTimer->setSingleShot(true);
        connect(mAutoTimer, &QTimer::timeout, this, [this] { done(0); });
        mTickTimer = new QTimer(this);
        mTickTimer->setInterval(1000);
        connect(mTickTimer, &QTimer::timeout, this, [this] {
            mRemaining -= 1000;
            upAutoTime(mRemaining);
        });
        mTimeLabel->show();
        upAutoTime(milliseconds);
        mAutoTimer->start();
        mTickTimer->start();
    }
    setDisWidgetRect(false);
    setResizeDisabled(true);
}

void CMessageBox::upAutoTime(int time) {
    // The integer division drops part seconds, so 4500 is shown as 4. Passing the count as %n lets
    // a translation choose its plural form.
    mTimeText = tr(" The computer will automatically shut down after %n seconds", nullptr, time / 1000);
    mTimeLabel->setText(mTimeText);
}

void CMessageBox::setButtons(const QStringList& texts, int defaultIndex) {
    mDefaultIndex = defaultIndex;
    // A second call replaces the first row instead of stacking buttons over it.
    for (CTextButton* old : mButtons) old->deleteLater();
    // deleteLater keeps the old buttons alive until the event loop runs, so a button whose click
    // is still being delivered is not destroyed under it. The list is emptied at once, so layout
    // and result indexes refer to the new row alone.
    mButtons.clear();
    if (texts.isEmpty()) return;
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::Bold);
    // All buttons share one width in unscaled pixels: a measured 90 gives 106 and is raised to
    // 124, a measured 130 gives 146. updateUI applies the scale afterwards.
    const int width = std::max(getTextGroupWidth(font, texts) + 16, 124);
    UIStyle* style = UIStyle::getInstance();
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).isEmpty()) continue;
        CTextButton* button = nullptr;
        style->createTextButton(mContent, &button, texts.at(i), QString(),
                                i == defaultIndex ? QStringLiteral("msgBlue") : QStringLiteral("msgbtn"));
        button->initSize(width, 30);
        button->setBtnBorder(3);
        button->updateUI(getScaleFactor());
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        mButtons.append(button);
        connect(button, &CBaseButton::clicked, this, &CMessageBox::btnClickSlt);
    }
    subDialogSizeChange();
}

void CMessageBox::setMsgText(const QString& info, const QString& text) {
    mInfo = info;
    mText = text;
    UIStyle* style = UIStyle::getInstance();
    if (!text.isEmpty() && !mTextLabel) {
        style->createTextLabel(mContent, &mTextLabel, text, QStringLiteral("msgText"));
        mTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mTextLabel->setOneHeight(24);
        mTextLabel->initWidth(400);
        mTextLabel->updateUI(getScaleFactor());
        mTextLabel->show();
    } else if (text.isEmpty() && mTextLabel) {
        // The pointer is cleared right away although the label lives on until the event loop runs,
        // so the layout below already skips it and closes the gap.
        mTextLabel->deleteLater();
        mTextLabel = nullptr;
    }
    if (!info.isEmpty() && !mInfoLabel) {
        style->createTextLabel(mContent, &mInfoLabel, info, QStringLiteral("msgInfo"));
        mInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mInfoLabel->initWidth(400);
        mInfoLabel->updateUI(getScaleFactor());
        mInfoLabel->show();
    } else if (info.isEmpty() && mInfoLabel) {
        mInfoLabel->deleteLater();
        mInfoLabel = nullptr;
    }
    subDialogSizeChange();
}

void CMessageBox::setMsgIcon(const QString& svgPath) {
    // A second call replaces the icon.
    if (mIcon) mIcon->deleteLater();
    mIcon = new CSvgWidget(mContent, svgPath, true);
    // Scaled before the layout runs, because the layout reads the icon's width to find the left
    // edge of the texts.
    mIcon->updateUI(getScaleFactor());
    mIcon->show();
    subDialogSizeChange();
}

void CMessageBox::setCheckText(const QString& text) {
    // A second call replaces the check box; its state starts over.
    if (mCheckBox) mCheckBox->deleteLater();
    mChecked = false;
    UIStyle::getInstance()->createCheckBox(this, &mCheckBox, QString(), text, 1);
    mCheckBox->initSize(0, 20);
    mCheckBox->updateUI(getScaleFactor());
    // Its width follows its text, since no design width is given.
    QFont font(fontFamily(mCheckBox->getLangKey()));
    // QFont refuses a pixel size of 0 or less, hence the floor of 1. The text is measured in the
    // scaled font, so the 28 added beside it has to be scaled too.
    font.setPixelSize(std::max(1, scaledLength(mCheckBox->getFontSize(), getScaleFactor())));
    mCheckBox->resize(getTextWidth(font, text) + scaledLength(28, getScaleFactor()), mCheckBox->height());
    connect(mCheckBox, &CCheckBox::checkChange, this, [this](bool checked) { mChecked = checked; });
    mCheckBox->show();
    subDialogSizeChange();
}

void CMessageBox::setCopyableText(const QString& text) {
    if (!mCopyable) {
        mCopyable = new QLineEdit(mContent);
        mCopyable->setObjectName(QStringLiteral("msgCopyable"));
        mCopyable->setReadOnly(true);
        mCopyable->setStyleSheet(QStringLiteral(
            "QLineEdit {background-color: rgb(41, 41, 41); color: #f0f0f0; border: 1px solid rgb(90, 90, 92);"
            "border-radius: 3px; padding: 0px 4px; selection-background-color: rgb(5, 116, 232);"
            "selection-color: #ffffff;}"));
        mCopyable->show();
    }
    mCopyable->setText(text);
    // All of it selected, ready for Ctrl+C, with the cursor and the view at its start.
    mCopyable->setSelection(static_cast<int>(text.size()), -static_cast<int>(text.size()));
    // The field goes below every line of the information, which may wrap.
    if (mInfoLabel) mInfoLabel->setOneHeight(18);
    // Ctrl+C goes to the widget with the focus, so the selected text can be copied without a click
    // first.
    mCopyable->setFocus(Qt::OtherFocusReason);
    subDialogSizeChange();
}

void CMessageBox::btnClickSlt() {
    // The result is the clicked button's position in mButtons. Without a sender the cast gives
    // null, which the list does not contain, so the result is -1, as for a close.
    const int index = mButtons.indexOf(qobject_cast<CTextButton*>(sender()));
    done(index);
}

void CMessageBox::onCloseBtnClick() {
    dialogCloseBtnClick();
}

void CMessageBox::dialogKeyEnter() {
    // Until setButtons is called the default index is -1, so Return then ends the box like a
    // close.
    done(mDefaultIndex);
}

void CMessageBox::subDialogSizeChange() {
    const double s = getScaleFactor();
    const auto px = [s](double length) { return scaledLength(length, s); };
    if (QWidget* head = getHeadWidget()) head->hide();
    // Without an icon the texts keep 24 on both sides: content 464 wide leaves 416 at scale 1.
    // With an icon 40 wide, left becomes 60 + 40 + 16 = 116 and 464 - 116 - 24 = 324 remains.
    int left = px(24);
    int available = mContent->width() - 2 * left;
    const int top = px(56);
    if (mIcon) {
        mIcon->move(px(60), top);
        left = mIcon->x() + mIcon->width() + px(16);
        // Measured in the content, which the shadow band insets: the text keeps a right margin.
        available = mContent->width() - left - px(24);
    }
    int next = top + px(12);
    if (mTextLabel) {
        // available is in scaled pixels while initWidth takes unscaled ones, hence the division:
        // 624 at scale 1.5 is passed as 416.
        mTextLabel->initWidth(static_cast<int>(available / s));
        mTextLabel->move(left, top);
        next = mTextLabel->y() + mTextLabel->height() + px(6);
    }
    if (mInfoLabel) {
        mInfoLabel->initWidth(static_cast<int>(available / s));
        mInfoLabel->move(left, next);
        next = next + px(24);
    }
    if (mCopyable) {
        // The fixed step of 24 allows for one line only, so the label's real height replaces it
        // when the field follows.
        if (mInfoLabel) next = mInfoLabel->y() + mInfoLabel->height();
        QFont font(fontFamily(QStringLiteral("en")));
        font.setPixelSize(std::max(1, px(13)));
        mCopyable->setFont(font);
        mCopyable->setGeometry(left, next + px(6), available, px(26));
        next = mCopyable->y() + mCopyable->height() + px(6);
    }
    mTimeLabel->move(left, next);
    mSplitLine->setGeometry(0, height() - px(64), mContent->width(), 1);
    if (mCheckBox) mCheckBox->move(left, mSplitLine->y() - mCheckBox->height() - px(8));
    if (mButtons.isEmpty()) return;
    const int band = px(64);
    // Counted inside mContent. At scale 1 a dialog 240 high has content 224 high and the split
    // line at 176; a button 30 high lands at 8 + 224 - 64 + 17 = 185, leaving 9 above it and 9
    // below.
    const int y = mContent->y() + mContent->height() - band + (band - mButtons.first()->height()) / 2;
    const int cw = mContent->width();
    if (mButtons.size() >= 3) {
        // Three buttons: the first at the left, the last at the right and the others packed to
        // the left of the last; more than three continue leftwards the same way.
        mButtons.first()->move(px(50), y);
        CTextButton* last = mButtons.last();
        last->move(cw - px(50) - last->width(), y);
        int x = last->x();
        // x is the left edge of the button placed last. With content 584 wide and buttons of 124
        // at scale 1, the last stands at 410, the middle one at 410 - 20 - 124 = 266 and the first
        // at 50.
        for (int i = static_cast<int>(mButtons.size()) - 2; i >= 1; --i) {
            x -= px(20) + mButtons.at(i)->width();
            mButtons.at(i)->move(x, y);
        }
    } else if (mButtons.size() == 2) {
        mButtons.at(0)->move(px(60), y);
        mButtons.at(1)->move(cw - px(60) - mButtons.at(1)->width(), y);
    } else {
        mButtons.first()->move((cw - mButtons.first()->width()) / 2, y);
    }
}

// Only sizes change here; positions follow from subDialogSizeChange, which the base class runs
// afterwards when it places the dialog. The split line and the copyable field are absent because
// the layout sets their geometry, and the field's font, from the scale itself.
void CMessageBox::subDialogDpiChange() {
    const double s = getScaleFactor();
    if (mIcon) mIcon->updateUI(s);
    if (mTextLabel) mTextLabel->updateUI(s);
    if (mInfoLabel) mInfoLabel->updateUI(s);
    if (mCheckBox) mCheckBox->updateUI(s);
    mTimeLabel->updateUI(s);
    for (CTextButton* button : mButtons) button->updateUI(s);
}
