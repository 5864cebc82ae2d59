/*
 * Shows the export settings in a panel that folds open and shut above an export button, and starts
 * the export. Each change in a control is written to the export settings at once, and those
 * settings, not the controls, decide what the quality row shows and which value it stores. Opening
 * animates the geometry while the fixed height follows it; each resize lays the controls out
 * again. The members expanded and scale give the height at rest, so code that changes either must
 * bring the height into line.
 */
#include "src/windows/mainwindow/NuvelExpProWidget.h"

#include <algorithm>

#include <QDir>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOption>

#include "src/app/services/AppServices.h"
#include "src/app/services/SystemHelpers.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CExpSetButton.h"
#include "src/ui/kit/CExportButton.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/ui/kit/UIStyle.h"

namespace {

// Compares the stored format names, inner spaces included, and never the translated titles shown
// in the box.
bool isPngFormat(const QString& format) {
    return format == QLatin1String("PNG   [8 bits]") || format == QLatin1String("PNG   [16 bits]");
}

// Formats written without loss and without a level of their own: nothing to set.
bool isLosslessFormat(const QString& format) {
    // The prefix covers the TIFF entries of every bit depth.
    return format == QLatin1String("WebP [lossless]") || format.startsWith(QLatin1String("TIFF"));
}

}  // namespace

