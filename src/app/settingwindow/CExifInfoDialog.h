#pragma once
// Shows the prompt information (EXIF user comment) of the image selected in the preview, read on
// a worker thread, and copies it to the clipboard with a short check-mark animation.

#include <QPointer>
#include <QString>

#include "src/ui/kit/CNuvrelDialog.h"

class CExifInfoThread;
class CScrollArea;
class CSplitLine;
class CSvgButton;
class CTextLabel;
class CTextSvgButton;
class QLabel;

class CExifInfoDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    explicit CExifInfoDialog(QWidget* parent = nullptr);
    ~CExifInfoDialog() override;

    CTextLabel* textLabel() const { return mText; }
    CTextSvgButton* copyButton() const { return mCopy; }
    CSvgButton* closeButton() const { return mClose; }
    QLabel* animationLabel() const { return mAnimation; }
    QString infoText() const { return mInfo; }
    // The thread has reported (or there was nothing to read).
    bool isInfoReady() const { return mReady; }

private slots:
    void initExifInfo();
    void onExifInfoSlt(QString info);

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;

private:
    void copyInfo();

    CSvgButton* mClose;
    CSplitLine* mSplitLine = nullptr;
    CScrollArea* mScrollArea;
    QWidget* mScrollContent;
    CTextLabel* mText;
    CExifInfoThread* mThread;
    CTextSvgButton* mCopy = nullptr;
    QString mInfo;
    QLabel* mAnimation;
    bool mReady = false;
};
