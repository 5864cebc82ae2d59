/*
 * Shows the log and speed of model downloads in a frameless window with a header, a scrolling-free
 * text view and a footer. Reports arrive through slots: log lines are coloured by level and
 * appended, while speeds overwrite one status label that is hidden again at the end. Every size is
 * a design length multiplied by the scale factor, so a DPI change first updates the children and
 * then lays them out again.
 */
#include "src/app/loadprocess/DownloadLogWidget.h"

#include <QApplication>
#include <QTextBrowser>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

DownloadLogWidget::DownloadLogWidget(QWidget* parent) : CFramelessWidget(parent) {
    UIStyle* style = UIStyle::getInstance();
    setStyleSheet(QStringLiteral("background: rgb(52,52,54);"));
    setDisWidgetSizeChange(true);

    mHead = new QWidget(this);
    style->createTextLabel(mHead, &mTitle, QStringLiteral("Model Download Infomation"), QString());
    mTitle->setTextColor(QColor(255, 255, 255), QColor(77, 77, 77));
    mTitle->setTextPixSize(20, false);
    mTitle->initHeight(20, 8);
    mTitle->setAlignment(Qt::AlignCenter);
    mTitle->initWidth(420);

    mCloseBtn = new CSvgButton(mHead);
    mCloseBtn->setImagePrefixName(QStringLiteral("close"), true);
    // Closing hides the window and keeps the object, so the slots go on filling the log and the
    // lines are there when it is shown again.
    connect(mCloseBtn, &CBaseButton::clicked, this, &QWidget::hide);

    mHeadLine = new CSplitLine(this, 0, true);
    mBottomLine = new CSplitLine(this, 0, true);

    mLog = new QTextBrowser(this);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mLog->setLineWrapMode(QTextEdit::NoWrap);
    mLog->setFrameShape(QFrame::NoFrame);
    mLog->setContextMenuPolicy(Qt::NoContextMenu);
    // Log text comes from the network side: nothing in it is followed or fetched.
    mLog->setOpenLinks(false);
    mLog->setOpenExternalLinks(false);

    style->createTextLabel(this, &mStatus, QString(), QStringLiteral("base"));
    mStatus->initHeight(20, 8);
    mStatus->setLabMouseIgnore(true);
    mStatus->hide();

    mClearBtn = new CTextButton(this, QStringLiteral("Clear"));
    mClearBtn->setBtnBgColor(QColor(109, 129, 167), QColor(168, 184, 206), QColor(80, 96, 128),
                             QColor(64, 64, 64), true);
    mClearBtn->initSize(120, 32);
    mClearBtn->setBtnBorder(3);
    // Clears the log view alone; the speed in the status label stays until the next report or the
    // end of the download.
    connect(mClearBtn, &CBaseButton::clicked, mLog, &QTextBrowser::clear);

    // String-based connects are resolved at run time, so the signatures here must match the
    // application's signals and this class's slots to the letter; a mismatch gives a warning at
    // run time, not a build error.
    if (auto* app = qApp) {
        // The application's download signals, found by name so this window needs no application type.
        connect(app, SIGNAL(modelDownloadFinished()), this, SLOT(onDownloadFinished()));
        connect(app, SIGNAL(modelDownloadSpeed(QString, qlonglong, qlonglong)), this,
                SLOT(onDownloadSpeed(QString, qlonglong, qlonglong)));
    }
    setMinimumSize(640, 400);
    resize(640, 400);
    // Applies fonts and scaled sizes once by hand, after all the children exist; it ends in the
    // layout, so no separate call is needed here.
    subWidgetDpiChange();
}

// Picks the largest unit that gives at least 1 and drops the fraction: 1536 gives "1KB/s", and
// 1048575, one byte short of a megabyte, gives "1023KB/s".
QString DownloadLogWidget::formatSpeed(qlonglong v) {
    if (v / 1048576 != 0) return QStringLiteral("%1%2").arg(v / 1048576).arg(QStringLiteral("MB/s"));
    if (v / 1024 != 0) return QStringLiteral("%1%2").arg(v / 1024).arg(QStringLiteral("KB/s"));
    return QStringLiteral("%1%2").arg(v).arg(QStringLiteral("Bytes/s"));
}

