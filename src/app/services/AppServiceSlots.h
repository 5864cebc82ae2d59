#pragma once
// The application's small services for the panels: the user's choices (kept in the settings store,
// their one home, and read back from it) with a refresh of the preview, menu commands forwarded to the main window, the guide and
// support links, the unexported-images and resources-added flags, taskbar progress while the
// window is minimised, the run button's state and the model-load request. GUI thread only.

#include <memory>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "src/app/hardware/StoreLink.h"
#include "src/foundation/utils/SettingsSubscription.h"

class AppModelServices;
class CConfigurations;
class IAppPanels;
class LocalResourceManager;

class AppServiceSlots : public QObject {
    Q_OBJECT
public:
    AppServiceSlots(StoreLink store, AppModelServices* models, QObject* parent = nullptr);

    // The main window and player panel; null while there is none. Also starts listening to the
    // store the link gives now (the application has made it by the time it has a main window).
    void setPanels(IAppPanels* panels);

    // The user's choices: each setter writes the settings store (and saves it), each getter reads
    // it; without a store the getters answer the defaults. A change of the scale, the two-pass
    // switch or the style refreshes the scaling pipeline, and one of the face settings the face
    // enhancement, whichever path wrote it (a change the store tells of).
    void setUpScale(int factor);
    void setUseTwoPass(bool on);
    void setCurrentStyle(const QByteArray& style);
    void setTwoPassStyle(const QByteArray& style);
    void setCustomScale(int width, int height);
    void setFaceEnhanEnabled(bool on);
    void setFaceEnhanBlend(int level);
    int getUpScale() const;
    bool getUseTwoPass() const;
    void getCustomScale(int& width, int& height) const;
    bool getFaceEnhanEnabled() const;
    int getFaceEnhanBlend() const;

    // Commands forwarded to the main window.
    void addImages();
    void selectAllImages();
    void removeSelectedImages();
    void showMinimized();

    // The links the application opens for its guide and support mail (through the kit, which
    // reports a link nothing could open).
    static QString guideAddress();
    static QString supportMailLink();

    // State and signals.
    void setUnexportedImages(bool value) { unexportedImages = value; }
    bool hasUnexportedImages() const { return unexportedImages; }
    void emitLoadResAddFinish();
    void resetLoadResAddFinish() { resourcesAddedOnce = false; }
    void setTaskbarProgress(int value, int maximum);
    void setTaskbarState(int state);
    // Whether the list holds an image: a resource, or a folder with at least one child.
    static bool hasRunnableImages(LocalResourceManager* resources);
    void updateRunEnabled(LocalResourceManager* resources);

public slots:
    void startLoadModel();
    void startDownCurDeviceModel();

signals:
    void loadResAddFinish(bool initPlayer);
    void sendRunEnabled(bool enabled);

private:
    void save();
    // Listens to the link's current store (again, when the link now gives another one).
    void watchStore();
    void onSettingChanged(const std::string& key);

    StoreLink store;
    AppModelServices* models;
    IAppPanels* panels = nullptr;
    std::weak_ptr<CConfigurations> watched;  // the link owns the store
    SettingsSubscription watch;
    bool unexportedImages = false;
    bool resourcesAddedOnce = false;
};
