/*
 * Edits the choices of the super-resolution effect: device, model style, upscale, custom size and
 * optional second pass. The handlers store a choice and have the player refresh; syncFromSettings
 * copies the stored state back into the widgets with their signals blocked, so the two directions
 * don't feed each other. Style and upscale depend on each other: the style decides which upscales
 * are enabled, the upscale decides which styles are listed, and either may be reset to a value
 * that works. Switching to or from the custom size goes through an animation whose end handler
 * does the refresh.
 */
#include "src/windows/mainwindow/NuvrelSuperAiControl.h"

#include <algorithm>
#include <map>

#include <QFileInfo>
#include <QPropertyAnimation>

#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/SpeedTable.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/foundation/log/CLog.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/ui/kit/KitLinks.h"
#include "src/windows/mainwindow/CSuperAiCombox.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/SuperInfoDialog.h"
#include "src/ui/kit/PorSpinbox.h"

namespace {

// Can be null, as when the panel is built without a player, so the callers check it before use.
NuvrelPlayerWidget* playerPanel(const AppServices& services) {
    return NuvrelPlayerWidget::of(services.player);
}

// The super-resolution manager without the application's missing-manager log line: the panel
// also exists before the managers are loaded, and then simply shows empty lists.
std::shared_ptr<ModelManager> superResolutionManager(const AppServices& services) {
    AIModelManager* models = services.models.getAIModelManager();
    return models ? models->getModelManager("super_resolution") : nullptr;
}

void refreshPlayer(const AppServices& services, bool autoLoad) {
    if (NuvrelPlayerWidget* player = playerPanel(services)) player->playerTryRefresh(autoLoad);
}

}  // namespace