// Levels 0 to 3 index the table, so a new level needs both a new entry and a wider range check.
// Level 1, for example, gives "#aaaa00".
QString DownloadLogWidget::levelColor(int level) {
    static const QColor colors[] = {QColor(255, 250, 250), QColor(170, 170, 0), QColor(200, 0, 0),
                                    QColor(0, 200, 0)};
    if (level < 0 || level > 3) return QString();
    return colors[level].name(QColor::HexRgb).toLower();
}

void DownloadLogWidget::onDownloadLog(int level, QString log) {
    const QString color = levelColor(level);
    if (color.isEmpty()) return;
    // The text is escaped because append() would read markup in it as rich text: a line holding
    // "<b>" shows those three characters. The two-argument arg() fills both places in one pass, so
    // a "%1" inside the log text is left as it is.
    mLog->append(QStringLiteral("<p style=\"color:%1\">%2</p>").arg(color, log.toHtmlEscaped()));
}

void DownloadLogWidget::onDownloadSpeed(QString, qlonglong realSpeed, qlonglong avgSpeed) {
    // Speeds of 2097152 and 1536 read "RealTimeSpeed: 2MB/s, AvgSpeed:1KB/s". The file name that
    // comes with the report is not shown.
    mStatus->setText(
        QStringLiteral("RealTimeSpeed: %1, AvgSpeed:%2").arg(formatSpeed(realSpeed), formatSpeed(avgSpeed)));
    mStatus->show();
    // The label's place depends on its own height, so the layout runs again after the text is set.
    subWidgetSizeChange();
}

void DownloadLogWidget::onDownloadFinished() {
    mStatus->setText(QString());
    mStatus->hide();
}

void DownloadLogWidget::subWidgetSizeChange() {
    if (!mClearBtn) return;
    const double s = getScaleFactor();
    const auto px = [s](double length) { return scaledLength(length, s); };
    const int w = width();
    const int h = height();
    mHead->setGeometry(1, 1, w - 2, px(60));
    mCloseBtn->move(mHead->width() - 1 - mCloseBtn->width(), 1);
    mTitle->move((mHead->width() - mTitle->width()) / 2, (mHead->height() - mTitle->height()) / 2);
    mHeadLine->setGeometry(px(40) + 1, px(60) - 1, mHead->width() - 2 - px(80), 1);
    const int bottomTop = h - px(64);
    mBottomLine->setGeometry(1, bottomTop, w - 2, 1);
    // The log lies between the header and the footer with 8 units of air on both sides. At scale 1
    // and a height of 400 it starts at 68 and is 260 high, ending at 328, while the bottom line is
    // at 336. max() keeps the height from going negative in a very low window.
    mLog->setGeometry(px(8), px(68), w - px(16), std::max(0, h - px(72) - px(68)));
    mStatus->move(px(8), bottomTop + (px(64) - mStatus->height()) / 2);
    mClearBtn->move(w - px(20) - mClearBtn->width(), bottomTop + (px(64) - mClearBtn->height()) / 2);
}

void DownloadLogWidget::subWidgetDpiChange() {
    if (!mClearBtn) return;
    const double s = getScaleFactor();
    QFont font = mLog->font();
    font.setFamily(fontFamily(CLanguage::getInstance()->getLang()));
    // QFont accepts only pixel sizes above zero, hence the lower bound of 1.
    font.setPixelSize(std::max(1, scaledLength(12, s)));
    mLog->setFont(font);
    mCloseBtn->updateUI(s);
    mTitle->updateUI(s);
    mStatus->updateUI(s);
    mClearBtn->updateUI(s);
    // Must come last: the layout centres and right-aligns the children by the widths and heights
    // that the updateUI() calls above have just set.
    subWidgetSizeChange();
}
