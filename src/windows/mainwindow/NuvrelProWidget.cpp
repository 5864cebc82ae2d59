/*
 * Keeps two parallel lists: mDescriptors says which effects the selected image has, mControls
 * holds the widgets that edit them. The player-create signal refills the descriptors from the
 * player's text blocks, then rebuildControls matches them to existing widgets, makes what is
 * absent and calls layoutPanel. The refresh-finished signal changes the overview picture when the
 * resource changes, and with a null resource runs the same rebuild. A resize, a scale change and a
 * changed panel height lead to layoutPanel, which places everything from mScale and the unscaled
 * heights the controls report.
 */
#include "src/windows/mainwindow/NuvrelProWidget.h"

#include <algorithm>

#include <QImage>
#include <QScrollBar>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Resource.h"
#include "src/app/services/AppServices.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/windows/mainwindow/ImageNavigator.h"
#include "src/windows/mainwindow/NuvelExpProWidget.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"
#include "src/windows/mainwindow/NuvrelEixfControl.h"
#include "src/windows/mainwindow/NuvrelFaceEnControl.h"
#include "src/windows/mainwindow/NuvrelHeadTextControl.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelSuperAiControl.h"
#include "src/windows/mainwindow/NuvrelTextControl.h"
#include "src/windows/imagelist/ThumbnailMaker.h"

namespace {
// These ids tie the pieces together: a descriptor carries one, makeControl picks the widget class
// by it, and findControl matches on it. kTextId is the one that can occur several times in a list,
// once per text block.
const QByteArray kSuperId = "SuperResolutionAIZELQ_1";
const QByteArray kFaceId = "faceEnhancer";
const QByteArray kExifId = "ImageExif";
const QByteArray kTextId = "TextEffect";
constexpr int kTextHeadHeight = 34;
// The overview's picture fits this square: sharp in the navigator at any interface scale.
constexpr int kNavigatorSide = 640;
}  // namespace

NuvrelProWidget::NuvrelProWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    // The lambda captures its own copy of the services, so it doesn't depend on the constructor's
    // reference argument staying alive. setControlFactory can replace it; controls already made
    // are kept and only later ones come from the new factory.
    mFactory = [services](const ProEffectData& data, QWidget* owner) {
        return makeControl(services, data, owner);
    };
    mScroll = new CScrollArea(this, false);
    mScroll->setFrameShape(QFrame::NoFrame);
    mScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScroll->verticalScrollBar()->setStyleSheet(scrollBarStyleSheet(4, 30, QStringLiteral("rgb(32,32,32)")));
    mContent = new QWidget();
    mContent->setStyleSheet(QStringLiteral("background:rgb(41,41,41);"));
    mScroll->setWidget(mContent);
    mScroll->setWidgetResizable(false);
    mNavigatorFrame = new CRoundWidget(mContent, QColor(53, 53, 54), 4);
    mNavigator = new ImageNavigator(mServices, mNavigatorFrame);
    mTextHead =
        new NuvrelHeadTextControl(mServices, ProEffectData{nullptr, nullptr, nullptr, kTextId}, mContent);
    // The text head stays outside mControls, so layoutPanel gives it its place and height by hand.
    // It starts disabled and is enabled in onPlayerRefreshFinSlt once a resource is shown.
    mTextHead->setProHeight(kTextHeadHeight);
    mTextHead->setEnabled(false);
    mExportPanel = new NuvelExpProWidget(mServices, this);
    mExportPanel->setStyleSheet(QStringLiteral("NuvelExpProWidget {background:rgb(61,62,63);}"));
    connect(mExportPanel, &NuvelExpProWidget::sendExproHeightChanged, this,
            &NuvrelProWidget::onProBaseHieghtChanged);
    mLeftLine = new CSplitLine(this, 0, true);
    mLeftLine->setSplitColor(QColor(0, 0, 0));
    mBottomLine = new CSplitLine(this, 0, true);
    mBottomLine->setSplitColor(QColor(0, 0, 0));

    connect(&mServices.events, &AppEvents::sendPlayerRefrushFinish, this,
            &NuvrelProWidget::onPlayerRefreshFinSlt);
    connect(&mServices.events, &AppEvents::sendProNeedRefrush, this, &NuvrelProWidget::onProNeedRefrushSlt);
    connect(&mServices.events, &AppEvents::sendproCreateRefrush, this, &NuvrelProWidget::onPlayerCreateSlt);
}

