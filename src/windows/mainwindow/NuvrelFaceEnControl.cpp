/*
 * Shows two stored choices and passes each change on to the preview. The controls take their
 * values from the choices service first and are connected afterwards, so restoring them neither
 * stores nor refreshes anything. After that, every change is stored and then the player widget is
 * asked to refresh.
 */
#include "src/windows/mainwindow/NuvrelFaceEnControl.h"

#include "src/app/services/AppServices.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace {

// Does nothing when the player service has no player widget behind it.
void refreshPreview(const IAppPlayer& player) {
    if (NuvrelPlayerWidget* panel = NuvrelPlayerWidget::of(player)) panel->playerTryRefresh(true);
}

}  // namespace

NuvrelFaceEnControl::NuvrelFaceEnControl(const AppServices& services, const ProEffectData& data,
                                         QWidget* parent)
    : NuvrelBaseProWidget(services.settings.fonts, data, parent), mServices(services) {
    UIStyle::getInstance()->createCheckBox(background, &enableBox, QString(), tr("Face Restoration"), 1);
    enableBox->setFontSize(11, true);
    enableBox->initSize(checkBoxWidth(enableBox->getText()), 20);
    enableBox->setChecked(mServices.choices.getFaceEnhanEnabled());

    blendBox = createProComboBox();
    // The position of an entry is the number stored as the blend choice, 0 for routine and 1 for
    // gradient, so reordering the entries would change the meaning of stored choices.
    blendBox->addItem(tr("Routine Overlay"));
    blendBox->addItem(tr("Gradient Overlay"));
    // What each way of putting the restored face back does, on the entry and on the box.
    blendBox->setItemData(0,
                          tr("Routine Overlay: the restored face is laid over the picture with a soft edge "
                             "and keeps its restored colours."),
                          Qt::ToolTipRole);
    blendBox->setItemData(1,
                          tr("Gradient Overlay: the restored face is blended into the picture, its colours "
                             "and light following the skin around it."),
                          Qt::ToolTipRole);
    blendBox->setCurrentIndex(mServices.choices.getFaceEnhanBlend());
    // The index signal is not connected yet, so the tooltip for the restored entry is set by hand.
    blendBox->setToolTip(blendBox->itemData(blendBox->currentIndex(), Qt::ToolTipRole).toString());
    blendBox->setEnabled(enableBox->isChecked());

    // The choice is stored before the refresh so that the preview can be processed with the new
    // value. The blend can be changed only while restoration is on.
    connect(enableBox, &CCheckBox::checkChange, this, [this](bool on) {
        mServices.choices.setFaceEnhanEnabled(on);
        blendBox->setEnabled(on);
        refreshPreview(mServices.player);
    });
    connect(blendBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        blendBox->setToolTip(blendBox->itemData(index, Qt::ToolTipRole).toString());
        mServices.choices.setFaceEnhanBlend(index);
        refreshPreview(mServices.player);
    });
    setProHeight(100);
}

void NuvrelFaceEnControl::updateProUI() {
    enableBox->updateUI(scale);
    blendBox->updateUI(scale);
}

void NuvrelFaceEnControl::resizeProControls() {
    enableBox->move(leftMargin, spacing);
    // The box stands in the value column, one row below the switch. At scale 1, with a label width
    // of 60, a margin of 12, a spacing of 8 and a switch 20 high, it is at x 68 + 12 = 80 and y 4
    // + 20 + 8 = 32.
    blendBox->move(static_cast<int>((labelWidth + 8) * scale + leftMargin),
                   static_cast<int>(4 * scale + enableBox->height() + spacing));
}