NuvrelSuperAiControl::NuvrelSuperAiControl(const AppServices& services, const ProEffectData& data,
                                           QWidget* parent)
    : NuvrelBaseProWidget(services.settings.fonts, data, parent), mServices(services) {
    // The styles allowed as a second pass. buildModelItems(true) filters by this list and not by
    // the chosen upscale.
    mTwoPassStyles = {"moreDetail-v3", "smooth-v3"};

    mHardwareLabel = createProLabel(labelWidth, rowTitles[0]);
    mDeviceBox = createProComboBox();
    // Shown by the name the hardware dialog and the export dialog give them, kept by their key.
    for (const QString& name : mServices.devices.getDeviceNames())
        mDeviceBox->addItem(mServices.devices.getDeviceDisplayName(name), name);
    // Entries are found by the device key and not by the displayed name, so the shown text can
    // change without losing the selection. A key that isn't listed gives index -1, which leaves
    // the box without a selection.
    mDeviceBox->setCurrentIndex(mDeviceBox->findData(mServices.devices.getHardwareName()));

    mRowSplitLine = new CSplitLine(background, 0, true);
    mRowSplitLine->setSplitColor(QColor(43, 43, 43));
    mUpscaleLabel = createProLabel(labelWidth, rowTitles[1]);
    mModelLabel = createProLabel(labelWidth, rowTitles[2]);

    // An upscale of -1 stands for the custom size here and in the scale list. The flag decides at
    // the end of the constructor whether the row starts open.
    mCustomMode = mServices.settings.models.getUseScale() == -1;

    mCustomRow = new QWidget(background);
    mCustomRow->setStyleSheet("QWidget {background:rgb(49,50, 51);}");
    mCustomRow->setAttribute(Qt::WA_StyledBackground, true);
    mResolutionLabel = new CTextLabel(mCustomRow, tr("Resolution"), QString(), QStringLiteral("en"));
    mResolutionLabel->setTextImage(QStringLiteral(":/res/svg/cusScale.svg"), 16);
    mResolutionLabel->setLangKey(CLanguage::getInstance()->getSavedLanguage());
    mResolutionLabel->setTextColor(QColor(128, 128, 128), QColor(77, 77, 77));
    mResolutionLabel->setTextPixSize(11, false);
    mResolutionLabel->initHeight(24, 8);
    mResolutionLabel->initWidth(96);
    // A custom size is made on the host, as a ratio's output is: any side up to the longest the
    // writers take; the preview's output size says when the pixel budget holds the result smaller.
    const QString limits = tr("%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is "
                              "reduced to the largest within that limit.")
                               .arg(32)
                               .arg(PixelBudget::kMaxSide)
                               .arg(PixelBudget::kMaxPixels / 1000000);
    // Loops over the addresses of the two members so that both boxes are made and set up alike.
    // They step by 2 and snap to it. -1 has to be allowed although the range starts at 32, because
    // setSpins(-1, -1) is how an unknown size is shown.
    for (PorSpinbox** spin : {&mWidthSpin, &mHeightSpin}) {
        *spin = new PorSpinbox(mCustomRow, spin == &mWidthSpin ? tr("W") : tr("H"), QString());
        (*spin)->initSize(88, 24);
        (*spin)->setRange(32, static_cast<double>(PixelBudget::kMaxSide), 0);
        (*spin)->setToolTip(limits);
        (*spin)->setBgColor(QColor(38, 38, 38));
        (*spin)->setPageStep(2);
        (*spin)->setSnapToStep(true);
        (*spin)->allowMinusOne();
        (*spin)->setIconLabelSize(24);
    }
    // Picks the first size that is known: the stored custom size if both sides are set, else the
    // size of the image in the player, else -1 for both.
    int w = -1;
    int h = -1;
    mServices.settings.models.getCustomScale(w, h);
    if (w != -1 && h != -1) {
        setSpins(w, h);
    } else {
        NuvrelPlayerWidget* player = playerPanel(mServices);
        const PairF size = player ? player->getImageSize() : PairF();
        if (size.x > 0 && size.y > 0)
            setSpins(static_cast<int>(size.x.value), static_cast<int>(size.y.value));
        else
            setSpins(-1, -1);
    }
    // The animation drives the row's geometry property directly; its valueChanged signal lets
    // onCustomRowAnimationStep move the controls below along with it.
    mCustomAnimation = new QPropertyAnimation(mCustomRow, "geometry", this);
    mCustomAnimation->setDuration(320);
    mCustomAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    const QString detail =
        tr("Gen more details, more clarity, more sharpness.\n Deblur + Denoise. Better skin & hair.");
    // "photo-v2" and "smooth-v2" are the light networks of the catalogue's "photo" and "smooth"
    // families, named after the family's title with the light badge.
    mDisplayNames = {{"moreDetail-v3", "Finegrain GAN  v3"},
                     {"moreDetail-v2", "Finegrain GAN  v2"},
                     {"smooth-v3", "Plushline  v3"},
                     {"smooth-v2", "Plushline  v2"},
                     {"photo-v3", "Verisim  v3"},
                     {"photo-v2", "Verisim  v2"}};
    mLightBadges = {{"moreDetail-v3", false},
                    {"moreDetail-v2", true},
                    {"smooth-v3", false},
                    {"smooth-v2", true},
                    {"photo-v3", true},
                    {"photo-v2", true}};
    mModelOrder = {{"moreDetail-v3", 0}, {"moreDetail-v2", 1}, {"smooth-v3", 2},
                   {"smooth-v2", 3},     {"photo-v3", 4},      {"photo-v2", 5}};
    // Each text is cut at its line breaks into one label per line. Only three labels are made, so
    // a fourth line wouldn't be shown.
    mDescriptionTexts = {
        {"moreDetail-v3", detail},
        {"moreDetail-v2", detail},
        {"smooth-v3",
         tr("Improved support for AI-generated images (AIGC), \n More clarity, smoother & better quality.")},
        {"smooth-v2", tr("Restore original, better fidelity, more clarity, \n smoother. Deblur + Denoise. "
                         "Eliminate flaws.")},
        {"photo-v3",
         tr("For photos. Better fidelity, more clarity. Restore original.\n Deblur+Denoise. Designed for "
            "high-quality images.")},
        {"photo-v2", tr("For photos, light and fast. Better fidelity, more clarity.\n Compressed and noisy "
                        "sources restored first.")},
    };

    // The scale box has to exist before the model list is built: buildModelItems can call
    // refreshScaleSupport, which fills and selects in mScaleBox. The name and badge tables above
    // are needed by then too.
    mScaleBox = createAiCombox(buildScaleItems());
    mModelBox = createAiCombox(buildModelItems(false));

    mTwoPassBox = createProComboBox();
    for (const SuperAIData& entry : buildModelItems(true)) mTwoPassBox->addItem(entry.text);
    // Set before the signal is connected further down, so showing the stored second-pass style
    // doesn't write it back or refresh the player.
    mTwoPassBox->setCurrentText(mDisplayNames.value(QString::fromUtf8(mServices.choices.getTwoPassStyle())));
    mTwoPassBox->setEnabled(mServices.choices.getUseTwoPass());

    mInfoButton = new CSvgButton(background);
    mInfoButton->setImagePrefixName(QStringLiteral("info"), true);
    connect(mInfoButton, &CSvgButton::clicked, this, &NuvrelSuperAiControl::onSuperStyleInfoBtnSlt);

    for (int i = 0; i < 3; ++i) {
        auto* label = new CTextLabel(background, QString(), QString(), QStringLiteral("en"));
        label->setLangKey(CLanguage::getInstance()->getSavedLanguage());
        label->setTextPixSize(10, false);
        label->initHeight(14, 4);
        label->setTextColor(QColor("#288dff"), QColor(77, 77, 77));
        mDescriptions.append(label);
        // Runs parallel to mDescriptions. syncFromSettings marks the labels that have a line, and
        // resizeProControls shows those and hides the others.
        mDescriptionUsed.append(false);
    }

    mTwoPassCheck = new CCheckBox(background, tr("2-Pass processing"), 1);
    mTwoPassCheck->setLangKey(CLanguage::getInstance()->getSavedLanguage());
    mTwoPassCheck->setFontSize(11, true);
    mTwoPassCheck->initSize(checkBoxWidth(mTwoPassCheck->getText()), 24);
    mTwoPassCheck->setChecked(mServices.choices.getUseTwoPass());

    connect(mTwoPassCheck, &CCheckBox::checkChange, this, &NuvrelSuperAiControl::onTwoPassToggled);
    connect(mWidthSpin, &PorSpinbox::spinValueEndChanged, this, &NuvrelSuperAiControl::onCustomSizeCommitted);
    connect(mHeightSpin, &PorSpinbox::spinValueEndChanged, this,
            &NuvrelSuperAiControl::onCustomSizeCommitted);
    connect(mCustomAnimation, &QPropertyAnimation::valueChanged, this,
            &NuvrelSuperAiControl::onCustomRowAnimationStep);
    connect(mCustomAnimation, &QPropertyAnimation::finished, this,
            &NuvrelSuperAiControl::onCustomRowAnimationFinished);
    connect(mScaleBox, &CSuperAiCombox::comboxModeChanged, this, &NuvrelSuperAiControl::onScaleItemChanged);
    connect(mModelBox, &CSuperAiCombox::comboxModeChanged, this, &NuvrelSuperAiControl::onModelItemChanged);
    connect(mTwoPassBox, &QComboBox::currentTextChanged, this, &NuvrelSuperAiControl::onTwoPassModelChanged);

    // Runs after the widgets are made, because it ends in resizeProControls, which moves them all.
    // That method's own guard looks at mTwoPassBox alone, which is made before the info button and
    // the check box, so no layout may be started between them.
    reloadModelLists();

    // Connected after the device box was filled and its entry selected, so building the panel
    // doesn't switch the device.
    connect(mDeviceBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { onDeviceChanged(mDeviceBox->itemData(index).toString()); });
    connect(&mServices.events, &AppEvents::sendAiModelProChagned, this,
            &NuvrelSuperAiControl::onProAiModelChanged);
    connect(&mServices.events, &AppEvents::sendPlayerSelectResChanged, this,
            &NuvrelSuperAiControl::onPlayerResResourceSlt);

    int total = kBaseHeight;
    const QString current = QString::fromUtf8(mServices.choices.getCurrentStyle());
    // More than two description lines need extra height; the two-line texts fit in the base
    // height. The total is unscaled, whereas mCustomRowHeight below is in screen pixels.
    if (mDescriptionTexts.value(current).split('\n').size() > 2) {
        mDescriptionLong = true;
        total += kLongDescription;
    }
    if (mCustomMode) {
        total += kCustomRow;
        mCustomRowHeight = static_cast<int>(kCustomRow * scale);
    } else {
        mCustomRow->hide();
    }
    setProHeight(total);
}

