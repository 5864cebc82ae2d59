#pragma once
// The main window's title bar: the menu button with the main menu (File, hardware, settings,
// updates, models, language, help, about), the test and version labels, "Upgrade available" or
// "Home", and the window buttons. Disabled with the rest of the window while models load.

#include <optional>

#include <QString>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CSplitLine;
class CSvgButton;
class CTextButton;
class CTextLabel;
class CTextSvgButton;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

class MainHeadWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit MainHeadWidget(const AppServices& services, QWidget* parent = nullptr);

    void setHeadEnabled(bool enabled);
    void setZoomState(int state);
    void updateUI(const double& scale) override;

    // For the window and its tests.
    QMenu* mainMenu() const { return mMainMenu; }
    QMenu* fileMenu() const { return mFileMenu; }
    QMenu* languageMenu() const { return mLanguageMenu; }
    QAction* selectAllAction() const { return mSelectAllAction; }
    QAction* removeSelectedAction() const { return mRemoveAction; }
    CTextSvgButton* menuButton() const { return mMenuButton; }
    CTextButton* upgradeButton() const { return mUpgradeButton; }
    CTextButton* homeButton() const { return mHomeButton; }
    CSvgButton* maximiseButton() const { return mMaxButton; }
    CSvgButton* closeButton() const { return mCloseButton; }
    // The diagnostic label with the build's stamp, shown in diagnostic mode ("boss").
    CTextLabel* versionLabel() const { return mVersionLabel; }
    bool isNewerVersion() const { return mNewerVersion; }
    bool actionsEnabled() const { return mActionsEnabled; }
    QString language() const { return mLanguage; }
    // The address the Home button opens.
    QString homePageAddress() const;
    // Prepares the menu as opening it would (check marks, the two list actions, the width).
    void prepareMainMenu();

signals:
    void sendCloseWindow();

public slots:
    void onMenuBtnClick();
    void onHeadBtnClick();
    void onFileMenuShow();
    void onFileMenuHide();
    void onCheckVersionSlt(QString version);
    void onLanguageChanged(QAction* action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppServices mServices;
    void buildMenus();
    // Whether a version text names a version newer than the running one; not a version: false.
    static bool isNewer(const QString& version);

    CSvgButton* mMinButton = nullptr;
    CSvgButton* mMaxButton = nullptr;
    CSvgButton* mCloseButton = nullptr;
    CTextButton* mUpgradeButton = nullptr;
    CTextButton* mHomeButton = nullptr;
    CTextLabel* mTestLabel = nullptr;
    CTextLabel* mVersionLabel = nullptr;
    bool mEnabled = true;
    CTextSvgButton* mMenuButton = nullptr;
    QMenuBar* mMenuBar = nullptr;
    QMenu* mMainMenu = nullptr;
    QAction* mSelectAllAction = nullptr;
    QAction* mRemoveAction = nullptr;
    QMenu* mFileMenu = nullptr;
    QActionGroup* mLanguageGroup = nullptr;
    QString mLanguage = QStringLiteral("en");
    QMenu* mLanguageMenu = nullptr;
    QAction* mDownloadAllAction = nullptr;
    QAction* mProxyAction = nullptr;
    bool mActionsEnabled = true;
    bool mNewerVersion = false;
    CSplitLine* mSplitLine = nullptr;
    std::optional<int> mLastZoomState;
};
