#pragma once
// The right-hand column of the main window: the navigator thumbnail on top, below it a scroll
// area with one collapsible property control per effect of the selected image (AI model and
// upscale, face restoration, image information, the selected text) and the text head, and the
// export panel pinned to the bottom. It follows the preview only through application signals;
// controls are made once per effect and hidden, never removed.

#include <functional>
#include <memory>

#include <QList>
#include <QPixmap>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/windows/mainwindow/ProEffectData.h"

class BlockAttribute;
class CRoundWidget;
class CScrollArea;
class CSplitLine;
class ImageNavigator;
class NuvelExpProWidget;
class NuvrelHeadTextControl;
class NuvrelBaseProWidget;
class Resource;

class NuvrelProWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    // Makes the control of an effect id (null for ids without one).
    using ControlFactory = std::function<NuvrelBaseProWidget*(const ProEffectData& data, QWidget* parent)>;

    explicit NuvrelProWidget(const AppServices& services, QWidget* parent = nullptr);

    void updateUI(const double& scale) override;
    void setControlFactory(ControlFactory factory) { mFactory = std::move(factory); }

    // For the window and the tests.
    const QList<NuvrelBaseProWidget*>& controls() const { return mControls; }
    const QList<ProEffectData>& descriptors() const { return mDescriptors; }
    CRoundWidget* navigatorFrame() const { return mNavigatorFrame; }
    ImageNavigator* navigator() const { return mNavigator; }
    NuvelExpProWidget* exportPanel() const { return mExportPanel; }
    // The controls of the effects that have one (the text control comes with the text panels).
    static NuvrelBaseProWidget* makeControl(const AppServices& services, const ProEffectData& data,
                                            QWidget* parent);
    QWidget* content() const { return mContent; }
    std::shared_ptr<Resource> shownResource() const { return mShownResource; }
    QPixmap navigatorPixmap() const { return mNavigatorPixmap; }

public slots:
    void onPlayerCreateSlt(std::shared_ptr<BlockAttribute> block);
    void onPlayerRefreshFinSlt(std::shared_ptr<Resource> resource);
    void onProNeedRefrushSlt();
    void onProBaseHieghtChanged();
    void onPlayerViewInfoChanged() {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppServices mServices;
    void rebuildControls();
    // The control shown for a descriptor: by effect id, and for a text by its block too.
    NuvrelBaseProWidget* findControl(const ProEffectData& descriptor) const;
    NuvrelBaseProWidget* createControl(const ProEffectData& data);
    void layoutPanel();
    void fitNavigator();
    void rebuildNavigatorPixmap();

    CScrollArea* mScroll = nullptr;
    QWidget* mContent = nullptr;
    CRoundWidget* mNavigatorFrame = nullptr;
    ImageNavigator* mNavigator = nullptr;
    NuvrelHeadTextControl* mTextHead = nullptr;
    NuvelExpProWidget* mExportPanel = nullptr;
    CSplitLine* mLeftLine = nullptr;
    CSplitLine* mBottomLine = nullptr;
    QPixmap mNavigatorPixmap;
    std::shared_ptr<Resource> mShownResource;
    QList<NuvrelBaseProWidget*> mControls;
    QList<ProEffectData> mDescriptors;
    ControlFactory mFactory;
};