void NuvrelSuperAiControl::setSpins(int w, int h) {
    mWidthSpin->setValue(w, true);
    mHeightSpin->setValue(h, true);
}

// Scaled right away, since a box made here would otherwise keep its unscaled size until the next
// updateProUI.
CSuperAiCombox* NuvrelSuperAiControl::createAiCombox(const QList<SuperAIData>& items) {
    auto* box = new CSuperAiCombox(mServices.choices, mServices.settings, background);
    box->setHoverBorderColor(QColor(71, 71, 71));
    box->setFontPixelSize(11);
    box->setColors(QColor(74, 55, 0), QColor(38, 38, 38), QColor(38, 38, 38));
    box->setItemHeight(24);
    box->initSize(valueWidth, 24);
    box->setItems(items);
    box->updateUI(scale);
    return box;
}

QList<SuperAIData> NuvrelSuperAiControl::buildScaleItems() const {
    struct Row {
        QString text;
        int value;
        bool always;
    };
    // The middle value is what is stored as the upscale. Ratios stand for themselves, but the
    // named resolutions are codes and not pixel counts: 4K is 3000 and 8K is 4000. The last flag
    // marks the rows open to every style; the others are enabled only while mX4Supported is set.
    const Row rows[] = {{"x1", 1, true},     {"x2", 2, true},     {"x4", 4, false},
                        {"x8", 8, false},    {"1K", 1000, false}, {"2K", 2000, false},
                        {"4K", 3000, false}, {"8K", 4000, false}, {tr("Custom Resolution"), -1, false}};
    QList<SuperAIData> list;
    for (const Row& row : rows)
        list.append(SuperAIData{row.value, 0, false, row.text, row.always || mX4Supported});
    return list;
}

// An empty result doesn't mean that no pass is needed: callers then accept a style with either an
// x2 or an x4 network. A new ratio added to the scale list without a case here would fall under
// that looser test.
std::vector<int> NuvrelSuperAiControl::chosenFactors() const {
    // The model passes of the upscale (a resolution or custom size: either model scale).
    switch (mServices.choices.getUpScale()) {
        case 1:
            return {1};
        case 2:
            return {2};
        case 4:
            return {4};
        case 8:
            return {2, 4};
        default:
            return {};
    }
}

bool NuvrelSuperAiControl::styleSupportsX4() {
    auto manager = superResolutionManager(mServices);
    if (!manager) return false;
    const std::string style = mServices.choices.getCurrentStyle().toStdString();
    // A user's x2 or x4 model gives x4 (x2 twice).
    for (const CustomModelEntry& entry : manager->customEntries())
        if (CustomModelEntry::StyleOf(entry.name) == style) return entry.scale == 2 || entry.scale == 4;
    const auto keys = manager->listScales(style);
    return std::find(keys.begin(), keys.end(), "x4") != keys.end();
}