// Controls are filled from the settings first and connected last, so that filling them does not
// write a first entry back over the stored choice.
NuvelExpProWidget::NuvelExpProWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    IExportSettings& settings = mServices.settings.exports;
    topLine = new CSplitLine(this, 0, true);
    topLine->setSplitColor(QColor(0, 0, 0));

    setButton = new CExpSetButton(this);
    const QColor buttonBg(49, 50, 51);
    setButton->setBtnBgColor(buttonBg, buttonBg, buttonBg, buttonBg, true);
    setButton->setBtnBorder(3);
    setButton->initSize(320, 48);

    // Animates the panel's own geometry. Because the height is also fixed, onProAnimaValueChanged
    // has to raise or lower that limit with each value, or the panel would move without changing
    // its height.
    animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(240);
    animation->setEasingCurve(QEasingCurve::InOutQuad);

    exportButton = new CExportButton(this);
    exportButton->initSize(329, 56);

    content = new QWidget(this);
    content->setStyleSheet("QWidget {background:rgb(61,62,63);}");
    // Asks Qt to paint the style sheet's background on this plain widget.
    content->setAttribute(Qt::WA_StyledBackground, true);

    QFont font(mServices.settings.fonts.getFontFamily());
    font.setPixelSize(12);
    // All captions share one column, including Quality and Level, which take turns in the same
    // label. Label and value widths trade off, so the right edge stays put: with a group width of
    // 50 the label is 54 and the value 238, and 20 + 54 + 4 + 238 is 316, as it is for any other
    // group width.
    const int group = getTextGroupWidth(font, {tr("Format"), tr("Quality"), tr("Level"), tr("DPI")});
    valueWidth = 288 - group;
    labelWidth = group + 4;

    formatLabel = createExpLabel(content, tr("Format"), labelWidth);
    formatBox = createExpComboBox(content);
    // Each entry shows the format in the interface language and keeps its stored name as its data.
    for (const QString& format : settings.getExportFormatTexts())
        formatBox->addItem(settings.getExportFormatTitle(format), format);
    // findData gives -1 for a stored format that is not in the list; the first entry is then
    // selected.
    formatBox->setCurrentIndex(std::max(0, formatBox->findData(settings.getExpFormat())));
    // What the 16 bits hold, said on the entry itself.
    for (const QString& wide : {QStringLiteral("PNG   [16 bits]"), QStringLiteral("TIFF   [16 bits]")}) {
        const int wideIndex = formatBox->findData(wide);
        // The list of formats comes from the settings, so an entry that is not offered is passed
        // over.
        if (wideIndex < 0) continue;
        formatBox->setItemData(
            wideIndex,
            tr("16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels "
               "through the enlargement (face restoration off); other pictures get the "
               "model's precision. Rounded to 8 bits, every sample is the 8-bit PNG's."),
            Qt::ToolTipRole);
    }

    qualityLabel = createExpLabel(content, tr("Quality"), labelWidth);
    qualitySpin = new PorSpinbox(content, QString(), QString());
    qualitySpin->setPageStep(1);
    qualitySpin->setFontPixSize(11);
    qualitySpin->initSize(valueWidth, 24);
    qualitySpin->setBorderColors(QColor(49, 50, 51), QColor(71, 71, 71));
    qualitySpin->setBgColor(QColor(49, 50, 51));

    hintLabel = new CTextLabel(content, QString(), QString(), CLanguage::getInstance()->getSavedLanguage());
    hintLabel->setTextPixSize(11, false);
    hintLabel->setTextColor(QColor(153, 153, 153), QColor(77, 77, 77));
    hintLabel->setOneHeight(16);
    hintLabel->initWidth(valueWidth + 8);

    dpiLabel = createExpLabel(content, tr("DPI"), labelWidth);
    dpiBox = createExpComboBox(content);
    dpiBox->addItems(settings.getDpiTexts());
    dpiBox->setCurrentText(settings.getOutPixDpi());

    // Has to follow the creation of the label, the spin box and the hint, all of which it fills.
    updateQualityRow();

    contentLine = new CSplitLine(content, 0, true);
    contentLine->setSplitColor(QColor(51, 51, 51));
    pathTitle = createExpLabel(content, tr("Output path"), 0);
    pathTitle->setTextPixSize(12, false);
    // Created with width 0 and sized here, after the text size is set to 12, the size the
    // measuring font uses as well.
    pathTitle->initSize(getTextWidth(font, pathTitle->getText()) + 16, 20);
    browseButton = createExpButton(content, tr("Browse"), true);
    openButton = createExpButton(content, tr("Open"), false);
    pathLabel = new CTextLabel(content, settings.getExpPath(), QString(), QStringLiteral("en"));
    pathLabel->setTextPixSize(11, false);
    pathLabel->initSize(312, 20);
    pathLabel->setTextColor(QColor(244, 244, 244), QColor(77, 77, 77));

    // The panel starts folded, in unscaled units until updateUI brings the real scale.
    setFixedHeight(kCollapsedHeight);

    connect(&mServices.events, &AppEvents::sendPlayerResolutionChanged, this,
            &NuvelExpProWidget::onPlayerResolutionChangedSlt);
    connect(&mServices.events, &AppEvents::sendExpOutPathChanged, this,
            &NuvelExpProWidget::onExpOutPathChanged);
    connect(&mServices.events, &AppEvents::sendSetOutDpiChanged, this,
            &NuvelExpProWidget::onSetOutDpiChanged);
    connect(&mServices.events, &AppEvents::sendRunEnabled, this, &NuvelExpProWidget::onRunBtnState);
    connect(setButton, &CExpSetButton::clicked, this, &NuvelExpProWidget::onExpProSetExpandSlt);
    connect(animation, &QPropertyAnimation::finished, this, &NuvelExpProWidget::onProAnimaFinishSlt);
    connect(animation, &QPropertyAnimation::valueChanged, this, &NuvelExpProWidget::onProAnimaValueChanged);
    connect(qualitySpin, &PorSpinbox::spinValueChanged, this,
            [&exports = mServices.settings.exports](double v) {
                // The stored format decides which value this is, not the text the box shows.
                if (isPngFormat(exports.getExpFormat()))
                    exports.setExpLeven(static_cast<int>(v));
                else
                    exports.setExpQuality(static_cast<int>(v));
            });
    // The format is stored before the row is refreshed, because updateQualityRow reads it from the
    // settings.
    connect(formatBox, &QComboBox::currentTextChanged, this, [this] {
        mServices.settings.exports.setExpFormat(formatBox->currentData().toString());
        updateQualityRow();
    });
    connect(dpiBox, &QComboBox::currentTextChanged, this,
            [&exports = mServices.settings.exports](const QString& text) { exports.setOutPixDpi(text); });
    connect(browseButton, &CTextButton::clicked, this, &NuvelExpProWidget::onBrowse);
    connect(openButton, &CTextButton::clicked, this, [this] {
        openOutputFolder(mServices.dialogs, mServices.settings.exports.getExpPath(), window());
    });
    connect(exportButton, &CExportButton::sendExportBtnClick, this, &NuvelExpProWidget::onExportClicked);
}

// Returns whether the folder was opened; on failure the user has already been told where the files
// are, so the caller need not report it again.
bool NuvelExpProWidget::openOutputFolder(IAppDialogs& dialogs, const QString& folder, QWidget* parent) {
    if (SystemHelpers::openFolder(folder)) return true;
    tellFolderNotOpened(dialogs, folder, parent);
    return false;
}

void NuvelExpProWidget::tellFolderNotOpened(IAppDialogs& dialogs, const QString& folder, QWidget* parent) {
    dialogs.showMessage(QString(), tr("The output folder could not be opened."),
                        tr("No file manager or xdg-open could show it on this system. The files are in:\n%1")
                            .arg(QDir::toNativeSeparators(folder)),
                        {tr("OK")}, 0, QString(), parent);
}

CTextLabel* NuvelExpProWidget::createExpLabel(QWidget* parent, const QString& text, int width) {
    auto* label = new CTextLabel(parent, text, QString(), QStringLiteral("en"));
    label->setTextPixSize(11, false);
    label->setTextColor(QColor(204, 204, 204), QColor(77, 77, 77));
    label->initSize(width, 20);
    return label;
}

