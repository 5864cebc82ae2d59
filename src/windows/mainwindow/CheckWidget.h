#pragma once
// One preparation step of the download-all dialog: its text, a running animation while the step
// works and a finished one once it is done.

#include "src/platform/component/UpdateInterfaceWidget.h"

class CTextLabel;
class QLabel;

class CheckWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    CheckWidget(const QString& text, QWidget* parent = nullptr);

    // Back to running: done cleared, the loading animation started and shown.
    void start();
    // The step is done: the finished animation replaces the loading one (once).
    void finish();
    bool isDone() const { return mDone; }
    bool isLoadingVisible() const;
    bool isFinishedVisible() const;
    QString text() const;
    void updateUI(const double& scale) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    CTextLabel* mText = nullptr;
    QLabel* mLoading = nullptr;
    QLabel* mFinished = nullptr;
    bool mDone = false;
};