// Returns false only when the chosen upscale was lost and has been reset to x1; unchanged support
// returns true early. With 4K chosen, a change to a style without x4 disables that row, nothing
// matches, the stored upscale becomes 1 and the caller learns of it.
bool NuvrelSuperAiControl::refreshScaleSupport() {
    const bool supported = styleSupportsX4();
    if (supported == mX4Supported) return true;
    mX4Supported = supported;
    // Replacing the items and selecting one could otherwise signal a change to onScaleItemChanged,
    // which would store the upscale again and refresh the player. The source size is set again
    // because the items are new.
    const bool blocked = mScaleBox->blockSignals(true);
    mScaleBox->setItems(buildScaleItems());
    mScaleBox->setSourceSize(mImageSize);
    bool matched = false;
    for (const SuperAIData& entry : mScaleBox->items()) {
        if (entry.enabled && entry.value.toInt() == mServices.choices.getUpScale()) {
            mScaleBox->setCurrentData(entry);
            matched = true;
            break;
        }
    }
    if (!matched) mServices.choices.setUpScale(1);
    mScaleBox->blockSignals(blocked);
    return matched;
}

// Does more than build a list. It adds titles and descriptions of unknown styles to the tables,
// and on the main list it may replace the stored style or, through the scale option, the stored
// upscale. Callers should therefore read the stored values again afterwards, as reloadModelLists
// does by ending in syncFromSettings. Without a manager the list is empty and nothing stored is
// changed.
QList<SuperAIData> NuvrelSuperAiControl::buildModelItems(bool twoPass) {
    QList<SuperAIData> list;
    auto manager = superResolutionManager(mServices);
    if (!manager) return list;
    for (const std::string& option : manager->getOptions()) {
        if (option == "style") {
            const std::vector<std::string> styles = manager->getOptionValues("style");
            const std::string current = mServices.choices.getCurrentStyle().toStdString();
            // Only a style with a network of its own for every pass of the chosen upscale is
            // offered: no other style's network runs under its name.
            const std::vector<std::string> keys = manager->getModels();
            const std::vector<int> factors = chosenFactors();
            // A network counts only if the catalogue lists its key and the manager has it present.
            // The key joins style and factor, for example "smooth-v3_x4".
            auto has = [&](const std::string& style, int factor) {
                const std::string key = style + "_x" + std::to_string(factor);
                return std::find(keys.begin(), keys.end(), key) != keys.end() && manager->isModelPresent(key);
            };
            // The user's own models, each a style of one scale that the plan chains for larger
            // upscales (x2 runs twice for x4).
            std::map<std::string, CustomModelEntry> custom;
            for (const CustomModelEntry& entry : manager->customEntries())
                custom[CustomModelEntry::StyleOf(entry.name)] = entry;
            // An own model must reach the whole ratio by repeating its one scale. For x8 the
            // factors 2 and 4 multiply to 8: an x2 model divides that to 4, 2, 1 and is offered,
            // while an x4 model stops at 2 and isn't.
            auto runs = [&](const std::string& style) {
                auto own = custom.find(style);
                if (own != custom.end()) {
                    if (!manager->isModelPresent(own->second.Key())) return false;
                    int ratio = 1;
                    for (int factor : factors) ratio *= factor;
                    // With no fixed factors any present own model will do. A scale of 1 has to
                    // leave here, because dividing by 1 in the loop below would never bring the
                    // ratio down.
                    if (factors.empty() || own->second.scale == 1) return factors.empty() || ratio == 1;
                    while (ratio > 1 && ratio % own->second.scale == 0) ratio /= own->second.scale;
                    return ratio == 1;
                }
                // A resolution or custom size takes either model scale.
                if (factors.empty()) return has(style, 2) || has(style, 4);
                return std::all_of(factors.begin(), factors.end(),
                                   [&](int factor) { return has(style, factor); });
            };
            for (const std::string& style : styles) {
                const QString key = QString::fromStdString(style);
                if (!mModelOrder.contains(key) && !mDisplayNames.contains(key)) {
                    // A style the tables do not know is offered under the catalogue's own title
                    // when it has one (the shipped catalogue names its styles that way).
                    std::string title =
                        manager->getTitle(style, "style", CLanguage::getInstance()->getLang().toStdString());
                    std::string detail = manager->getTitleDetail(
                        style, "style", CLanguage::getInstance()->getLang().toStdString());
                    // A title equal to the style's key is treated as no title. The English one is
                    // tried next, and if that is no better the style is left out, unless it is the
                    // user's own model, which may appear under its key.
                    if (title == style) {
                        title = manager->getTitle(style, "style", "en");
                        detail = manager->getTitleDetail(style, "style", "en");
                    }
                    if (title.empty() || (title == style && custom.count(style) == 0)) continue;
                    if (auto own = custom.find(style); own != custom.end())
                        detail = tr("Your own model, x%1 (%2).")
                                     .arg(own->second.scale)
                                     .arg(QFileInfo(QString::fromStdString(own->second.file)).fileName())
                                     .toStdString();
                    // The result stays in the tables, so later calls find the style known and skip
                    // the look-up. The other methods rely on these entries too, for the
                    // description lines and for turning a title back into a key.
                    mDisplayNames.insert(key, QString::fromStdString(title));
                    mDescriptionTexts.insert(key, QString::fromStdString(detail));
                }
                if (!mDisplayNames.contains(key)) continue;
                // The two lists are filtered differently: the second pass by its fixed set of
                // styles, the main list by whether the networks for the chosen upscale are there.
                if (twoPass && !mTwoPassStyles.contains(key)) continue;
                if (!twoPass && !runs(style)) continue;
                list.append(
                    SuperAIData{key, 1, mLightBadges.value(key, false), mDisplayNames.value(key), true});
            }
            const bool offered = std::any_of(list.begin(), list.end(), [&](const SuperAIData& d) {
                return d.value.toString().toStdString() == current;
            });
            if (!twoPass && !offered) {
                // A stored style this catalogue does not offer at the upscale (an older choice, a
                // style whose networks are gone): the catalogue's default when offered, else the
                // first one shown, and the log says so.
                QByteArray fallback;
                // The catalogue's default, or its family's light style where the measured table
                // puts the default's networks over the budget on this processor (a stored choice
                // that is offered is never replaced).
                const ModelPrecision precision = ImageAI::Instance().Precision();
                // The light style is a candidate only with both its x2 and x4 networks present.
                // The name that comes back is still looked up in the list below, so it is used
                // only if the chosen upscale offers it.
                const SpeedTable::StyleChoice byTable = SpeedTable::ForDefaultStyle(
                    manager->getDefaultValue("style"), precision.ProcessorClass(), precision.ForcesFloat(),
                    [&](const std::string& light) { return has(light, 2) && has(light, 4); });
                CLogLog1(2, __FILE__, __LINE__, "default style %s: %s", byTable.style.c_str(),
                         byTable.because.c_str());
                const std::string named = byTable.style;
                for (const SuperAIData& d : list)
                    if (d.value.toString().toStdString() == named)
                        fallback = QByteArray::fromStdString(named);
                // The last resorts in order: the first style offered, then the first one the
                // catalogue names, even if nothing is offered at this upscale. The stored choice
                // is written only if that leaves a name different from the current one.
                if (fallback.isEmpty() && !list.isEmpty()) fallback = list.first().value.toString().toUtf8();
                if (fallback.isEmpty() && !styles.empty())
                    fallback = QByteArray::fromStdString(styles.front());
                if (!fallback.isEmpty() && fallback != mServices.choices.getCurrentStyle()) {
                    CLogLog1(2, __FILE__, __LINE__,
                             "the style %s has no network at this upscale here; %s is used", current.c_str(),
                             fallback.constData());
                    mServices.choices.setCurrentStyle(fallback);
                }
            }
        } else if (option == "scale") {
            // Asks for the current style again, so when this option comes after "style" it already
            // sees a replaced one. The return value isn't needed: a lost upscale has been stored
            // as x1 by then.
            refreshScaleSupport();
        }
    }
    return list;
}

