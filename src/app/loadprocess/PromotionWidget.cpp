/*
 * Builds the popup for one promotion record and lays it out by hand, without a Qt layout. The
 * constructor creates the children, leaves out a button whose text is empty, and ends with
 * subWidgetDpiChange. That method rescales the children, fills in picture, title and details, and
 * hands over to subWidgetSizeChange, which places them from top to bottom. The popup opens no page
 * itself: a click leaves as a signal or as a stored setting, and then the window closes.
 */
#include "src/app/loadprocess/PromotionWidget.h"

#include <QLabel>
#include <QPixmap>

#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/loadprocess/upLogWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace {
constexpr int kPictureSize = 60;
}

PromotionWidget::PromotionWidget(IPromotionSettings& settings, const ProDateStu& record, QWidget* parent)
    : CFramelessWidget(parent), mSettings(settings), mRecord(record) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    UIStyle* style = UIStyle::getInstance();
    style->setBackground(this, QStringLiteral("basedialog"), false);
    setDisWidgetSizeChange(true);

    mCloseBtn = new CSvgButton(this);
    mCloseBtn->setImagePrefixName(QStringLiteral("close"), true);
    connect(mCloseBtn, &CBaseButton::clicked, this, &QWidget::close);

    // A plain label holds the picture until the kit's pixmap label is part of the program.
    mPicture = new QLabel(this);
    mPicture->setStyleSheet(QStringLiteral("QLabel {background: rgb(52,52,54);}"));
    mPicture->setAlignment(Qt::AlignCenter);

    mTitle = new QLabel(this);
    mTitle->setAlignment(Qt::AlignCenter);
    mTitle->setStyleSheet(QStringLiteral("QLabel {color: rgb(255,255,255); background: transparent;}"));
    mTitle->setTextFormat(Qt::RichText);
    mTitle->setOpenExternalLinks(false);
    mTitle->setTextInteractionFlags(Qt::NoTextInteraction);

    mSplit = new CSplitLine(this, 0, true);
    mSplit->setStyleSheet(QStringLiteral("background: rgb(30,30,30);"));
    mDetails = new upLogWidget(this);

    // An empty label leaves mSecondBtn null, and an empty button text does the same for mActionBtn
    // below; the layout and scaling code therefore tests both pointers before use.
    if (!mRecord.label.isEmpty()) {
        style->createTextButton(this, &mSecondBtn, mRecord.label, QString(), QString());
        mSecondBtn->setBgAndBorder(true, false);
        mSecondBtn->setBtnBorder(1);
        mSecondBtn->setCursor(Qt::PointingHandCursor);
        mSecondBtn->initHeight(24);
        connect(mSecondBtn, &CBaseButton::clicked, this, [this] {
            mSettings.setPopNextRate(true);
            close();
        });
    }
    if (!mRecord.button.isEmpty()) {
        mActionBtn = new CTextButton(this, mRecord.button);
        mActionBtn->setBtnFontSize(14);
        mActionBtn->setBtnBorder(3);
        setDefaultButtonColors(mActionBtn);
        // The text gets 20 on each side, but the button is at least 96 wide: a text of 50 gives 90
        // and so 96, a text of 70 gives 110.
        const int textWidth = QFontMetrics(font()).horizontalAdvance(mRecord.button);
        mActionBtn->initSize(std::max(96, textWidth + 2 * 20), 24);
        connect(mActionBtn, &CBaseButton::clicked, this, [this] {
            // The signal goes out before close(), so a directly connected receiver runs while the
            // popup is still open.
            emit openLinkRequested(QStringLiteral("adui"), mRecord.url, QString(), QStringLiteral("licl"));
            close();
        });
    }
    setMinimumSize(800, 541);
    resize(800, 541);
    subWidgetDpiChange();
}

void PromotionWidget::showPicture() {
    const int side = scaledLength(kPictureSize, getScaleFactor());
    // A record without a picture shows the built-in one; if that cannot be loaded either, the
    // label stays an empty square of the same size.
    QPixmap pixmap = mRecord.picture.isNull() ? QPixmap(QString::fromLatin1(kDefaultPicture))
                                              : QPixmap::fromImage(mRecord.picture);
    mPicture->resize(side, side);
    if (!pixmap.isNull())
        mPicture->setPixmap(pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PromotionWidget::showTitle() {
    // The scaling starts from the record's original title each time, so repeated scale changes do
    // not add up.
    mTitle->setText(restrictRichText(rescaleFontSizes(mRecord.title, getScaleFactor())));
    mTitle->adjustSize();
}

void PromotionWidget::widgetClose() {
    close();
}

void PromotionWidget::subWidgetSizeChange() {
    if (!mDetails) return;
    const double s = getScaleFactor();
    const auto px = [s](double length) { return scaledLength(length, s); };
    const int w = width();
    const int h = height();
    const int f = px(40);
    mCloseBtn->move(w - mCloseBtn->width() - 1, 0);
    mPicture->move((w - mPicture->width()) / 2, px(40));
    mTitle->adjustSize();
    mTitle->move((w - mTitle->width()) / 2, mPicture->y() + mPicture->height() + px(8));
    mSplit->setGeometry(f, mTitle->y() + mTitle->height() + px(12), w - 2 * f, 1);
    const int detailsTop = mSplit->y() + px(12);
    // The details take the height that is left above the bottom strip. With unscaled lengths, a
    // window 541 high and a title 30 high, the split line is at 150, the details start at 162 and
    // get 541 - 162 - 88 = 291. The clamp keeps a very low window from giving a negative height.
    mDetails->setGeometry(f, detailsTop, w - 2 * f, std::max(0, h - detailsTop - px(88)));
    // Centres a row 24 high in the bottom strip of 88: unscaled, the top is at h - 56, with 32
    // free above and below.
    const int t = h - px(24) - (px(88) - px(24)) / 2;
    if (mSecondBtn) mSecondBtn->move(f, t);
    if (mActionBtn) mActionBtn->move(w - f - mActionBtn->width(), t);
}

void PromotionWidget::subWidgetDpiChange() {
    if (!mDetails) return;
    const double s = getScaleFactor();
    mCloseBtn->updateUI(s);
    showPicture();
    showTitle();
    mDetails->updateUI(s);
    // Must follow updateUI, which stores the scale that setLogLines applies to the font sizes.
    mDetails->setLogLines(mRecord.details);
    if (mSecondBtn) mSecondBtn->updateUI(s);
    if (mActionBtn) mActionBtn->updateUI(s);
    // Comes last because each position depends on the sizes set above, such as the title's place
    // under the picture.
    subWidgetSizeChange();
}