// left is true for the button that stands on the left of the pair, which layoutControls sets one
// pixel apart.
CTextButton* NuvelExpProWidget::createExpButton(QWidget* parent, const QString& text, bool left) {
    CTextButton* button = nullptr;
    UIStyle::getInstance()->createTextButton(parent, &button, text, QString(), QString());
    button->setBtnBorder(left ? 1 : 2);
    const QColor black(0, 0, 0);
    button->setBtnTextColor(black, black, black, QColor(0, 0, 0, 100), true);
    button->setBtnBgColor(QColor("#b9b9b9"), QColor("#d9d9d9"), QColor("#999999"), QColor("#404041"), true);
    button->setBtnFontSize(11);
    button->initSize(76, 20);
    return button;
}

// Uses valueWidth, so the constructor must have worked that out before the first box is made.
CComBox* NuvelExpProWidget::createExpComboBox(QWidget* parent) {
    auto* box = new CComBox(parent);
    box->setBgColor(QColor(49, 50, 51));
    box->setComFontSize(11);
    box->initSize(valueWidth, 24);
    return box;
}

// Brings the level or quality row, the hint and the header button into line with the stored
// format. Level and quality are stored separately, so switching from one format to another and
// back brings each value back.
void NuvelExpProWidget::updateQualityRow() {
    IExportSettings& settings = mServices.settings.exports;
    const QString format = settings.getExpFormat();
    setButton->setFormatText(format);
    // Changing the range or value must not count as user input. With the new format already
    // stored, a quality of 90 forced into the range 0 to 9 could otherwise be saved as the PNG
    // level.
    const bool blocked = qualitySpin->blockSignals(true);
    // A lossless format has no level to set: the row goes, the hint says why.
    const bool lossless = isLosslessFormat(format);
    qualitySpin->setEnabled(!lossless);
    qualitySpin->setVisible(!lossless);
    qualityLabel->setVisible(!lossless);
    if (lossless) {
        hintLabel->setText(tr("Lossless: every sample of the enhanced picture is kept."));
    } else if (isPngFormat(format)) {
        qualityLabel->setText(tr("Level"));
        qualitySpin->setRange(0, 9, 0);
        qualitySpin->setValue(settings.getExpLeven(), true);
        hintLabel->setText(
            tr("Smaller value = larger file and faster export, without compromising image quality."));
    } else {
        qualityLabel->setText(tr("Quality"));
        qualitySpin->setRange(1, 100, 0);
        qualitySpin->setValue(settings.getExpQuality(), true);
        hintLabel->setText(tr("Larger value = larger file and better quality."));
    }
    // Restores the earlier blocking state instead of simply unblocking, so a caller's own block
    // would survive.
    qualitySpin->blockSignals(blocked);
}

void NuvelExpProWidget::setTitlePosX(int x) {
    setButton->setTextPosX(x);
}

void NuvelExpProWidget::onExpProSetExpandSlt() {
    // Flipped first, so below the start height is that of the state being left and the end height
    // that of the new one.
    expanded = !expanded;
    if (animation) {
        const int from = static_cast<int>((expanded ? kCollapsedHeight : kExpandedHeight) * scale);
        const int to = static_cast<int>((expanded ? kExpandedHeight : kCollapsedHeight) * scale);
        animation->stop();
        animation->setStartValue(QRect(x(), y(), width(), from));
        // Moves the top by the difference in height so the bottom edge stays where it is. With
        // heights of 60 and 300 and y = 500, opening ends at y = 260, and the bottom is at 560
        // before and after.
        animation->setEndValue(QRect(x(), y() + from - to, width(), to));
        animation->start();
    }
    setButton->setExpand(expanded);
}

void NuvelExpProWidget::onProAnimaValueChanged(const QVariant& value) {
    // Frees the height for this animation step; the resize it causes runs layoutControls, which
    // keeps the export button at the bottom while the panel moves.
    setFixedHeight(value.toRect().height());
}

// Sets the resting height from the current scale, which may have changed during the animation,
// since updateUI leaves the height alone while it runs. The signal goes out only after that, so
// listeners read the final height.
void NuvelExpProWidget::onProAnimaFinishSlt() {
    setFixedHeight(static_cast<int>(scale * (expanded ? kExpandedHeight : kCollapsedHeight)));
    emit sendExproHeightChanged();
}

// Only remembers the state; both export entry points test it when they are used.
void NuvelExpProWidget::onRunBtnState(bool enabled) {
    runEnabled = enabled;
}

void NuvelExpProWidget::onPlayerResolutionChangedSlt(QSize size) {
    setButton->setResolution(size);
}

