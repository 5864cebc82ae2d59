#pragma once
// The modal dialog that reports a batch of file loads (mode 0), the files of the image list that
// were removed from the disk (mode 1: titled apart, otherwise as mode 0) or the end of an export
// (mode 3): one coloured line per report, a progress bar to 1000 and, when something failed, the
// list of failed paths with a button that copies them. Closing reports whether resources were
// added; Cancel and Escape in modes 0 and 1 only ask the loaders to stop, and the dialog waits for
// their end.

#include <string>
#include <vector>

#include <QColor>
#include <QStringList>

#include "ui/CNuvrelDialog.h"

class CProgressBar;
class CTextButton;
class CTextSvgButton;
class QPlainTextEdit;

class CLoadProcessWidget : public CNuvrelDialog {
    Q_OBJECT
public:
    static constexpr int kProgressMax = 1000;

    CLoadProcessWidget(int mode, QWidget* parent = nullptr);

    int getMode() const { return mMode; }
    QPlainTextEdit* getTextArea() const { return mText; }
    CProgressBar* getProgressBar() const { return mProgress; }
    CTextButton* getOkButton() const { return mOkBtn; }
    CTextButton* getCancelButton() const { return mCancelBtn; }
    CTextSvgButton* getCopyButton() const { return mCopyBtn; }
    bool isCopyMode() const { return mCopyMode; }
    // The text of the OK action in mode 2 (the file shown in the file manager).
    void setFileText(const QString& text) { mFileText = text; }

public slots:
    void insertStr(QString text, QColor color, int process);
    void loadexpion(QString text, QColor color);
    void cancelBtnClick();
    void okBtnClick();
    void upErrorFilePath(QStringList filePath, bool addResFlag = false, int total = 0);
    // The end of a load without failures whose report holds notes: the dialog stays with OK.
    void waitForOk(bool addResFlag);
    void copyBtnClickSlt();
    void missFileinStr(std::vector<std::string> files, QColor color);

signals:
    // Mode 0's Cancel or Escape: the loaders should stop.
    void stopLoadingRequested();
    // The dialog closed; resourcesAdded when the batch added resources.
    void loadingClosed(bool resourcesAdded);
    // Mode 2's OK: the file to show in the file manager.
    void showFileRequested(QString path);

protected:
    void dialogCloseBtnClick() override;
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;

private:
    int textWidth() const;
    void appendLine(const QString& text, const QColor& color, bool elide);
    void finish(int result);

    int mMode;
    QPlainTextEdit* mText = nullptr;
    CProgressBar* mProgress = nullptr;
    CTextButton* mOkBtn = nullptr;
    CTextButton* mCancelBtn = nullptr;
    CTextSvgButton* mCopyBtn = nullptr;
    QStringList mFailedPaths;
    bool mCopyMode = false;
    bool mResourcesAdded = false;
    QString mFileText;
};
