/*
 * One object stands in for nine of the application's service interfaces and answers each question
 * with a fixed value, so window code that asks for services can be built and shown without an
 * application behind it. A test creates the object, calls services() and passes the resulting
 * bundle to the window. Control then runs two ways: the window's calls end here in a constant or
 * an empty body, while its announcements go to the events member, which turns them into signals.
 * Setters keep nothing, so the answers do not depend on the order of calls. The object has to
 * outlive every window that was given its bundle.
 */
#pragma once
// The application's services without an application object, for the test programs that run their
// dialogs and overlays on a plain QApplication: no device (index -1, the CPU), no model managers
// (the tests give their own lookups), the default choices, no list, and messages, dialogs and
// links that do nothing. What a window announces is emitted on the events object itself; the
// settings are the process's settings objects, over the test's store.
#include <memory>
#include <string>
#include <vector>

#include "src/app/services/AppServices.h"
#include "src/app/settings/CGlobal.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"

// Each announcement emits the matching signal, which is inherited from AppEvents, and does nothing
// else. Slots connected directly have therefore run by the time the announce call returns.
class DetachedEvents : public AppEvents {
public:
    void announcePlayerRefrushFinish(ResourcePtr res) override { emit sendPlayerRefrushFinish(res); }
    void announcePlayerViewRefrush() override { emit sendplayerViewRefrush(); }
    void announcePlayerSelectResChanged(CellPtr cell) override { emit sendPlayerSelectResChanged(cell); }
    void announcePlayerResolutionChanged(QSize size) override { emit sendPlayerResolutionChanged(size); }
    void announceProCreateRefrush(BlockPtr textBlock) override { emit sendproCreateRefrush(textBlock); }
    void announceProNeedRefrush() override { emit sendProNeedRefrush(); }
    void announceResViewSelect(CellPtr cell) override { emit sendResViewSelect(cell); }
    void announcePlayerResSelect(CellPtr cell) override { emit sendPlayerResSelect(cell); }
    void announceResPopMenuSelect(CellPtr cell) override { emit sendResPopMenuSelect(cell); }
    void announceResPopMenuUnExpand() override { emit sendResPopMenuUnExpand(); }
    // The list is taken by value, so it can be moved on into the signal without touching a list
    // the caller still holds.
    void announceProSuperLoad(std::vector<VideoAIEffect::Operation> models) override {
        emit sendProSuperLoad(std::move(models));
    }
    void announceDelResEnabeld(bool enabled) override { emit sendDelResEnabeld(enabled); }
    void announcePlayerTipShow(bool show) override { emit sendPlayerTipShow(show); }
    void announceUpScalingPipeline() override { emit sendUpScalingPipeline(); }
};

