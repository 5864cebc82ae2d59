/*
 * Declares a settings page whose child controls are raw pointers that start null and are handed
 * out as they stand by the accessors. Changes come in through the private handlers, while scale
 * and layout come in through the two overrides of SetBaseControl. Long work has members of its
 * own: one thread for copying, one for deleting, a ClearThread and a timer. The busy dialog is
 * held weakly, and its flag is atomic, so state touched by several threads needs no lock for that
 * flag.
 */
#pragma once
// The general settings page: language, folders, output name, output DPI, tile size and the
// model and export options. Every control stores its value the moment it changes. Three
// operations act on files: clearing the temporary and log folders, moving the model folder
// (every file copied before the new folder is stored) and deleting the local version-2 models.

#include <atomic>
#include <thread>

#include <QPointer>

#include "src/ui/kit/ClearDialog.h"
#include "src/app/settingwindow/SetBaseControl.h"

class CCheckBox;
class CComBox;
class CPathControl;
class CSplitLine;
class CTextButton;
class CTextLabel;
class ClearThread;
class COutNameWidget;
class QTimer;

class SetGenWidget : public SetBaseControl {
    Q_OBJECT
public:
    SetGenWidget(const AppSettings& settings, QWidget* parent, const QString& title);
    ~SetGenWidget() override;

    void clearFolder(const QString& path);

    CComBox* languageBox() const { return mLanguageBox; }
    CComBox* dpiBox() const { return mDpiBox; }
    CComBox* tileBox() const { return mTileBox; }
    CCheckBox* loadPreResBox() const { return mLoadPreResBox; }
    CCheckBox* showV2Box() const { return mShowV2Box; }
    CCheckBox* saveCacheBox() const { return mSaveCacheBox; }
    CCheckBox* autoRandBox() const { return mAutoRandBox; }
    CCheckBox* localOnlyBox() const { return mLocalOnlyBox; }
    CCheckBox* fastExportBox() const { return mFastExportBox; }
    CCheckBox* keepScaleBox() const { return mKeepScaleBox; }
    CPathControl* tempPath() const { return mTempPath; }
    CPathControl* logPath() const { return mLogPath; }
    CPathControl* outputPath() const { return mOutputPath; }
    CPathControl* modelPath() const { return mModelPath; }
    CTextButton* tempClearButton() const { return mTempClear; }
    CTextButton* logClearButton() const { return mLogClear; }
    COutNameWidget* outNameWidget() const { return mOutName; }
    // Null before a dialog exists and again once it has been destroyed, because the QPointer
    // clears itself; test the result at each use instead of storing it.
    ClearDialog* busyDialog() const { return mBusy; }
    ClearThread* clearThread() const { return mClearThread; }
    QTimer* clearTimer() const { return mTimer; }
    // Reads a plain bool, unlike the atomic mBusyShown, so it belongs to the thread that also
    // writes it.
    bool isTimerElapsed() const { return mTimerElapsed; }

protected:
    void upControlDpi() override;
    void upControlSize() override;

private:
    void onModelPathChanged(const QString& path);
    void onShowV2Changed(bool checked);
    void onLocalOnlyChanged(bool checked);
    void onClearFinished();
    void onTimerElapsed();
    void showModelPath(const QString& path);
    CCheckBox* makeCheckBox(const QString& text, bool checked);

    CTextLabel* mLanguageLabel = nullptr;
    CComBox* mLanguageBox = nullptr;
    CCheckBox* mLoadPreResBox = nullptr;
    CCheckBox* mShowV2Box = nullptr;
    CCheckBox* mSaveCacheBox = nullptr;
    CCheckBox* mAutoRandBox = nullptr;
    CCheckBox* mLocalOnlyBox = nullptr;
    CCheckBox* mFastExportBox = nullptr;
    CCheckBox* mKeepScaleBox = nullptr;
    CTextLabel* mDpiLabel = nullptr;
    CComBox* mDpiBox = nullptr;
    CTextLabel* mTileLabel = nullptr;
    CComBox* mTileBox = nullptr;
    CPathControl* mTempPath = nullptr;
    CTextButton* mTempClear = nullptr;
    CPathControl* mLogPath = nullptr;
    CTextButton* mLogClear = nullptr;
    CPathControl* mOutputPath = nullptr;
    CPathControl* mModelPath = nullptr;
    QPointer<ClearDialog> mBusy;
    ClearThread* mClearThread = nullptr;
    QTimer* mTimer = nullptr;
    bool mTimerElapsed = false;
    CSplitLine* mSplitLine = nullptr;
    COutNameWidget* mOutName = nullptr;
    // A std::thread that is still joinable ends the program when it is destroyed or assigned to.
    // Both threads must therefore be joined or detached before a second start and before the page
    // is gone, even if their work has long finished.
    std::thread mCopyThread;
    std::thread mDeleteThread;
    std::atomic<bool> mBusyShown{false};
};
