#pragma once
// The update dialog: asks the update service for the newest version, shows the answer (version
// texts, the restricted rich-text title and change log, the banner) and on "Update Now" opens the
// version's page, or first refreshes the updater program with a progress strip at its bottom.

#include <memory>

#include <QImage>
#include <QTimer>

#include "src/ui/kit/CNuvrelDialog.h"

class AppEvents;
class IAppUpdater;
class CTextButton;
class CTextLabel;
class CSplitLine;
class QLabel;
class UpdateError;
class UpdateInfo;
class VersionInfo;
class upLogWidget;

class UpdateWidget : public CNuvrelDialog {
    Q_OBJECT
public:
    // Banner pictures above this many pixels are not decoded.
    static constexpr qint64 kMaxBannerPixels = 4096LL * 4096LL;

    UpdateWidget(IAppUpdater& updates, AppEvents& events, QWidget* parent = nullptr);
    ~UpdateWidget() override;

    CTextButton* getMainButton() const { return mMainBtn; }
    CTextLabel* getStatusText() const { return mStatus; }
    CTextLabel* getUpgradeText() const { return mUpgrade; }
    CTextLabel* getCheckText() const { return mCheck; }
    QLabel* getTitleLabel() const { return mTitle; }
    upLogWidget* getLogView() const { return mLog; }
    QLabel* getBanner() const { return mHead; }
    int getResult() const { return mResultValue; }
    bool isDownloading() const { return mDownloading; }
    bool isFailed() const { return mFailed; }
    QString getLink() const { return mLink; }

public slots:
    void onUpdate_info_ready(const UpdateInfo* info);
    void onUpNowBtnClick();
    void upCheckLabel();
    void onUpgradeProcess(qlonglong cur, qlonglong total);
    void onUpgradeDownloadResult(bool rst);
    void onUpdateLogUrlsFetched(bool rst);

protected:
    void dialogCloseBtnClick() override;
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void widgetMovePress() override;
    void widgetMoveRelease() override;

private:
    IAppUpdater& mUpdates;
    void startCheck();
    void stopChecking();
    void showVersionInfo(const VersionInfo& version);

    std::unique_ptr<VersionInfo> mVersion;
    std::unique_ptr<UpdateError> mError;
    int mDots = 0;
    int mResultValue = 0;
    bool mNeedsUpdate = false;
    bool mDownloading = false;
    bool mFailed = false;
    bool mAnswered = false;
    bool mMoving = false;
    qlonglong mCur = 0;
    qlonglong mTotal = 0;
    QString mLink;
    bool mHasLink = false;
    QTimer mCheckTimer;

    QLabel* mHead;  // the banner, until the kit's picture head is part of the program
    CTextLabel* mStatus = nullptr;
    CTextLabel* mUpgrade = nullptr;
    CTextLabel* mCheck = nullptr;
    QLabel* mTitle;
    CSplitLine* mSplit;
    upLogWidget* mLog;
    CTextButton* mMainBtn;
};