void NuvrelProWidget::onPlayerCreateSlt(std::shared_ptr<BlockAttribute> block) {
    // Cleared before the player is checked: without a player the old descriptors go, so a later
    // onProNeedRefrushSlt finds nothing to refresh, while the existing controls stay where they
    // are.
    mDescriptors.clear();
    NuvrelPlayerWidget* player = NuvrelPlayerWidget::of(mServices.player);
    if (!player || !player->getPlayer()) return;
    mDescriptors.append(ProEffectData{nullptr, nullptr, nullptr, kSuperId});
    mDescriptors.append(ProEffectData{nullptr, nullptr, nullptr, kFaceId});
    mDescriptors.append(ProEffectData{nullptr, nullptr, nullptr, kExifId});
    auto blocks = player->getBlocks();
    // Every text drawn over the picture is listed with its own editor, in the order they were
    // added, also after a refresh deselected them; the announced one is drawn too.
    if (blocks && !blocks->empty()) {
        // Works on a copy of the block list, so adding the announced block leaves the player's own
        // list as it is. The find keeps a block that is already listed from getting a second
        // editor.
        std::vector<std::shared_ptr<BlockAttribute>> listed(blocks->begin(), blocks->end());
        if (block && std::find(listed.begin(), listed.end(), block) == listed.end()) listed.push_back(block);
        for (const auto& text : listed) {
            if (text)
                mDescriptors.append(
                    ProEffectData{blocks, text, text->GetAttribute("TextAttribute"), kTextId});
        }
    }
    rebuildControls();
}

// The block comparison keeps two texts apart, which share kTextId; without it the second text
// would take over the first one's editor. Returns null when no control matches, and
// rebuildControls then makes one.
NuvrelBaseProWidget* NuvrelProWidget::findControl(const ProEffectData& descriptor) const {
    for (NuvrelBaseProWidget* control : mControls) {
        // A text's editor belongs to its block; the other effects have one control each.
        if (control->getEffectId() == descriptor.effectId &&
            (descriptor.effectId != kTextId || control->getProData().block == descriptor.block))
            return control;
    }
    return nullptr;
}

// Builds the new order from the descriptors first, reusing matched controls so that their widget
// state survives, then deals with the leftovers. With super, face, exif and texts A and B before,
// and only B now, the result is super, face, exif, B, and A's editor is deleted. An id the factory
// makes nothing for is skipped and its descriptor stays without a control.
void NuvrelProWidget::rebuildControls() {
    QList<NuvrelBaseProWidget*> ordered;
    for (const ProEffectData& descriptor : mDescriptors) {
        NuvrelBaseProWidget* control = findControl(descriptor);
        if (control) {
            control->setProData(descriptor);
        } else {
            control = createControl(descriptor);
            if (!control) continue;
        }
        control->setProShown(true);
        ordered.append(control);
    }
    // The editors of texts no longer drawn go; the other controls wait hidden for their effect.
    for (NuvrelBaseProWidget* control : mControls) {
        if (ordered.contains(control)) continue;
        if (control->getEffectId() == kTextId) {
            // Hidden at once because deleteLater leaves the widget alive until the event loop runs
            // again. It isn't added to the new list, so no later layout touches it.
            control->hide();
            control->deleteLater();
            continue;
        }
        control->setProShown(false);
        ordered.append(control);
    }
    mControls = ordered;
    layoutPanel();
}

NuvrelBaseProWidget* NuvrelProWidget::makeControl(const AppServices& services, const ProEffectData& data,
                                                  QWidget* parent) {
    if (data.effectId == kSuperId) return new NuvrelSuperAiControl(services, data, parent);
    if (data.effectId == kFaceId) return new NuvrelFaceEnControl(services, data, parent);
    if (data.effectId == kExifId) return new NuvrelEixfControl(services, data, parent);
    if (data.effectId == kTextId) return new NuvrelTextControl(services, data, parent);
    return nullptr;
}

NuvrelBaseProWidget* NuvrelProWidget::createControl(const ProEffectData& data) {
    if (!mFactory) return nullptr;
    NuvrelBaseProWidget* control = mFactory(data, mContent);
    if (!control) return nullptr;
    // A control made after the last scale change would otherwise keep its initial scale. The
    // height signal is connected only afterwards, so this first scaling doesn't start a layout;
    // rebuildControls does one at its end.
    control->updateUI(mScale);
    connect(control, &NuvrelBaseProWidget::sendProControlHeightChanged, this,
            &NuvrelProWidget::onProBaseHieghtChanged);
    return control;
}

// Gives the current descriptors to their controls again without making, ordering or laying out
// anything. A descriptor with no control is passed over.
void NuvrelProWidget::onProNeedRefrushSlt() {
    for (const ProEffectData& descriptor : mDescriptors) {
        if (NuvrelBaseProWidget* control = findControl(descriptor)) {
            control->setProData(descriptor);
            control->setProShown(true);
        }
    }
}