void NuvrelSuperAiControl::reloadModelLists() {
    mModelBox->setItems(buildModelItems(false));
    // clear() and the first addItem both change the current text. Unblocked, onTwoPassModelChanged
    // would store those passing values over the user's second-pass style before it is selected
    // again below.
    const bool blocked = mTwoPassBox->blockSignals(true);
    mTwoPassBox->clear();
    for (const SuperAIData& entry : buildModelItems(true)) mTwoPassBox->addItem(entry.text);
    mTwoPassBox->setCurrentText(mDisplayNames.value(QString::fromUtf8(mServices.choices.getTwoPassStyle())));
    mTwoPassBox->blockSignals(blocked);
    // Without a second-pass model the option would do nothing: it cannot be ticked then.
    const bool twoPassOffered = mTwoPassBox->count() > 0;
    mTwoPassCheck->setEnabled(twoPassOffered);
    mTwoPassBox->setEnabled(twoPassOffered && mTwoPassCheck->isChecked());
    syncFromSettings();
}

// Copies the stored choices to the widgets, never the other way. Each box is blocked while its
// entry is selected, otherwise this would come back through the change handlers and refresh the
// player. A stored value with no entry leaves that box's selection as it was.
void NuvrelSuperAiControl::syncFromSettings() {
    bool blocked = mScaleBox->blockSignals(true);
    for (const SuperAIData& entry : mScaleBox->items()) {
        if (entry.value.toInt() == mServices.choices.getUpScale()) {
            mScaleBox->setCurrentData(entry);
            break;
        }
    }
    mScaleBox->blockSignals(blocked);
    const QString current = QString::fromUtf8(mServices.choices.getCurrentStyle());
    blocked = mModelBox->blockSignals(true);
    for (const SuperAIData& entry : mModelBox->items()) {
        if (entry.value.toString() == current) {
            mModelBox->setCurrentData(entry);
            break;
        }
    }
    mModelBox->blockSignals(blocked);
    blocked = mTwoPassBox->blockSignals(true);
    mTwoPassBox->setCurrentText(mDisplayNames.value(QString::fromUtf8(mServices.choices.getTwoPassStyle())));
    mTwoPassBox->blockSignals(blocked);

    // The break texts carry spaces around the line ends, so each line is trimmed before it is
    // measured. A style without a description gives one empty line, which still takes up the first
    // label.
    const QStringList lines = mDescriptionTexts.value(current).split('\n');
    for (int i = 0; i < mDescriptions.size(); ++i) {
        if (i < lines.size()) {
            const QString line = lines.at(i).trimmed();
            mDescriptions[i]->setText(line);
            mDescriptions[i]->initHeight(14, 4);
            // One line each: as wide as its text plus the label's margins.
            QFont font(mServices.settings.fonts.getFontFamily());
            font.setPixelSize(10);
            mDescriptions[i]->initWidth(getTextWidth(font, line) + 10);
            mDescriptionUsed[i] = true;
        } else {
            mDescriptionUsed[i] = false;
        }
    }
    // The labels' widths and number may have changed, and both the column position and everything
    // below the description depend on them.
    resizeProControls();
}

