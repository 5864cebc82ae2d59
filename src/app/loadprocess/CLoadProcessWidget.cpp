/*
 * A dialog shows the progress of a batch of files as coloured text lines above a progress bar, and
 * then its outcome. Lines arrive through the insert methods, which shorten long ones and remember
 * the whole text for a tooltip. The reporting methods then swap Cancel for OK, and a list of
 * failed paths adds a copy button as well. Closing goes through finish(), which ends the dialog
 * and announces whether resources were added. The mode given at construction picks the title, the
 * first visible button, the failure headings and what the buttons do.
 */
#include "src/app/loadprocess/CLoadProcessWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolTip>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/UIStyle.h"

namespace {
constexpr int kHeadHeight = 40;
constexpr int kDialogWidth = 976;
constexpr int kTitleInset = 48;
const QColor kHeadingColor(255, 250, 250);
const QColor kExportOkColor(33, 233, 44);
const QColor kFailColor(255, 0, 0);

void configureTextButton(CTextButton* button) {
    // The house default colours of a dialog's text buttons.
    button->setBtnBgColor(QColor(109, 129, 167), QColor(168, 184, 206), QColor(80, 96, 128),
                          QColor(64, 64, 64));
    button->initSize(120, 28);
}
}  // namespace

// The children must all exist before the last call, which sets their fonts and scale and lays them
// out.
CLoadProcessWidget::CLoadProcessWidget(int mode, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)), mMode(mode) {
    UIStyle* style = UIStyle::getInstance();

    mText = new QPlainTextEdit(mContent);
    mText->setReadOnly(true);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A line that names a file may still be wider than the area with its folder shortened to
    // nothing: it wraps (anywhere inside a long name) rather than losing its end.
    mText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tooltip events of a scroll area go to its viewport, so the filter has to sit there and not
    // on the text area.
    mText->viewport()->installEventFilter(this);
    mText->setFrameShape(QFrame::NoFrame);
    mText->setContextMenuPolicy(Qt::NoContextMenu);
    mText->setStyleSheet(QStringLiteral("QPlainTextEdit {background: transparent;}"));

    style->createTextButton(mContent, &mOkBtn, tr("OK"), QString(), QString());
    configureTextButton(mOkBtn);
    style->createTextButton(mContent, &mCancelBtn, tr("Cancel"), QString(), QString());
    configureTextButton(mCancelBtn);

    mCopyBtn = new CTextSvgButton(mContent, QStringLiteral("errorwidget/CopyFile"),
                                  tr("Copy paths of the failed files"));
    mCopyBtn->setBtnLangKey(CLanguage::getInstance()->getLang());
    mCopyBtn->setPngPlace(0);
    mCopyBtn->setBtnBorder(3);
    // Wide enough for its text beside the icon, at least 188.
    const int copyWidth = std::max(188, QFontMetrics(font()).horizontalAdvance(mCopyBtn->getText()) + 56);
    mCopyBtn->setMinimumWidth(188);
    mCopyBtn->initSize(copyWidth, 28);
    mCopyBtn->hide();
    connect(mCopyBtn, &CBaseButton::clicked, this, &CLoadProcessWidget::copyBtnClickSlt);

    style->createProgressBar(mContent, &mProgress, QSize(200, 4), QStringLiteral("base"));
    mProgress->setRange(0, kProgressMax);

    // Mode 3 starts with OK and offers no cancelling; the other modes start with Cancel and get OK
    // once there is a result.
    if (mMode == 3) {
        setTitle(tr("Export File"), kHeadHeight);
        mCancelBtn->hide();
    } else {
        setTitle(mMode == 1 ? tr("Removed Files") : tr("Loading Files"), kHeadHeight);
        mOkBtn->hide();
    }
    if (CTextLabel* title = getTitleLabel()) {
        style->setTextLabelStyle(title, QStringLiteral("msgTitle"));
        // The head's width less room at both ends: the label's default width wraps the title.
        title->initWidth(kDialogWidth - 2 * kTitleInset);
    }
    connect(mCancelBtn, &CBaseButton::clicked, this, &CLoadProcessWidget::cancelBtnClick);
    connect(mOkBtn, &CBaseButton::clicked, this, &CLoadProcessWidget::okBtnClick);
    hideTitleButtons(false);
    setDialogSize(kDialogWidth, 386);
    subDialogDpiChange();
}

// With elide set, a text that is too wide loses its middle; otherwise it is shown in full and
// wraps. The full text goes along for the tooltip either way.
void CLoadProcessWidget::appendLine(const QString& text, const QColor& color, bool elide) {
    QString shown = text;
    if (elide) {
        const QFontMetrics metrics(mText->font());
        const int limit = width() - scaledLength(32, getScaleFactor());
        if (metrics.horizontalAdvance(text) > limit)
            shown = metrics.elidedText(text, Qt::ElideMiddle, std::max(1, textWidth()));
    }
    addBlock(shown, text, color);
}

