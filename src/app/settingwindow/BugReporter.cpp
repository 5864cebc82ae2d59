/*
 * Shows the error dialog that offers a dump file and a log file for sending to support. The
 * constructor builds the widgets at their unscaled sizes, and subDialogSizeChange places them from
 * the current scale factor. Four copy buttons share one slot that tells them apart by sender; the
 * others open the mail service, show both files in their folder or start the program again. The
 * two paths are fixed at construction, and the files themselves are looked at only when the folder
 * is to be opened.
 */
#include "src/app/settingwindow/BugReporter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include "src/app/services/SystemHelpers.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitLinks.h"
#include "src/app/settingwindow/SetBaseControl.h"
#include "src/app/settingwindow/SettingsServices.h"
#include "src/ui/kit/UIStyle.h"

namespace {

// The last path component; backslashes count as separators too.
QString fileNameOf(const QString& path) {
    // With "C:\logs\run.txt" the result is "run.txt". A path without a separator comes back whole,
    // since lastIndexOf gives -1 and the cut starts at 0.
    QString normal = path;
    normal.replace('\\', '/');
    return normal.mid(normal.lastIndexOf('/') + 1);
}

int textWidthOf(const QString& language, int pixels, const QString& text) {
    // Measures with the font family of the given language, so a button sized from this width fits
    // its translated text.
    QFont font(fontFamily(language));
    font.setPixelSize(pixels);
    return getTextWidth(font, text);
}

}  // namespace

BugReporter::BugReporter(QWidget* parent, const QString& dumpPath, const QString& logPath)
    : CNuvrelDialog(parent, true, QColor(51, 51, 51)),
      mDumpPath(dumpPath),
      mLogPath(logPath),
      mRestartProgram(QCoreApplication::applicationFilePath()) {
    setDialogSize(820, 580);
    setResizeDisabled(true);
    setTitle(tr("Error!"), 64);
    setTitlePixSize(20, false);
    SetBaseControl::fitTextLabel(getTitleLabel(), 64, 8);
    setTitleColor(QColor("#ffffff"), QColor(71, 71, 71));
    const QString language = CLanguage::getInstance()->getLang();
    UIStyle* style = UIStyle::getInstance();
    // The style helpers hand the new widget back through the pointer argument, so the member can
    // be used only after the call.
    style->createSplitLine(mContent, &mTopLine, 0, true, QString());
    mTopLine->setSplitColor(QColor(35, 35, 36));
    style->createTextLabel(
        mContent, &mMessage,
        tr("We seem to have encountered an issue. The following file is an exception report (not "
           "containing any personal information). If you could send it to us, it would help us "
           "further improve the software and provide a better user experience. Thank you!"),
        QString());
    mMessage->setLastTextCenter(true);
    mMessage->initWidth(610);

    // The panel must exist before the names, icons and copy buttons below, which take it as their
    // parent.
    mPanel = new CRoundWidget(mContent, QColor(43, 43, 43), 4);
    // The lambda captures by reference and is used only inside the constructor, while language is
    // still alive.
    auto makeName = [&](const QString& path) {
        auto* label = new CTextLabel(mPanel, fileNameOf(path), QString(), language);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        SetBaseControl::fitTextLabel(label, 24, 8);
        return label;
    };
    mDumpName = makeName(dumpPath);
    mDumpIcon = new CSvgWidget(mPanel, QStringLiteral(":/res/svg/errorwidget/dump.svg"), true);
    // The dump and log buttons look alike; copyBtnClickSlt distinguishes them by these members, so
    // each needs its own.
    mDumpCopyFile = makeCopyButton(QStringLiteral("errorwidget/CopyFile"), tr("Copy File"));
    mDumpCopyPath = makeCopyButton(QStringLiteral("errorwidget/CopyPath"), tr("Copy Path"));
    mLogName = makeName(logPath);
    mLogIcon = new CSvgWidget(mPanel, QStringLiteral(":/res/svg/errorwidget/txt.svg"), true);
    mLogCopyFile = makeCopyButton(QStringLiteral("errorwidget/CopyFile"), tr("Copy File"));
    mLogCopyPath = makeCopyButton(QStringLiteral("errorwidget/CopyPath"), tr("Copy Path"));

    mOpenFolder = new CTextSvgButton(mPanel, QStringLiteral("errorwidget/folder"), tr("Open Folder"), true);
    mOpenFolder->setPngPlace(0);
    mOpenFolder->setBtnLangKey(language);
    mOpenFolder->initTextSvgHeight(24, false);
    // The width follows the translated text plus a fixed 44 for what surrounds it: a text 70 wide
    // gives a button of 114.
    mOpenFolder->initSize(textWidthOf(language, mOpenFolder->getBtnFontSize(), mOpenFolder->getText()) + 44,
                          28);
    mOpenFolder->setBtnBorder(3);
    mOpenFolder->setBgAndBorder(true, true, true);
    mOpenFolder->setBtnBorderColor(QColor(237, 239, 242, 50));
    mOpenFolder->setBtnBgColor(QColor(43, 43, 43), QColor(60, 60, 60), QColor(35, 35, 35), QColor(43, 43, 43),
                               true);
    mOpenFolder->setBtnTextColor(QColor("#b2b2b2"), QColor("#ffffff"), QColor("#cccccc"), QColor("#4c4c4c"),
                                 true);

    mHint = new CTextLabel(mContent, tr("Hint:"), QString(), language);
    mHint->setTextPixSize(14, false);
    mHint->setTextColor(QColor(255, 255, 255), QColor(77, 77, 77));
    SetBaseControl::fitTextLabel(mHint, 24, 8);
    mFirst = new CTextLabel(mContent, tr("1.Please send error reports to"), QString(), language);
    SetBaseControl::fitTextLabel(mFirst, 24, 2);
    // The address is a button and not a label so that a click on it can open the mail.
    style->createTextButton(mContent, &mAddress, supportAddress(), QString(), QString());
    mAddress->setBtnBgTrans(true, true);
    const QColor link(89, 173, 253);
    // The same colour for all four states keeps the address looking like a link whether or not the
    // mouse is over it.
    mAddress->setBtnTextColor(link, link, link, link, true);
    // Measured from the same supportAddress() text the button shows, so a translated address still
    // fits.
    mAddress->initSize(
        textWidthOf(mAddress->getBtnLangKey(), mAddress->getBtnFontSize(), supportAddress()) + 6, 24);
    mAddress->setCursor(Qt::PointingHandCursor);
    mSecond =
        new CTextLabel(mContent,
                       tr("2.Please click \"Open mailbox\" to open the email client on your computer. If the "
                          "email client is not installed, please try sending the error report manually."),
                       QString(), language);
    mSecond->initWidth(620);

    mBottomLine = new CSplitLine(mContent, 0, true);
    mBottomLine->setSplitColor(QColor(35, 35, 36));
    mMail = new CTextButton(mContent, tr("Open mailbox"));
    mMail->setBtnBorder(3);
    mMail->setBtnLangKey(language);
    mMail->initSize(136, 30);
    mMail->setBtnFontSize(14, true);
    mMail->setBtnBgColor(QColor(71, 71, 71), QColor(90, 90, 90), QColor(60, 60, 60), QColor(50, 50, 50),
                         true);
    mMail->setBtnTextColor(QColor(230, 230, 230), QColor(255, 255, 255), QColor(204, 204, 204),
                           QColor(128, 128, 128), true);
    mRestart = new CTextButton(mContent, tr("Restart"));
    mRestart->setBtnLangKey(language);
    mRestart->setBtnBorder(3);
    mRestart->initSize(136, 30);
    mRestart->setBtnFontSize(14, true);
    setDefaultButtonColors(mRestart);
    mRestart->setBtnTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255),
                              QColor(160, 160, 160), true);

    connect(mRestart, &CTextButton::clicked, this, &BugReporter::restart);
    // The service is looked up at the click, not while the dialog is built. The dialog stays open,
    // so the files can still be copied into the message.
    connect(mMail, &CTextButton::clicked, this, [] { SettingsServices::current().openSupportMail(); });
    connect(mAddress, &CTextButton::clicked, this, [] { SettingsServices::current().openSupportMail(); });
    connect(mOpenFolder, &CTextSvgButton::clicked, this, &BugReporter::openFolder);
}