void NuvrelSuperAiControl::onProAiModelChanged() {
    reloadModelLists();
}

void NuvrelSuperAiControl::onModelItemChanged(const SuperAIData& d) {
    // Stored before the support check, because refreshScaleSupport reads the current style from
    // the choices and would otherwise judge the old one.
    mServices.choices.setCurrentStyle(d.value.toString().toUtf8());
    if (!refreshScaleSupport()) {
        // The new style cannot give the chosen upscale: x1, and an open custom row closes at once.
        mServices.choices.setUpScale(1);
        if (mCustomMode) closeCustomRowAtOnce();
    }
    syncFromSettings();
    refreshPlayer(mServices, true);
    showModelInfoOnce();
}

// Does by hand what the end of the closing animation would do, minus the player refresh: stop()
// doesn't emit finished(), and onModelItemChanged refreshes once itself after this returns.
void NuvrelSuperAiControl::closeCustomRowAtOnce() {
    mCustomAnimation->stop();
    mCustomMode = false;
    mCustomRowHeight = 0;
    mCustomRow->hide();
    proHeight = restHeight();
    resizeProControls();
    emit sendProControlHeightChanged();
}

// The upscale is stored before the animation starts because its handlers read the stored value to
// tell whether the row is to stay. Both animated branches leave the refresh to
// onCustomRowAnimationFinished, so the player is refreshed once and not also here.
void NuvrelSuperAiControl::onScaleItemChanged(const SuperAIData& d) {
    const int v = d.value.toInt();
    if (v == -1) {
        mServices.choices.setUpScale(-1);
        animateCustomRow(true);
        return;
    }
    mServices.choices.setUpScale(v);
    if (mCustomMode) {
        animateCustomRow(false);
    } else {
        refreshPlayer(mServices, true);
        syncFromSettings();
    }
}

void NuvrelSuperAiControl::animateCustomRow(bool open) {
    if (open && mCustomRow->isHidden()) mCustomRow->show();
    const int full = static_cast<int>(kCustomRow * scale);
    const int from = open ? 0 : full;
    const int to = open ? full : 0;
    // Frames are ignored until one has the start height. Changing the end points can itself
    // announce a value left from an earlier run, and that would make the panel jump.
    mAnimStarted = false;
    mCustomAnimation->stop();
    mCustomAnimation->setStartValue(QRect(0, mCustomRow->y(), mCustomRow->width(), from));
    mCustomAnimation->setEndValue(QRect(0, mCustomRow->y(), mCustomRow->width(), to));
    mCustomAnimation->start();
}

void NuvrelSuperAiControl::onCustomRowAnimationStep(const QVariant& value) {
    const QRect rect = value.toRect();
    if (mCustomAnimation->startValue().toRect().height() == rect.height()) mAnimStarted = true;
    mCustomMode = mServices.settings.models.getUseScale() == -1;
    if (!mAnimStarted) return;
    mCustomRowHeight = rect.height();
    // The row's height is in screen pixels but proHeight is unscaled, so it is divided back: a
    // frame 30 high at scale 1.5 adds 20.
    const int d = mCustomRowHeight > 0 ? static_cast<int>(mCustomRowHeight / scale) : 0;
    proHeight = restHeight() + d;
    resizeProControls();
}

// Puts the exact resting heights in place of the rounded ones of the last frame. The row is hidden
// only now, so it can be seen while it closes, and the height signal lets the column settle before
// the player is refreshed.
void NuvrelSuperAiControl::onCustomRowAnimationFinished() {
    mCustomRowHeight = mCustomMode ? static_cast<int>(kCustomRow * scale) : 0;
    if (!mCustomMode) mCustomRow->hide();
    proHeight = restHeight() + (mCustomMode ? kCustomRow : 0);
    resizeProControls();
    emit sendProControlHeightChanged();
    // Opening the row previews the size it shows; like a typed size it starts the inference by
    // itself when "Auto start next time" is ticked.
    refreshPlayer(mServices, !mCustomMode || mServices.settings.view.getNextImageAutoRand());
    syncFromSettings();
}

void NuvrelSuperAiControl::onCustomSizeCommitted() {
    // Both sides are stored together whichever box was edited, so the stored size is the pair on
    // show. The player's scaling is updated before the refresh further down, which is to use the
    // new size.
    mServices.choices.setCustomScale(static_cast<int>(mWidthSpin->getValue()),
                                     static_cast<int>(mHeightSpin->getValue()));
    NuvrelPlayerWidget* player = playerPanel(mServices);
    if (player) player->updateScalingPipeline();
    if (player && player->hasResource()) mScaleBox->setSourceSize(mImageSize);
    // A typed size starts the inference by itself when the user asked for that ("Auto start next
    // time"); otherwise the preview asks first.
    refreshPlayer(mServices, mServices.settings.view.getNextImageAutoRand());
}

void NuvrelSuperAiControl::onTwoPassToggled(bool on) {
    mServices.choices.setUseTwoPass(on);
    refreshPlayer(mServices, true);
    mTwoPassBox->setEnabled(on);
}

