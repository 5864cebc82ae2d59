/*
 * Wraps a line edit for a name with a red message line below it. Each edit is checked: a valid
 * text clears the message and is reported, an invalid one only shows the reason. If the field
 * loses focus while an error is showing, a signal asks for the current text, which can be put back
 * through setPreNameText without being reported as a change.
 */
#include "src/app/settingwindow/OutDisPreNameWidget.h"

#include <QEvent>
#include <QSignalBlocker>

#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"

OutDisPreNameWidget::OutDisPreNameWidget(QWidget* parent, const QString& text)
    : UpdateInterfaceWidget(parent) {
    mEdit = new CLineEdit(this, 2);
    mEdit->initSize(360, 24);
    mEdit->setText(text);
    mEdit->setMaxLength(kMaxLength);
    mEdit->setEditMaxLen(kMaxLength);
    mEdit->installEventFilter(this);
    mMessage = new CTextLabel(this, QString());
    mMessage->setTextColor(QColor(255, 71, 71), QColor(77, 77, 77));
    mMessage->setTextPixSize(12, false);
    mMessage->initSize(360, 20);
    mMessage->hide();
    // Connected after the initial text is set, so construction neither checks nor reports it.
    connect(mEdit, &CLineEdit::sigEditTextChange, this, &OutDisPreNameWidget::onPreNameTextChanged);
    setStyleSheet(QStringLiteral("OutDisPreNameWidget {background-color:rgb(128,128,128);}"));
}

// isVisibleTo ignores whether the window itself is shown, so the error can be read even while the
// window is hidden.
QString OutDisPreNameWidget::errorText() const {
    return mMessage->isVisibleTo(const_cast<OutDisPreNameWidget*>(this)) ? mMessage->getText() : QString();
}

void OutDisPreNameWidget::showError(bool shown, const QString& message) {
    mEdit->showError(shown);
    mMessage->setText(shown ? message : QString());
    mMessage->setVisible(shown);
}

void OutDisPreNameWidget::setPreNameText(const QString& text) {
    // The error has to be cleared here, because the blocked signal below will not reach the check
    // that normally does it.
    if (mEdit->isShowingError()) showError(false, QString());
    // Putting a stored text back is no edit of the user's: nothing is reported.
    const QSignalBlocker blocker(mEdit);
    mEdit->setEditText(text);
}

// Enabling comes before the focus request, since a disabled widget cannot take focus. Selecting
// the text lets the first key typed replace it.
void OutDisPreNameWidget::setPreNameEnabled(bool on) {
    setEnabled(on);
    if (on) {
        mEdit->setFocus(Qt::OtherFocusReason);
        mEdit->selectAll();
    }
}

// Does nothing while the field is disabled. Clearing the focus can lead to onEditFocusOutSlt
// through the event filter, so an invalid text is dealt with then too.
void OutDisPreNameWidget::clearEditFocus(bool clear) {
    if (!mEdit->isEnabled() || !isEnabled()) return;
    if (clear) {
        mEdit->clearFocus();
    } else {
        mEdit->setFocus(Qt::OtherFocusReason);
    }
}

void OutDisPreNameWidget::onPreNameTextChanged(QString text) {
    const EditVaild vaild = mEdit->checkEditTextVaild();
    // Updates the message first, so a receiver of sendPreNameChanged already finds the error
    // cleared.
    onCheckVaildSlt(vaild);
    if (vaild == EditOk) emit sendPreNameChanged(text);
}

void OutDisPreNameWidget::onCheckVaildSlt(EditVaild vaild) {
    switch (vaild) {
        case EditOk:
            showError(false, QString());
            break;
        case EditEmpty:
            showError(true, tr("The name cannot be empty"));
            break;
        case EditBadChar:
            showError(true, tr("The name cannot contain /\\:*?\"<>|"));
            break;
        case EditTooLong:
            showError(true, tr("The name cannot exceed %1 characters").arg(kMaxLength));
            break;
    }
}

void OutDisPreNameWidget::onEditFocusOutSlt() {
    if (mEdit->isShowingError()) emit sendPreNameUpCurText();
}

bool OutDisPreNameWidget::eventFilter(QObject* watched, QEvent* event) {
    // Only watches the focus loss; the event is still passed on to the edit unless the base filter
    // stops it.
    if (watched == mEdit && event->type() == QEvent::FocusOut) onEditFocusOutSlt();
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

void OutDisPreNameWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    // Takes the scale out of the width, because initSize is given unscaled lengths and updateUI
    // then applies the scale. At scale 2 a width of 800 gives 800 / 2 - 4 = 396, the 4 being the
    // left margin. Very narrow widgets give no positive target and keep the old sizes.
    const int target = int(width() / s - 4);
    if (int(mEdit->width() / s) != target && target > 0) {
        mEdit->initSize(target, 24);
        mEdit->updateUI(s);
        mMessage->initSize(target, 20);
        mMessage->updateUI(s);
    }
    mEdit->move(scaledLength(4, s), 0);
    mMessage->move(scaledLength(4, s), mEdit->height() + scaledLength(2, s));
}

void OutDisPreNameWidget::updateUI(const double& scale) {
    // resizeEvent divides by this value, so it has to be stored before the widget is resized for
    // the new scale.
    mScale = scale;
    mEdit->updateUI(scale);
    mMessage->updateUI(scale);
}
