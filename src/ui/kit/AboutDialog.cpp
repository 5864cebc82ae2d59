/*
 * Builds a fixed-size dialog whose widgets are placed by hand instead of by Qt layouts. The
 * constructor creates the widgets, fits them to their texts, connects the two links and then runs
 * the first placement. Later placement and scaling are split between two overrides: one rescales
 * the widgets, the other positions them from the scale factor and their current sizes. The static
 * text helpers turn a version and a build stamp into the label texts.
 */
#include "src/ui/kit/AboutDialog.h"

#include <QDate>

#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/AppVersion.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/KitLinks.h"
#include "src/ui/kit/KitServices.h"
#include "src/ui/kit/ProIcoHeadWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace {
const QColor kInfoColor(120, 120, 120);
const QColor kDisabledText(77, 77, 77);
}  // namespace

QString AboutDialog::versionText(const Version& version) {
    return tr("Version: %1").arg(version.ToQString(2));
}

// A stamp of "2025.01.02.7" reads "Release Date: 2025.01.02"; one without exactly four dotted
// parts shows the fixed date from releaseDateFromStamp.
QString AboutDialog::releaseText(const QString& stamp) {
    return tr("Release Date: %1").arg(releaseDateFromStamp(stamp));
}

AboutDialog::AboutDialog(QWidget* parent) : CNuvrelDialog(parent, true, QColor(52, 52, 54, 255)) {
    UIStyle* style = UIStyle::getInstance();
    KitServices& services = KitServices::current();
    QWidget* content = getContentWidget();
    // Taken from the system clock each time the dialog is made, so the rights notice follows the
    // current year and not the build's.
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));

    mHeader = new ProIcoHeadWidget(content, true);
    mHeader->initSize(640, 84);
    style->createSplitLine(content, &mSplit, 0, true, QString());
    mSplit->setSplitColor(QColor(20, 20, 21));

    style->createTextLabel(content, &mVersion, versionText(getAppVersion()), QString());
    mVersion->setTextColor(kInfoColor, kDisabledText);
    mVersion->initHeight(24, 8);
    style->createTextLabel(content, &mRelease, releaseText(buildStamp()), QString());
    mRelease->setTextColor(kInfoColor, kDisabledText);
    mRelease->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mRelease->initHeight(24, 8);

    style->createTextLabel(
        this, &mDescription,
        tr("%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms "
           "to augment and complete image details, making it particularly suitable for AI-generated images, "
           "resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring "
           "capabilities, suitable for detail optimization of various photos and images.")
            .arg(services.getDisplayName()),
        QString());
    mDescription->initWidth(706);
    // The text and height are set by now; the fitted widths matter later, because mRelease is
    // placed by its right edge.
    for (auto [label, margin] : {std::pair{mVersion, 8}, std::pair{mRelease, 8}}) fitTextLabel(label, margin);

    mPanel = new CRoundWidget(content, QColor(44, 44, 44), 0);
    style->createTextLabel(mPanel, &mLearnMore, tr("To learn more,"), QString());
    mLearnMore->initHeight(24, 8);
    style->createTextLabel(mPanel, &mVisit, tr("Please visit:"), QString());
    mVisit->initHeight(24, 2);
    mWebLink = new CTextButton(mPanel, KitLinks::webSite());
    mWebLink->setBtnBgTrans(true, true);
    const QColor linkBlue(0, 156, 255);
    // The same blue for all four colours, so the link does not change colour between button
    // states.
    mWebLink->setBtnTextColor(linkBlue, linkBlue, linkBlue, linkBlue, true);
    mWebLink->setCursor(Qt::PointingHandCursor);
    mWebLink->initHeight(24);
    style->createTextLabel(mPanel, &mNotice, tr("Copyright © %1 Nuvrel. All rights reserved.").arg(year), QString());
    mNotice->initHeight(24, 8);
    fitTextLabel(mLearnMore, 8);
    fitTextLabel(mVisit, 2);
    fitTextLabel(mNotice, 8);
    fitTextButton(mWebLink, 2);

    mMailIcon = new CSvgWidget(content, QStringLiteral(":/res/svg/email_nor.svg"), true);
    mContact = new CTextButton(content, tr("Contact Us"));
    mContact->setBtnTextColor(QColor(128, 128, 128), QColor(244, 244, 244), QColor(224, 224, 224), QColor(78, 78, 78),
                              true);
    // Read once here: the link's language key and the support address in its tooltip keep this
    // language for the dialog's lifetime.
    const QString language = services.getLang();
    mContact->setBtnLangKey(language);
    mContact->setBtnBgTrans(true, true);
    mContact->setCursor(Qt::PointingHandCursor);
    mContact->setToolTip(KitLinks::supportAddress(language));
    mContact->initHeight(24);
    fitTextButton(mContact, 4);
    for (CTextButton* link : {mWebLink, mContact}) {
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
    }

    // `this` is the context object, so the connection ends with the dialog. The lambda captures
    // nothing and looks up the services at the time of the click.
    connect(mWebLink, &CBaseButton::clicked, this, [] {
        KitServices::current().openWebLink(KitLinks::aboutPageTag(), KitLinks::productPage(), QString(),
                                           KitLinks::linkClickEventTag());
    });
    connect(mContact, &CBaseButton::clicked, this, [] { KitServices::current().openSupportMail(); });

    // Sizing comes after all widgets exist: several pointers, such as mHeader and mPanel, have no
    // initialiser, and both overrides use them unchecked.
    setDialogSize(800, 541);
    setHeadWidgetH(160);
    setResizeDisabled(true);
    // The first placement. It follows setDialogSize because it reads the content width, and in a
    // constructor the virtual call resolves to this class's own version.
    subDialogSizeChange();
}