void NuvrelSuperAiControl::onTwoPassModelChanged(const QString& text) {
    QString key;
    // The box holds only titles, so the key is found by searching the table backwards. The first
    // match wins, so titles must differ between styles. A text without a match stores an empty
    // key.
    for (auto it = mDisplayNames.constBegin(); it != mDisplayNames.constEnd(); ++it) {
        if (it.value() == text) {
            key = it.key();
            break;
        }
    }
    mServices.choices.setTwoPassStyle(key.toUtf8());
    refreshPlayer(mServices, true);
}

void NuvrelSuperAiControl::onDeviceChanged(const QString& name) {
    mServices.devices.switchDevice(name, false);
    // The switch is judged by asking which device is active afterwards. If it isn't the chosen
    // one, the box goes back to the active device with signals blocked, since otherwise this
    // handler would run again for the restored entry.
    if (name != mServices.devices.getHardwareName()) {
        const bool blocked = mDeviceBox->blockSignals(true);
        mDeviceBox->setCurrentIndex(mDeviceBox->findData(mServices.devices.getHardwareName()));
        mDeviceBox->blockSignals(blocked);
        const int pressed = mServices.dialogs.showMessage(
            QString(), tr("Some essential running files are missing."),
            tr("Please click the \"Download\" button to download the latest "
               "version and reinstall it to solve this "
               "problem."),
            {tr("Download")}, 0, QString(), mServices.dialogs.getMainWindow(), true);
        // 0 is the index of the only button, Download; closing the message in another way opens
        // nothing.
        if (pressed == 0)
            mServices.dialogs.openLink(QStringLiteral("devicefiles"), KitLinks::productPage(), QString(),
                                       KitLinks::linkClickEventTag());
    }
    syncFromSettings();
}

void NuvrelSuperAiControl::onPlayerResResourceSlt(std::shared_ptr<Cell> cell) {
    // Starts from zero, so a cell that isn't a project, or one without a pack, resource or video
    // stream, gives an empty source size and not the previous image's. Negative stream sizes are
    // raised to 0.
    mImageSize = QSize(0, 0);
    if (auto project = std::dynamic_pointer_cast<ProjectResource>(cell)) {
        if (auto pack = project->GetPackResource()) {
            const std::shared_ptr<Resource>& resource = pack->GetResource();
            if (auto stream = resource ? resource->GetVideoStream() : nullptr)
                mImageSize = QSize(std::max(0, stream->width), std::max(0, stream->height));
        }
    }
    mScaleBox->setSourceSize(mImageSize);
    int w = -1;
    int h = -1;
    mServices.choices.getCustomScale(w, h);
    // A stored custom size stays the same from image to image. Only while none is set do the boxes
    // follow the selected image, and if the player has no size either they keep what they show.
    if (w == -1 || h == -1) {
        NuvrelPlayerWidget* player = playerPanel(mServices);
        const PairF size = player ? player->getImageSize() : PairF();
        if (size.x > 0 && size.y > 0)
            setSpins(static_cast<int>(size.x.value), static_cast<int>(size.y.value));
    } else {
        setSpins(w, h);
    }
}

void NuvrelSuperAiControl::showModelInfoOnce() {
    // The models' descriptions belong to a change of model (a change of upscale shows none), and
    // they are shown beside the preview the change starts, never holding it back.
    if (mServices.settings.models.getFirChangModel()) return;
    const QList<SuperInfoDialog::Entry> entries = runnableStyleInfo();
    // Leaves before the flag is set: with nothing to explain yet, the single showing is kept for a
    // later change of model.
    if (entries.isEmpty()) return;
    mServices.settings.models.setFirChangModel();
    (new SuperInfoDialog(entries, mServices.dialogs.getMainWindow()))->showWithoutWaiting();
}

QList<SuperInfoDialog::Entry> NuvrelSuperAiControl::runnableStyleInfo() const {
    QList<SuperInfoDialog::Entry> entries;
    auto manager = superResolutionManager(mServices);
    if (!manager) return entries;
    const std::vector<std::string> models = manager->allModelKeys();
    for (const SuperAIData& item : mModelBox->items()) {
        const std::string style = item.value.toString().toStdString();
        // A style the catalogue lists no model for cannot run: it is not explained either.
        const bool runnable = std::any_of(models.begin(), models.end(), [&style](const std::string& key) {
            // The underscore is part of the prefix so that a longer style name isn't taken for
            // this one: "smooth-v3_x2" belongs to "smooth-v3", a key starting "smooth-v30_"
            // wouldn't.
            return key == style || key.rfind(style + "_", 0) == 0;
        });
        if (!runnable) continue;
        const QString key = QString::fromStdString(style);
        if (auto described = SuperInfoDialog::describedStyle(key)) {
            entries.append(*described);
            continue;
        }
        // Otherwise the panel's own name and description: the first line as the tagline.
        QStringList lines = mDescriptionTexts.value(key).split('\n', Qt::SkipEmptyParts);
        for (QString& line : lines) line = line.trimmed();
        SuperInfoDialog::Entry entry;
        entry.name = mDisplayNames.value(key, key).simplified();
        // takeFirst removes the tagline from the list, so the description joined next doesn't
        // repeat it. A style without text keeps both empty and is still listed by name.
        if (!lines.isEmpty()) entry.tagline = lines.takeFirst();
        entry.description = lines.join(' ');
        entries.append(entry);
    }
    return entries;
}

