#pragma once
// The modal dialog that reports a batch of file loads (mode 0), the files of the image list that
// were removed from the disk (mode 1: titled apart, otherwise as mode 0) or the end of an export
// (mode 3): one coloured line per report, a progress bar to 1000 and, when something failed, the
// list of failed paths with a button that copies them. Closing reports whether resources were
// added; Cancel and Escape in modes 0 and 1 only ask the loaders to stop, and the dialog waits for
// their end. A line too wide for the dialog is shortened in its middle, but a line that names a
// file shortens only the file's folder: the file name and what is said of it stay whole (wrapping
// when even they do not fit), and the whole line is the line's tooltip.

#include <string>
#include <vector>

#include <QColor>
#include <QHash>
#include <QStringList>

#include "src/ui/kit/CNuvrelDialog.h"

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
    // The whole text of line `block` when it is shown shortened; empty otherwise.
    QString wholeLine(int block) const { return mWholeLines.value(block); }
    // The text of the OK action in mode 2 (the file shown in the file manager).
    void setFileText(const QString& text) { mFileText = text; }

public slots:
    void insertStr(QString text, QColor color, int process);
    // A line naming the file `path`: `text` with "%1" for the path followed by `after`.
    void insertPathStr(QString text, QString path, QString after, QColor color, int process);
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
    // The text area's tooltip: the whole line under the mouse when it is shown shortened.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int textWidth() const;
    void appendLine(const QString& text, const QColor& color, bool elide);
    void appendPathLine(const QString& text, const QString& path, const QString& after, const QColor& color);
    // Adds `shown` as a new line; `whole` is kept for the tooltip when it differs.
    void addBlock(const QString& shown, const QString& whole, const QColor& color);
    void finish(int result);

    int mMode;
    QPlainTextEdit* mText = nullptr;
    CProgressBar* mProgress = nullptr;
    CTextButton* mOkBtn = nullptr;
    CTextButton* mCancelBtn = nullptr;
    CTextSvgButton* mCopyBtn = nullptr;
    QStringList mFailedPaths;
    QHash<int, QString> mWholeLines;
    bool mCopyMode = false;
    bool mResourcesAdded = false;
    QString mFileText;
};