// Widgets are placed in dependency order: the version labels read the split line's y, the web link
// reads mVisit's right edge, and the contact link reads the mail icon's. Moving a line above the
// one it depends on would use a stale position.
void AboutDialog::subDialogSizeChange() {
    const double s = getScaleFactor();
    const int w = getContentWidget()->width();
    const int c = scaledLength(48, s);
    // Centres the header across the width and within the top 156 units. At scale 1 with a width of
    // 800 and a header of 640x84, x is (800 - 640) / 2 = 80 and y is (156 - 84) * 0.5 = 36.
    mHeader->move((w - mHeader->width()) / 2, static_cast<int>((156 * s - mHeader->height()) * 0.5));
    mSplit->setGeometry(c, scaledLength(150, s), w - 2 * c, scaledLength(1, s));
    mVersion->move(static_cast<int>(c + 12 * s), mSplit->y() - mVersion->height());
    // Anchored by the right edge, mirroring the version label: with w 800, c 48 and scale 1, the
    // label ends at 740, 60 short of the edge.
    mRelease->move(static_cast<int>(w - c - 12 * s - mRelease->width()), mSplit->y() - mRelease->height());
    // The description lives on the dialog itself, so its place is offset by the content frame.
    const QPoint origin = getContentWidget()->pos();
    mDescription->move(origin + QPoint(c, static_cast<int>(mSplit->y() + 140 * s)));
    mPanel->setGeometry(c, scaledLength(380, s), w - 2 * c, scaledLength(108, s));
    const int t = scaledLength(20, s);
    // Coordinates from here to mNotice are relative to mPanel, their parent. The rows start at 8,
    // 40 and 72, a step of 32 for labels 24 high.
    mLearnMore->move(t, scaledLength(8, s));
    mVisit->move(t, scaledLength(40, s));
    mWebLink->move(mVisit->x() + mVisit->width(), scaledLength(40, s));
    mNotice->move(t, scaledLength(72, s));
    mMailIcon->move(c, scaledLength(500, s));
    // Centres the link vertically on the icon: at scale 1, an icon 20 high and a link 24 high give
    // 500 + (20 - 24) / 2 = 498.
    mContact->move(mMailIcon->x() + mMailIcon->width(),
                   static_cast<int>(500 * s + (mMailIcon->height() - mContact->height()) / 2));
}

// Rescales the widgets without moving them. Their sizes feed the placement, so subDialogSizeChange
// has to run afterwards for the positions to match. mSplit and mPanel are left out because that
// method sets their whole geometry.
void AboutDialog::subDialogDpiChange() {
    const double s = getScaleFactor();
    mHeader->updateUI(s);
    mVersion->updateUI(s);
    mRelease->updateUI(s);
    mDescription->updateUI(s);
    mLearnMore->updateUI(s);
    mVisit->updateUI(s);
    mWebLink->updateUI(s);
    mNotice->updateUI(s);
    mMailIcon->updateUI(s);
    mContact->updateUI(s);
}