// `text` holds a %1 that takes the path followed by `after`. A line that is too wide is rebuilt
// with a shorter folder, so the file name and the words around it stay whole.
void CLoadProcessWidget::appendPathLine(const QString& text, const QString& path, const QString& after,
                                        const QColor& color) {
    const QString whole = text.arg(path + after);
    const QFontMetrics metrics(mText->font());
    const int limit = std::max(1, textWidth());
    QString shown = whole;
    if (metrics.horizontalAdvance(whole) > limit) {
        // Only the folder gives way, in its middle: the name is what the user looks for.
        const qsizetype slash =
            std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        // "/data/shots/a.png" splits into "/data/shots/" and "a.png". Without a separator the
        // index is -1, so the folder is empty and the rest is the whole path.
        const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
        const QString rest = path.mid(slash + 1) + after;
        // What is left for the folder once everything else on the line is measured; zero or less
        // when the name alone fills the line.
        const int room = limit - metrics.horizontalAdvance(text.arg(rest));
        QString folderShown = room > 0 ? metrics.elidedText(folder, Qt::ElideMiddle, room) : QString();
        // No room for any of the folder: an ellipsis and the folder's own last separator show that
        // something was cut.
        if (folderShown.isEmpty() && !folder.isEmpty())
            folderShown = QString(QChar(0x2026)) + folder.right(1);
        shown = text.arg(folderShown + rest);
    }
    addBlock(shown, whole, color);
}

// Adds one line as its own text block. Blocks are only ever appended, so a block number stays a
// valid key for the whole text of a shortened line.
void CLoadProcessWidget::addBlock(const QString& shown, const QString& whole, const QColor& color) {
    QTextCharFormat format;
    format.setForeground(color);
    QTextCursor cursor(mText->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; inserting another would leave a blank first line.
    if (!mText->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(shown, format);
    if (shown != whole) mWholeLines.insert(cursor.block().blockNumber(), whole);
}

bool CLoadProcessWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mText->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The nearest block is returned even for a point outside the text, hence the check of the
        // vertical range below.
        const QTextBlock block = mText->cursorForPosition(help->pos()).block();
        // Empty for a line that was shown whole, which then gets no tooltip.
        const QString whole = mWholeLines.value(block.blockNumber());
        // The block's lines from its first to its last: below the last line is no line.
        QTextCursor first(block);
        QTextCursor last(block);
        last.movePosition(QTextCursor::EndOfBlock);
        const int top = mText->cursorRect(first).top();
        const int bottom = mText->cursorRect(last).bottom();
        if (!whole.isEmpty() && help->pos().y() >= top && help->pos().y() <= bottom)
            QToolTip::showText(help->globalPos(), whole, mText->viewport());
        else
            QToolTip::hideText();
        // The event ends here, so the text area does not handle the tooltip a second time.
        return true;
    }
    return CNuvrelDialog::eventFilter(watched, event);
}

// With a document margin of 4 and a view 900 wide this gives 890. A very narrow view can make it
// negative, so callers raise it to at least 1.
int CLoadProcessWidget::textWidth() const {
    // What a line may take inside the text area: its view less the document's margins.
    const int margins = 2 * static_cast<int>(mText->document()->documentMargin()) + 2;
    return mText->viewport()->width() - margins;
}

// A negative `process` adds the line and leaves the bar where it is. The repaint draws the bar at
// once, even when the caller keeps the event loop busy.
void CLoadProcessWidget::insertStr(QString text, QColor color, int process) {
    appendLine(text, color, true);
    if (process >= 0) {
        mProgress->setValue(process);
        mProgress->repaint();
    }
}

void CLoadProcessWidget::insertPathStr(QString text, QString path, QString after, QColor color, int process) {
    appendPathLine(text, path, after, color);
    if (process >= 0) {
        mProgress->setValue(process);
        mProgress->repaint();
    }
}

// Shows a message that ends the batch. It is not shortened, and the dialog then stays open until
// the user confirms.
void CLoadProcessWidget::loadexpion(QString text, QColor color) {
    appendLine(text, color, false);
    mCancelBtn->hide();
    mOkBtn->show();
    subDialogSizeChange();
}

// Lists the files unshortened and marks resources as added, so closing the dialog reports true.
void CLoadProcessWidget::missFileinStr(std::vector<std::string> files, QColor color) {
    mResourcesAdded = true;
    for (const std::string& file : files) appendLine(QString::fromStdString(file), color, false);
    mCancelBtn->hide();
    mOkBtn->show();
    subDialogSizeChange();
}

