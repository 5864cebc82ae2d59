#pragma once
// The window shown after a crash: names the crash dump and the log of the crashed run, copies
// either file or its path to the clipboard, shows both in the file manager, opens the mail
// program for the support address and restarts the application.

#include <QString>

#include "src/ui/kit/CNuvrelDialog.h"

class CRoundWidget;
class CSplitLine;
class CSvgWidget;
class CTextButton;
class CTextLabel;
class CTextSvgButton;

class BugReporter : public CNuvrelDialog {
    Q_OBJECT
public:
    BugReporter(QWidget* parent, const QString& dumpPath, const QString& logPath);

    // The program "Restart" starts (default: this executable).
    void setRestartProgram(const QString& program) { mRestartProgram = program; }
    static QString supportAddress();

    CTextLabel* dumpNameLabel() const { return mDumpName; }
    CTextLabel* logNameLabel() const { return mLogName; }
    CTextSvgButton* dumpCopyPath() const { return mDumpCopyPath; }
    CTextSvgButton* dumpCopyFile() const { return mDumpCopyFile; }
    CTextSvgButton* logCopyPath() const { return mLogCopyPath; }
    CTextSvgButton* logCopyFile() const { return mLogCopyFile; }
    CTextSvgButton* openFolderButton() const { return mOpenFolder; }
    CTextButton* mailButton() const { return mMail; }
    CTextButton* restartButton() const { return mRestart; }
    CTextButton* addressButton() const { return mAddress; }

public slots:
    void copyBtnClickSlt();

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    // Return closes the report without restarting.
    void dialogKeyEnter() override;

private:
    void openFolder();
    void restart();
    CTextSvgButton* makeCopyButton(const QString& prefix, const QString& text);

    QString mDumpPath;
    QString mLogPath;
    QString mRestartProgram;
    CSplitLine* mTopLine = nullptr;
    CTextLabel* mMessage = nullptr;
    CRoundWidget* mPanel;
    CTextLabel* mDumpName;
    CSvgWidget* mDumpIcon;
    CTextSvgButton* mDumpCopyPath;
    CTextSvgButton* mDumpCopyFile;
    CTextLabel* mLogName;
    CSvgWidget* mLogIcon;
    CTextSvgButton* mLogCopyPath;
    CTextSvgButton* mLogCopyFile;
    CTextSvgButton* mOpenFolder;
    CTextLabel* mHint;
    CTextLabel* mFirst;
    CTextButton* mAddress = nullptr;
    CTextLabel* mSecond;
    CSplitLine* mBottomLine;
    CTextButton* mMail;
    CTextButton* mRestart;
};
