#pragma once
// The one base of the frameless modal dialogs (the widget kit's CNuvrelDialog derives from it): its
// own modal loop (exec returns the value given to done, -1 when closed otherwise or when a loop
// already runs), centring on a screen, and optional hiding of its maximise and close handling.
// The loop is guarded: a dialog deleted while exec waits ends the loop and exec returns -1 without
// touching the freed object.

#include <QPointer>

#include "src/platform/component/CFramelessWidget.h"

class QEventLoop;

class CBaseDialog : public CFramelessWidget {
    Q_OBJECT
public:
    explicit CBaseDialog(QWidget* parent = nullptr);
    ~CBaseDialog() override;

    // Hides the dialog's maximise (no resizing either) and its close by key.
    void setMaxAndCloseHide(bool hide);
    // Centres the dialog on the screen's available area before it is shown.
    void setFromScreen(QScreen* screen);
    int result() const { return mResult; }

public slots:
    int exec();
    void done(int result);

protected:
    // Called first by every exec, before the loop check: a derived dialog places itself there.
    virtual void prepareExec() {}
    void setResult(int result) { mResult = result; }
    // Ends a running loop; a derived dialog that overrides it calls it.
    void widgetClose() override;
    void subKeyEvent(QKeyEvent* event) override;

private:
    int mResult = -1;
    QEventLoop* mLoop = nullptr;
    bool mKeyCloseHidden = false;
};