// The getters are independent of the setters: after setUpScale(4), getUpScale() still returns 2. A
// test that needs a choice to stick has to override both in a subclass.
class DetachedServices : public IAppModels,
                         public IAppChoices,
                         public IAppDevices,
                         public IAppImages,
                         public IAppExport,
                         public IAppDialogs,
                         public IAppWindowState,
                         public IAppPlayer,
                         public IAppUpdates {
public:
    // The nine equal arguments differ only in the interface each converts to, which the member at
    // that position in AppServices decides. The settings are fetched from CGlobal on each call.
    AppServices services() {
        const AppSettings settings = CGlobal::getInstance()->settings();
        return AppServices{*this, *this, *this, *this, *this, *this, *this, *this, *this, events, settings};
    }
    // Public, so that a test can connect to the signals or emit them itself. It lives exactly as
    // long as the services object.
    DetachedEvents events;

    // Models.
    AIModelManager* getAIModelManager() const override { return nullptr; }
    // Null for any name asked for, so code under test has to cope with having no manager.
    std::shared_ptr<ModelManager> getModelManager(const std::string&) override { return nullptr; }
    int getStyleIndex(const QByteArray&) override { return 0; }
    // True, unlike the other yes-or-no answers about work to be done, so a caller that goes on
    // only when this check passes is not stopped here.
    bool checkLocalModels(QWidget*) override { return true; }
    void updateUseLocalModelOnly() override {}
    void onResourceSelected() override {}
    void reinitImageAi() override {}
    void startLoadModel() override {}
    void startDownCurDeviceModel() override {}
    // Choices.
    int getUpScale() const override { return 2; }
    void setUpScale(int) override {}
    bool getUseTwoPass() const override { return false; }
    void setUseTwoPass(bool) override {}
    QByteArray getCurrentStyle() override { return QByteArray(); }
    void setCurrentStyle(const QByteArray&) override {}
    QByteArray getTwoPassStyle() override { return QByteArray(); }
    void setTwoPassStyle(const QByteArray&) override {}
    // Neither reference is written: the caller keeps the values it put in beforehand, and has to
    // initialise them.
    void getCustomScale(int&, int&) const override {}
    void setCustomScale(int, int) override {}
    bool getFaceEnhanEnabled() const override { return false; }
    int getFaceEnhanBlend() const override { return 1; }
    void setFaceEnhanEnabled(bool) override {}
    void setFaceEnhanBlend(int) override {}
    // Devices.
    QString getHardwareName() const override { return QStringLiteral("CPU"); }
    // Belongs with the name "CPU" and the one-entry device list around it; change the three
    // together or the window sees a contradictory device.
    int getHardwareIndex() const override { return -1; }
    QStringList getDeviceNames() const override { return {QStringLiteral("CPU")}; }
    // Ignores the name passed in and reports the processor's brand for any device. This call is
    // the reason for including CExpProcessWidget.h.
    QString getDeviceDisplayName(const QString&) const override { return CExpProcessWidget::getCpuBrandName(); }
    bool switchDevice(const QString&, bool) override { return false; }
    DeviceMemoryInfo getGpuMemoryInfo() override { return DeviceMemoryInfo{}; }
    // Images.
    void openImageFiles(std::shared_ptr<LocalResourceFolder>) override {}
    void openImageFolder(std::shared_ptr<LocalResourceFolder>) override {}
    void loadFiles(const QStringList&, std::shared_ptr<Cell>, bool) override {}
    std::shared_ptr<LocalResourceFolder> getCurrentFolder() const override { return nullptr; }
    bool isResourceLoading() const override { return false; }
    std::shared_ptr<LocalResourceManager> getLocalResourceManager() const override { return nullptr; }
    // Zero agrees with the null folder and the empty project list, so the different ways of asking
    // for images tell the same story.
    int countImages() const override { return 0; }
    int getLocalResources() const override { return 0; }
    std::vector<std::shared_ptr<Cell>> getProjectResources() const override { return {}; }
    void onLocalResourceMissing(const std::vector<std::string>&, bool) override {}
    void addImages() override {}
    void selectAllImages() override {}
    void removeSelectedImages() override {}
    bool loadPreviousResources() override { return false; }
    void loadLocalResources() override {}
    void saveLocalResources() override {}
    // Export.
    void startExport(const std::vector<std::shared_ptr<Cell>>&, bool) override {}
    // False means that a caller which exports only after a successful preparation stops at this
    // point.
    bool prepareExport() override { return false; }
    bool hasUnexportedImages() const override { return false; }
    void setUnexportedImages(bool) override {}
    void setExportStarted(bool) override {}
    void setTaskbarProgress(int, int) override {}
    void setTaskbarState(int) override {}
    void showMinimized() override {}
    // Dialogs.
    QWidget* getMainWindow() const override { return nullptr; }
    QString getDisplayName() const override { return QString(); }
    // Returns at once without opening a box, so a test never hangs in a modal loop. The result -1
    // is below any valid list index.
    int showMessage(const QString&, const QString&, const QString&, const QStringList&, int, const QString&, QWidget*,
                    bool) override {
        return -1;
    }
    // The bool reference is left as the caller set it.
    int showMessageWithCheck(const QString&, const QString&, const QString&, bool&, const QStringList&, int,
                             const QString&, QWidget*, bool, const QString&) override {
        return -1;
    }
    // Gives back an empty map rather than the colours passed in, and writes nothing through the
    // bool and int pointers.
    std::map<float, QColor> showColorDialog(const std::map<float, QColor>&, bool, int, bool*, int*, QWidget*,
                                            int) override {
        return {};
    }
    void showAboutDialog() override {}
    void showSettings() override {}
    void showProxySettings() override {}
    void showModelDownloadAll() override {}
    void runHardwareCheck(bool) override {}
    void changeLanguage(const QString&, QWidget*) override {}
    void openLink(const QString&, const QString&, const QString&, const QString&) override {}
    void openGuide() override {}
    // Window.
    bool getListExpanded() const override { return true; }
    void setListExpanded(bool) override {}
    void initMoveDialogPos() override {}
    void moveDialogWithMainWindow() override {}
    void recordDialogOffset() override {}
    void setPanels(IAppPanels*) override {}
    // Player.
    QWidget* getPlayerWidget() const override { return nullptr; }
    void setPlayerWidget(QWidget*) override {}
    IPreviewPlayer* getPreviewPlayer() const override { return nullptr; }
    void setPreviewPlayer(IPreviewPlayer*) override {}
    void refreshPlayer() override {}
    void refreshPlayerTextBlocks(std::shared_ptr<BlockAttribute>) override {}
    // Updates.
    void checkUpdate() override {}
    QString getNewestVersion() const override { return QString(); }
};
