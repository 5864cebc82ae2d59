#pragma once
// The small busy indicator: a 120 x 120 dark square with round corners, an animated picture and
// one line of text ("Clearing..." until the owner changes it). The keyboard cannot close it and
// closing only hides it, so an owner may show one dialog again for each operation.

#include "src/ui/kit/CNuvrelDialog.h"

class CTextLabel;
class QLabel;
class QMovie;

class ClearDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    explicit ClearDialog(QWidget* parent = nullptr, bool followMainWindow = false);

    void setText(const QString& text);

    CTextLabel* textLabel() const { return mText; }
    QLabel* animationLabel() const { return mAnimation; }
    QMovie* movie() const { return mMovie; }
    bool followsMainWindow() const { return mFollow; }

signals:
    void sendClearTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    // No title bar: the whole square moves the dialog.
    QRect headArea() const override;

private:
    CTextLabel* mText = nullptr;
    QLabel* mAnimation;
    QMovie* mMovie;
    bool mFollow;
};
