/*
 * Builds a dialog that stacks one text block per model above a box about the upscale, and lays it
 * out by hand. The constructor creates the children, derives the dialog's height from the number
 * of blocks and then runs the DPI pass, which scales the children and goes on to the size pass
 * that positions them. The size pass relies on the children's scaled sizes, so scaling must come
 * before placing.
 */
#include "src/windows/mainwindow/SuperInfoDialog.h"

#include <algorithm>

#include <QFontMetrics>

#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/windows/mainwindow/SuperStyleInfo.h"
#include "src/ui/kit/UIStyle.h"

namespace {
constexpr int kEntryHeight = 136;
// The 4 is the gap that subDialogSizeChange() leaves between blocks; changing one without the
// other makes the dialog's height disagree with its layout.
constexpr int kEntryStep = kEntryHeight + 4;
}  // namespace

// Keys are compared exactly, case included, so a caller must handle the empty result. The texts
// are translated at the time of the call, so an entry keeps the language it was built in.
std::optional<SuperInfoDialog::Entry> SuperInfoDialog::describedStyle(const QString& styleKey) {
    // The model names stay in English in every language.
    if (styleKey == QLatin1String("moreDetail-v3"))
        return Entry{
            QStringLiteral("Finegrain GAN v3"), tr("Generate more details"),
            tr("Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin & hair. "
               "Better perceptual quality. [ GAN model ]")};
    if (styleKey == QLatin1String("smooth-v3"))
        return Entry{QStringLiteral("Plushline v3"), tr("AI-generated images"),
                     tr("Improved support for AI-generated images (AIGC). More clarity, smoother & better "
                        "quality. [ GAN model ]")};
    if (styleKey == QLatin1String("photo-v3"))
        return Entry{QStringLiteral("Verisim v3"), tr("Specially used for photo restoration"),
                     tr("Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for "
                        "high-quality images and photos. [ Diffusion model ]")};
    return std::nullopt;
}

QString SuperInfoDialog::upscaleBadge() const {
    return mX1Badge->getText();
}

QString SuperInfoDialog::upscaleTitle() const {
    return mX1Title->getText();
}

void SuperInfoDialog::showWithoutWaiting() {
    // Closing destroys the object, so it must be made with new and a pointer to it must not be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt applies a modality change only when a window is shown, so this has to come before show().
    setWindowModality(Qt::WindowModal);
    reMoveDialog();
    show();
    raise();
}

SuperInfoDialog::SuperInfoDialog(const QList<Entry>& styles, QWidget* parent, bool customSize)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)) {
    setTitle(tr("AI Model Info"), 80);
    setTitleColor(QColor(255, 255, 255), QColor(71, 71, 71));
    setTitlePixSize(20, false);
    // The head label is made for the kit's default title size; the larger title needs one line.
    if (CTextLabel* label = getTitleLabel()) label->initWidth(360);
    QWidget* content = getContentWidget();

    mHeadLine = new CSplitLine(content, 0, true);
    mHeadLine->setSplitColor(QColor(36, 36, 38));

    for (const Entry& style : styles) {
        // SuperStyleInfo reads this array by index and copies the strings, so the order matters
        // but the array may end with the loop pass.
        const QString texts[3] = {style.name, style.tagline, style.description};
        auto* entry = new SuperStyleInfo(texts, content);
        entry->initSize(364, kEntryHeight);
        mEntries.append(entry);
    }

    mX1Box = new CRoundWidget(content, QColor(52, 52, 54), 4);
    UIStyle* style = UIStyle::getInstance();
    const QString badge = customSize ? tr("Custom") : QStringLiteral("x1");
    style->createTextButton(mX1Box, &mX1Badge, badge, QString(), QString());
    const QColor amber(255, 189, 0);
    mX1Badge->setBtnBgColor(amber, amber, amber, amber, true);
    mX1Badge->setBtnTextColor(Qt::black, Qt::black, Qt::black, Qt::black, true);
    QFont badgeFont(mX1Badge->font());
    badgeFont.setPixelSize(12);
    // A copy of the font at 12 pixels measures the text; 16 pixels are added and 36 is the
    // minimum. A text 14 wide gives 30 and so 36, one 44 wide gives 60.
    mX1Badge->initSize(std::max(36, QFontMetrics(badgeFont).horizontalAdvance(badge) + 16), 20);
    style->createTextLabel(
        mX1Box, &mX1Title,
        customSize ? tr("Instructions for using Custom Resolution") : tr("Instructions for using x1 scaling"),
        QString());
    mX1Title->setTextColor(QColor(230, 230, 230), QColor(77, 77, 77));
    mX1Title->setTextPixSize(13, false);
    mX1Title->initHeight(20, 8);
    mX1Title->initWidth(300);
    style->createTextLabel(
        mX1Box, &mX1Text,
        customSize
            ? tr("The chosen model enlarges the picture to the largest size that fits inside the width "
                 "and height you type, keeping its proportions, for a print or a screen of a given size")
            : tr("Only enhance image quality without changing the size of the original image, suitable "
                 "for situations where the original image is blurry but does not need to be enlarged"),
        QString());
    mX1Text->setTextColor(QColor(178, 178, 178), QColor(77, 77, 77));
    mX1Text->setOneHeight(18);
    mX1Text->initWidth(328);

    setResizeDisabled(true);
    // Head and line, the blocks, the x1 box and the margin under it.
    setDialogSize(488, 260 + kEntryStep * static_cast<int>(mEntries.size()));
    subDialogDpiChange();
}

void SuperInfoDialog::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    if (!mX1Box) return;
    const double s = getScaleFactor();
    const int w = getContentWidget()->width();
    mHeadLine->setGeometry(static_cast<int>(60 * s), static_cast<int>(80 * s), static_cast<int>(w - 120 * s),
                           qMax(1, static_cast<int>(s)));
    // Each block starts 4 scaled pixels below the end of the one before. At scale 1 two blocks 136
    // high sit at 92 and 232, which leaves y at 372 and puts the box at 384.
    int y = static_cast<int>(92 * s);
    for (SuperStyleInfo* entry : mEntries) {
        entry->move(static_cast<int>(60 * s), y);
        y = static_cast<int>(4 * s + entry->height() + y);
    }
    mX1Box->setGeometry(static_cast<int>(58 * s), static_cast<int>(12 * s + y), static_cast<int>(w - 116 * s),
                        static_cast<int>(120 * s));
    mX1Badge->move(static_cast<int>(20 * s), static_cast<int>(12 * s));
    mX1Title->move(static_cast<int>(mX1Badge->x() + mX1Badge->width() + 4 * s), mX1Badge->y());
    mX1Text->move(static_cast<int>(20 * s), static_cast<int>(mX1Title->y() + mX1Title->height() + 4 * s));
}

void SuperInfoDialog::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    if (!mX1Box) return;
    const double s = getScaleFactor();
    // The layout below reads the heights of the blocks and the title and the width of the badge,
    // so these must have the new scale first.
    for (SuperStyleInfo* entry : mEntries) entry->updateUI(s);
    mX1Box->updateUI(s);
    mX1Badge->updateUI(s);
    mX1Title->updateUI(s);
    mX1Text->updateUI(s);
    subDialogSizeChange();
}