// Final report of a batch. An empty list closes the dialog at once; otherwise the paths are listed
// and the dialog waits for the user. `total` is used in mode 3 alone, as the number of successes:
// 5 with two failed paths shows 5 exports and 2 failures.
void CLoadProcessWidget::upErrorFilePath(QStringList filePath, bool addResFlag, int total) {
    // Stored before the early finish() below, which reports this flag.
    mResourcesAdded = addResFlag;
    mFailedPaths = filePath;
    mProgress->setValue(kProgressMax);
    if (filePath.isEmpty()) {
        finish(1);
        return;
    }
    if (mMode == 0) {
        appendLine(filePath.size() > 1 ? tr("The files failed to load:") : tr("The file failed to load: "),
                   kHeadingColor, true);
    } else if (mMode == 3) {
        if (total != 0) appendLine(tr("Successful exports: %1. ").arg(total), kExportOkColor, false);
        appendLine(tr("Export failures: %1. ").arg(filePath.size()), kFailColor, true);
        appendLine(tr("The following files failed to export:"), kHeadingColor, true);
    }
    for (const QString& path : filePath) appendPathLine(QStringLiteral("%1"), path, QString(), kHeadingColor);
    mText->repaint();
    // Must be set before the layout call below, which otherwise centres OK alone and does not
    // place the copy button beside it.
    mCopyMode = true;
    mCopyBtn->show();
    mCancelBtn->hide();
    mOkBtn->show();
    subDialogSizeChange();
    update();
}

// Ends a batch that has nothing to list but should stay on screen until the user presses OK.
void CLoadProcessWidget::waitForOk(bool addResFlag) {
    mResourcesAdded = addResFlag;
    mProgress->setValue(kProgressMax);
    mCancelBtn->hide();
    mOkBtn->show();
    subDialogSizeChange();
    update();
}

// The flag is copied first, so the signal carries its value from the moment of closing even if
// something that done() sets off changes the member.
void CLoadProcessWidget::finish(int result) {
    const bool added = mResourcesAdded;
    done(result);
    emit loadingClosed(added);
}

void CLoadProcessWidget::okBtnClick() {
    // Mode 2 asks for the file to be shown before the dialog closes.
    if (mMode == 2) emit showFileRequested(mFileText);
    finish(1);
}

void CLoadProcessWidget::cancelBtnClick() {
    // The loaders end the batch with their own report, which closes the dialog.
    if (mMode == 0 || mMode == 1) emit stopLoadingRequested();
}

// The title's close button acts as whichever button is on offer. While a batch runs it only asks
// for a stop, and the dialog stays open until the report arrives.
void CLoadProcessWidget::dialogCloseBtnClick() {
    if (mOkBtn->isVisible()) {
        okBtnClick();
        return;
    }
    cancelBtnClick();
}

// Puts one path per line on the clipboard, each ended by a line feed. Once the message box is
// closed the dialog closes too, with result 0 where OK gives 1.
void CLoadProcessWidget::copyBtnClickSlt() {
    if (mFailedPaths.isEmpty()) return;
    QString text;
    for (const QString& path : mFailedPaths) text += path + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
    auto* box = new CMessageBox(this, QString(), true, false, 30000);
    box->setDialogSize(560, 240);
    box->setMsgText(tr("The file path has been copied to the clipboard."), tr("Copy file path"));
    box->setButtons({tr("Ok")}, -1);
    box->exec();
    // The box is a child of this dialog and would otherwise live as long as it does.
    box->deleteLater();
    finish(0);
}

// Places everything from the bottom edge up. For a content height of 386 with unscaled lengths,
// the text runs from 48 to 334, the bar sits at 334 and the buttons at 346.
void CLoadProcessWidget::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    if (!mText) return;
    const double s = getScaleFactor();
    const auto px = [s](double length) { return scaledLength(length, s); };
    const int head = px(kHeadHeight);
    const int bodyHeight = mContent->height() - head;
    const int bodyWidth = mContent->width();
    const int textTop = head + px(8);
    mText->setGeometry(px(16), textTop, bodyWidth - px(32),
                       std::max(0, head + bodyHeight - px(52) - textTop));
    mProgress->setGeometry(1, head + bodyHeight - px(52), bodyWidth - 2, mProgress->height());
    const int buttonTop = head + bodyHeight - px(40);
    if (mCopyMode) {
        mCopyBtn->show();
        // Copy and OK are centred as one group. Widths of 188 and 120 with the gap of 24 make 332,
        // so in a body 976 wide the group starts at 322 and OK at 534.
        const int pair = mCopyBtn->width() + px(24) + mCancelBtn->width();
        const int left = (bodyWidth - pair) / 2;
        mCopyBtn->move(left, buttonTop);
        mOkBtn->move(left + mCopyBtn->width() + px(24), buttonTop);
    } else {
        mOkBtn->move((bodyWidth - mOkBtn->width()) / 2, buttonTop);
    }
    // Cancel shares the place of OK, which works because at most one of them is shown.
    mCancelBtn->move(mOkBtn->pos());
}

void CLoadProcessWidget::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    if (!mText) return;
    const double s = getScaleFactor();
    QFont font = mText->font();
    font.setFamily(fontFamily(mCopyBtn->getBtnLangKey()));
    // QFont accepts only pixel sizes above zero, so a tiny scale is held at 1.
    font.setPixelSize(std::max(1, scaledLength(14, s)));
    mText->setFont(font);
    mOkBtn->updateUI(s);
    mCancelBtn->updateUI(s);
    mProgress->updateUI(s);
    mCopyBtn->updateUI(s);
    // Comes last because the layout reads the button widths and the bar height that the updates
    // above have just changed.
    subDialogSizeChange();
}