QString BugReporter::supportAddress() {
    // Going through tr lets a translation supply another address; the button text and its measured
    // width both come from here.
    return tr("support@pixelmend.example");
}

CTextSvgButton* BugReporter::makeCopyButton(const QString& prefix, const QString& text) {
    auto* button = new CTextSvgButton(mPanel, prefix, text, true);
    button->setBtnLangKey(CLanguage::getInstance()->getLang());
    button->setPngPlace(0);
    button->initTextSvgHeight(24, false);
    // Sized like the folder button, from the measured text plus 44, but 24 high.
    button->initSize(textWidthOf(button->getBtnLangKey(), button->getBtnFontSize(), text) + 44, 24);
    button->setBtnBgTrans(true, true);
    button->setBtnTextColor(QColor("#b2b2b2"), QColor("#ffffff"), QColor("#cccccc"), QColor("#4c4c4c"), true);
    connect(button, &CTextSvgButton::clicked, this, &BugReporter::copyBtnClickSlt);
    return button;
}

void BugReporter::copyBtnClickSlt() {
    // Valid only while a signal is being delivered. Called directly, the slot finds no sender and
    // returns without touching the clipboard.
    QObject* from = sender();
    QString path;
    bool file = false;
    if (from == mDumpCopyPath || from == mDumpCopyFile) {
        path = mDumpPath;
        // The path is chosen first, then whether the file itself or just its text is to be copied.
        file = from == mDumpCopyFile;
    } else if (from == mLogCopyPath || from == mLogCopyFile) {
        path = mLogPath;
        file = from == mLogCopyFile;
    } else {
        return;
    }
    QString message;
    if (file) {
        // A file manager pastes the URL as the file; a text editor pastes the path.
        auto* mime = new QMimeData();
        const QUrl url = QUrl::fromLocalFile(path);
        QList<QUrl> urls;
        // An empty path gives an invalid URL, which is left out of the list.
        if (url.isValid()) urls << url;
        mime->setUrls(urls);
        mime->setText(path);
        // The clipboard takes ownership of the object, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        message = tr("File copied successfully.");
    } else {
        QGuiApplication::clipboard()->setText(path);
        message = tr("Path copied successfully.");
    }
    SettingsServices::current().showMessage(tr("Copy Success "), message, QString(), {tr("Ok")}, -1, this);
}