void NuvelExpProWidget::onExpOutPathChanged() {
    pathLabel->setText(mServices.settings.exports.getExpPath());
}

void NuvelExpProWidget::onSetOutDpiChanged() {
    // If this changes the box, its handler stores the same text once more. A combo box reports no
    // change when the text already matches, so a notice caused by that store goes no further.
    dpiBox->setCurrentText(mServices.settings.exports.getOutPixDpi());
}

void NuvelExpProWidget::onExpBtnClicked() {
    if (runEnabled) onExportClicked(false);
}

// single exports the player's current image and does nothing if no player panel is found;
// otherwise all the project's images are exported. The export button is connected straight to this
// method, hence the test of runEnabled here.
void NuvelExpProWidget::onExportClicked(bool single) {
    if (!runEnabled) return;
    if (single) {
        if (NuvrelPlayerWidget* player = NuvrelPlayerWidget::of(mServices.player)) player->exportCurrent();
    } else {
        mServices.exports.startExport(mServices.images.getProjectResources(), false);
    }
}

void NuvelExpProWidget::onBrowse() {
    IExportSettings& settings = mServices.settings.exports;
    const QString start = settings.getExpPath();
    const QString chosen = SystemHelpers::getExistingDirectory(tr("Select Directory"), start);
    // An empty result means the dialog was cancelled. Choosing the same folder again is no change,
    // so nothing is stored.
    if (chosen.isEmpty() || chosen == start) return;
    settings.setExpPath(chosen);
    pathLabel->setText(chosen);
}

// Rescales the controls, then places them, since the layout reads their new sizes. The two split
// lines are not in the list: layoutControls gives them their geometry directly.
void NuvelExpProWidget::updateUI(const double& newScale) {
    scale = newScale;
    mScale = newScale;
    for (UpdateInterface* widget : std::initializer_list<UpdateInterface*>{
             setButton, formatLabel, formatBox, qualityLabel, qualitySpin, pathTitle, dpiLabel, dpiBox,
             browseButton, openButton, pathLabel, hintLabel, exportButton})
        widget->updateUI(scale);
    // A running animation owns the height; onProAnimaFinishSlt sets the right one for the new
    // scale when it ends.
    if (animation->state() != QAbstractAnimation::Running)
        setFixedHeight(static_cast<int>(scale * (expanded ? kExpandedHeight : kCollapsedHeight)));
    layoutControls();
}

void NuvelExpProWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutControls();
}

// Places each control from the position of the one before it, so the order of the lines matters.
// Rows inside content use its coordinates: at scale 1 the format is at 12, DPI at 42, quality at
// 72 and the hint at 94.
void NuvelExpProWidget::layoutControls() {
    const double s = scale;
    const int f = static_cast<int>(20 * s);
    topLine->setGeometry(0, 0, width(), std::max(1, static_cast<int>(s)));
    setButton->move(static_cast<int>(8 * s), static_cast<int>(6 * s));
    setButton->raise();
    const int top = static_cast<int>(setButton->y() + setButton->height() + 4 * s);
    // content fills what is left between the header button and the export button. Folded, that can
    // be less than nothing, so the height stops at 0.
    content->setGeometry(0, top, width(), std::max(0, height() - top - exportButton->height()));
    formatLabel->move(f, static_cast<int>(12 * s));
    const int g = static_cast<int>(formatLabel->x() + formatLabel->width() + 4 * s);
    formatBox->move(g, formatLabel->y());
    dpiLabel->move(f, static_cast<int>(formatLabel->y() + 30 * s));
    dpiBox->move(g, dpiLabel->y());
    qualityLabel->move(f, static_cast<int>(dpiLabel->y() + 30 * s));
    qualitySpin->move(g, qualityLabel->y());
    // Measured from the quality label even when a lossless format hides it, so the hint and all
    // below it stay in place when the format changes.
    hintLabel->move(static_cast<int>(g - 4 * s),
                    static_cast<int>(qualityLabel->y() + qualityLabel->height() + 2 * s));
    contentLine->setGeometry(f, static_cast<int>(hintLabel->y() + 60 * s), formatBox->width() + g - f, 1);
    pathTitle->move(f, static_cast<int>(contentLine->y() + 12 * s));
    // Lines its right edge up with that of the format box; Browse is then placed to its left, so
    // this move comes first.
    openButton->move(g + formatBox->width() - openButton->width(), pathTitle->y());
    openButton->updateUI(scale);
    browseButton->move(openButton->x() - browseButton->width() - 1, pathTitle->y());
    pathLabel->move(f, static_cast<int>(pathTitle->y() + 22 * s));
    exportButton->move(0, height() - exportButton->height());
}

// A QWidget subclass does not draw its style sheet background by itself; this asks the style to do
// so.
void NuvelExpProWidget::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
