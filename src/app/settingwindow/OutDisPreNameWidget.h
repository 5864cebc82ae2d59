#pragma once
// The custom-text editor of the output-name composer: a file-name edit with its message line.
// A valid text is reported as it is typed; an invalid one shows why under the edit and is never
// reported; leaving the edit while the message shows asks the owner for the last stored text.

#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CTextLabel;

class OutDisPreNameWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    // The longest custom text, in characters; the message for a longer one names this number.
    static constexpr int kMaxLength = 50;

    OutDisPreNameWidget(QWidget* parent, const QString& text);

    void setPreNameText(const QString& text);
    void setPreNameEnabled(bool on);
    void clearEditFocus(bool clear);
    void updateUI(const double& scale) override;

    CLineEdit* edit() const { return mEdit; }
    // The message shown under the edit; empty when the text is valid.
    QString errorText() const;

signals:
    void sendPreNameChanged(QString text);
    void sendPreNameUpCurText();

public slots:
    void onPreNameTextChanged(QString text);
    void onCheckVaildSlt(EditVaild vaild);
    void onEditFocusOutSlt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showError(bool shown, const QString& message);

    CLineEdit* mEdit;
    CTextLabel* mMessage;
};