void BugReporter::openFolder() {
    const QFileInfo log(mLogPath);
    const QFileInfo dump(mDumpPath);
    // Both files must still exist, otherwise the click does nothing.
    if (!log.isFile() || !dump.isFile()) return;
    // The folder shown is the log's; both files are passed with absolute paths, so the working
    // directory does not matter.
    SystemHelpers::showFilesInExplorer(log.absolutePath(), log.absoluteFilePath(), dump.absoluteFilePath());
}

void BugReporter::restart() {
    close();
    // Starts the program path remembered at construction, without arguments. A detached process
    // keeps running after this one ends.
    QProcess::startDetached(mRestartProgram, QStringList(), QString());
}

void BugReporter::dialogKeyEnter() {
    // Enter only dismisses the dialog with result 0; it does not restart the program.
    done(0);
}

void BugReporter::subDialogSizeChange() {
    // The base class handles its own part first. Below, the order matters, because many positions
    // are taken from widgets placed a few lines earlier.
    CNuvrelDialog::subDialogSizeChange();
    const double s = getScaleFactor();
    const int w = mContent->width();
    const int h = mContent->height();
    // The side margin of the panel, the hint lines and the mail button, which keeps their left
    // edges aligned.
    const int m = scaledLength(105, s);
    const int lineX = scaledLength(80, s);
    mTopLine->setGeometry(lineX, scaledLength(64, s), w - 2 * lineX, 1);
    mMessage->move(scaledLength(111, s), mTopLine->y() + scaledLength(20, s));
    mPanel->setGeometry(m, scaledLength(160, s), w - 2 * m, scaledLength(228, s));
    // The two columns are centred on one and three quarters of the panel. At scale 1 and a content
    // width of 820 the panel is 610 wide, q is 152, and the centres are 152 and 456.
    const int q = mPanel->width() / 4;
    // Stacks one file's name, icon and buttons downwards. The coordinates are relative to the
    // panel, the parent of these widgets.
    auto column = [s](int centre, CTextLabel* name, CSvgWidget* icon, CTextSvgButton* copyPath,
                      CTextSvgButton* copyFile) {
        name->move(centre - name->width() / 2, scaledLength(16, s));
        icon->move(centre - icon->width() / 2 - scaledLength(4, s),
                   name->y() + name->height() + scaledLength(8, s));
        const int y = icon->y() + icon->height() + scaledLength(8, s);
        // The two buttons meet at the column centre: one ends there and the other begins there,
        // whatever their text widths.
        copyPath->move(centre - copyPath->width(), y);
        copyFile->move(centre, y);
    };
    column(q, mLogName, mLogIcon, mLogCopyPath, mLogCopyFile);
    column(3 * q, mDumpName, mDumpIcon, mDumpCopyPath, mDumpCopyFile);
    const int buttonsBottom = mLogCopyFile->y() + mLogCopyFile->height();
    // Centred in the space left under the copy buttons. With a panel 228 high, buttons ending at
    // 120 and this one 28 high, it lands at 120 + 80 / 2 = 160.
    mOpenFolder->move((mPanel->width() - mOpenFolder->width()) / 2,
                      buttonsBottom + (mPanel->height() - buttonsBottom - mOpenFolder->height()) / 2);
    mHint->move(m, mPanel->y() + mPanel->height() + scaledLength(12, s));
    mFirst->move(m, mHint->y() + mHint->height() + scaledLength(2, s));
    // Continues the sentence of mFirst on the same line, centred on its height because the two may
    // differ.
    mAddress->move(mFirst->x() + mFirst->width(), mFirst->y() + (mFirst->height() - mAddress->height()) / 2);
    mSecond->move(m, mFirst->y() + mFirst->height() + scaledLength(2, s));
    const int band = scaledLength(72, s);
    // The bottom strip is measured up from the lower edge. At scale 1 and a height of 580 the line
    // is at 508, and a button 30 high sits at 508 + 21 = 529.
    mBottomLine->setGeometry(1, h - band, w - 2, 1);
    mMail->move(m, mBottomLine->y() + (band - mMail->height()) / 2);
    // Its right edge lines up with the panel's, as the mail button's left edge does on the other
    // side.
    mRestart->move(mPanel->x() + mPanel->width() - mRestart->width(), mMail->y());
}

void BugReporter::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    // The children are updated to the new scale before the layout runs, since the layout reads
    // their widths and heights. The panel's children are handled by a call of their own.
    UpdateInterface::updateChildren(mContent, getScaleFactor());
    UpdateInterface::updateChildren(mPanel, getScaleFactor());
    subDialogSizeChange();
}