void NuvrelProWidget::rebuildNavigatorPixmap() {
    // Emptied first, so a missing resource or an unreadable picture leaves a null pixmap, which
    // fitNavigator takes as "fill the frame", and not the previous image's picture.
    mNavigatorPixmap = QPixmap();
    if (!mShownResource) return;
    // Read at the overview's size, upright as the image list shows it: a whole-size read is refused
    // by Qt's allocation limit for a panorama (17000 x 2400 needs 163 MB) and left the overview empty.
    const QString path = QString::fromStdString(mShownResource->GetFullPath());
    const QImage image = ThumbnailMaker::make({nullptr, path, QSize(kNavigatorSide, kNavigatorSide), 0});
    if (image.isNull()) return;
    mNavigatorPixmap = QPixmap::fromImage(image);
}

void NuvrelProWidget::fitNavigator() {
    const QSize box = mNavigatorFrame->size();
    if (mNavigatorPixmap.isNull()) {
        mNavigator->setGeometry(0, 0, box.width(), box.height());
        return;
    }
    int w = 0;
    int h = 0;
    getScaledSize(box, mNavigatorPixmap.size(), w, h);
    // Centres the fitted picture in the frame. In a 384 by 98 frame a picture fitted to 130 by 98
    // goes to x (384 - 130) / 2 = 127 and y 0.
    mNavigator->setGeometry((box.width() - w) / 2, (box.height() - h) / 2, w, h);
}

void NuvrelProWidget::onPlayerRefreshFinSlt(std::shared_ptr<Resource> resource) {
    // The picture is read again only when the resource itself changes, since this signal also
    // comes for repeated refreshes of one image. The pixmap is still handed to the navigator each
    // time. A null resource goes on to rebuild the controls too.
    if (resource != mShownResource) {
        mShownResource = resource;
        rebuildNavigatorPixmap();
        fitNavigator();
        mTextHead->setEnabled(resource != nullptr);
    }
    mNavigator->setNavPixmap(mNavigatorPixmap);
    if (!resource) onPlayerCreateSlt(nullptr);
}

void NuvrelProWidget::onProBaseHieghtChanged() {
    layoutPanel();
}

void NuvrelProWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutPanel();
}

void NuvrelProWidget::layoutPanel() {
    const double s = mScale;
    // Resizing the content can change the scroll range and clamp the position, so the value is
    // kept here and put back last. The bar is switched off meanwhile and returns to as-needed
    // before the value is restored.
    const int scrollValue = mScroll->verticalScrollBar()->value();
    mScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mNavigatorFrame->setGeometry(int(8 * s), int(4 * s), width() - 2 * int(8 * s), int(98 * s));
    fitNavigator();
    int y = mNavigatorFrame->y() + mNavigatorFrame->height();
    if (mExportPanel->width() != width()) mExportPanel->setFixedWidth(width());
    mExportPanel->move(0, height() - mExportPanel->height());
    if (!mControls.isEmpty()) mExportPanel->setTitlePosX(mControls.first()->getValueX());
    const int contentWidth = width();
    // Stacks the shown controls and lets hidden ones take no room. At scale 1 the navigator frame
    // ends at 4 + 98 = 102, so the first control starts at 110; if it is 100 high, the next starts
    // at 218.
    for (NuvrelBaseProWidget* control : mControls) {
        if (!control->isProShown()) {
            control->hide();
            continue;
        }
        y += int(8 * s);
        control->setProSize(contentWidth, int(control->getProHeight() * s));
        control->move(0, y);
        control->show();
        y += control->height();
    }
    y += int(8 * s);
    mTextHead->setProSize(contentWidth, int(kTextHeadHeight * s));
    mTextHead->move(0, y);
    y += mTextHead->height() + int(8 * s);
    // The scroll area doesn't resize its widget (setWidgetResizable is false), so the content gets
    // its height here; y has by now passed the text head and its lower gap.
    mContent->resize(contentWidth, y);
    mScroll->setGeometry(0, 0, width(), mExportPanel->y());
    mScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScroll->verticalScrollBar()->setValue(scrollValue);
    mLeftLine->setGeometry(0, 0, 1, height());
    mBottomLine->setGeometry(0, mExportPanel->y() - 1, width(), 1);
}

void NuvrelProWidget::updateUI(const double& scale) {
    // The scale is stored first and the layout runs last, because layoutPanel reads both mScale
    // and the heights the children have after their own scaling.
    mScale = scale;
    for (NuvrelBaseProWidget* control : mControls) control->updateUI(scale);
    mTextHead->updateUI(scale);
    mNavigator->updateUI(scale);
    mExportPanel->updateUI(scale);
    layoutPanel();
}