void NuvrelSuperAiControl::onSuperStyleInfoBtnSlt() {
    // The upscale explained is the chosen one's: the custom size while it is chosen, x1 otherwise.
    auto* dialog = new SuperInfoDialog(runnableStyleInfo(), mServices.dialogs.getMainWindow(),
                                       mServices.choices.getUpScale() == -1);
    // exec blocks until the dialog is closed, and only then is it handed over for deletion.
    dialog->exec();
    dialog->deleteLater();
}

void NuvrelSuperAiControl::updateProUI() {
    for (UpdateInterface* widget : std::initializer_list<UpdateInterface*>{
             mHardwareLabel, mDeviceBox, mUpscaleLabel, mModelLabel, mModelBox, mTwoPassBox, mInfoButton,
             mScaleBox, mResolutionLabel, mWidthSpin, mHeightSpin})
        widget->updateUI(scale);
    for (CTextLabel* label : mDescriptions) label->updateUI(scale);
    // Worked out again from the mode, because the stored value is in pixels of the old scale.
    mCustomRowHeight = mCustomMode ? static_cast<int>(kCustomRow * scale) : 0;
    mTwoPassCheck->updateUI(scale);
}

// Places the rows from top to bottom, each from the position and height of the one above, so the
// order of the statements matters. The label column starts at leftMargin and the boxes share X,
// which follows from the hardware label's width.
void NuvrelSuperAiControl::resizeProControls() {
    if (!mTwoPassBox) return;  // the base lays out before the controls exist
    const double s = scale;
    mHardwareLabel->move(leftMargin, static_cast<int>(2 * s + spacing));
    const int X = static_cast<int>(mHardwareLabel->x() + mHardwareLabel->width() + 8 * s);
    mDeviceBox->move(X, mHardwareLabel->y());
    mModelLabel->move(leftMargin, static_cast<int>(mHardwareLabel->y() + mUpscaleLabel->height() + 12 * s));
    mModelBox->setGeometry(X, mModelLabel->y(), static_cast<int>(valueWidth * s), static_cast<int>(24 * s));

    int maxW = 0;
    for (CTextLabel* label : mDescriptions) maxW = std::max(maxW, label->width());
    // Descriptions start slightly right of X, but move left when the widest line would pass the
    // right edge of the value column. If that column were 180 wide at scale 1, a 150 wide line
    // gives min(X + 30, X + 12) = X + 12, and a 200 wide one gives X - 20.
    const int colX = std::min(static_cast<int>(X + valueWidth * s - maxW), static_cast<int>(X + 12 * s));
    const int top = mModelLabel->y() + mModelLabel->height();
    int y = top;
    for (int i = 0; i < mDescriptions.size(); ++i) {
        if (mDescriptionUsed.at(i)) {
            mDescriptions[i]->move(colX, y);
            mDescriptions[i]->show();
            y += mDescriptions[i]->height();
        } else {
            mDescriptions[i]->hide();
        }
    }
    // Centred between the left margin and whichever starts first, boxes or descriptions, and
    // vertically over the description lines. With margin 10, a limit of 100 and a button 20 wide,
    // x is 10 + 70 / 2 = 45, leaving 35 on both sides.
    mInfoButton->move(leftMargin + (std::min(X, colX) - mInfoButton->width() - leftMargin) / 2,
                      top + (y - top - mInfoButton->height()) / 2);
    // The line keeps at least one pixel, since a scale under 1 would cut its height to 0.
    mRowSplitLine->setGeometry(0, static_cast<int>(6 * s + y), background->width(),
                               std::max(1, static_cast<int>(s)));
    mUpscaleLabel->move(leftMargin, static_cast<int>(10 * s + mRowSplitLine->y() + mRowSplitLine->height()));
    mScaleBox->setGeometry(X, mUpscaleLabel->y(), static_cast<int>(valueWidth * s), static_cast<int>(24 * s));

    // While the animation runs and the row already has the wanted size, its geometry is left to
    // the animation. Otherwise it is set here, which also gives a row at rest its new position
    // when the description above changes height.
    if (mCustomRow->height() != mCustomRowHeight || mCustomRow->width() != background->width() ||
        mCustomAnimation->state() != QAbstractAnimation::Running) {
        mCustomRow->setGeometry(0, static_cast<int>(8 * s + mUpscaleLabel->y() + mUpscaleLabel->height()),
                                background->width(), mCustomRowHeight);
        mResolutionLabel->move(leftMargin, static_cast<int>((34 * s - mResolutionLabel->height()) * 0.5));
        mWidthSpin->move(static_cast<int>(4 * s + mResolutionLabel->x() + mResolutionLabel->width()),
                         mResolutionLabel->y());
        mHeightSpin->move(X + mScaleBox->width() - mHeightSpin->width(), mWidthSpin->y());
    }
    // Measured from the row's bottom edge, so with the row closed at height 0 the check box moves
    // up and only the two gaps of 8 remain.
    mTwoPassCheck->move(leftMargin, static_cast<int>(8 * s + mCustomRow->y() + mCustomRow->height()));
    mTwoPassBox->setGeometry(X, static_cast<int>(4 * s + mTwoPassCheck->y() + mTwoPassCheck->height()),
                             static_cast<int>(valueWidth * s), static_cast<int>(24 * s));
    // Tells the column only about a real difference. The column answers by sizing this control
    // again, which can lead back here, and equal heights end that round.
    if (height() != static_cast<int>(proHeight * s)) {
        setProHeight(proHeight);
        emit sendProControlHeightChanged();
    }
}
