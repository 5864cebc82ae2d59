/*
 * Shows text read by a worker thread and copies it to the clipboard. The constructor builds the
 * widgets with the copy button disabled and queues initExifInfo, which takes the path of the
 * resource selected in the preview and starts the thread. The thread's signal comes back to
 * onExifInfoSlt, which fills the label, enables the button and lays the dialog out again. mInfo
 * keeps the received text, so copying does not depend on what the label displays.
 * subDialogSizeChange does all placing from the current widget sizes, so scaling and text changes
 * must come before it.
 */
#include "src/app/settingwindow/CExifInfoDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScrollBar>
#include <QTimer>

#include "src/model/effectmodel/Resource.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/ui/kit/IPreviewPlayer.h"
#include "src/app/settingwindow/CExifInfoThread.h"
#include "src/app/settingwindow/SettingsServices.h"
#include "src/ui/kit/UIStyle.h"

CExifInfoDialog::CExifInfoDialog(QWidget* parent) : CNuvrelDialog(parent, true, QColor(60, 60, 60, 255)) {
    UIStyle* style = UIStyle::getInstance();
    style->createSplitLine(mContent, &mSplitLine, 0, true, QString());
    mClose = new CSvgButton(mContent);
    mClose->setImagePrefixName(QStringLiteral("close"), true);
    mScrollArea = new CScrollArea(mContent, false);
    mScrollArea->setFrameShape(QFrame::NoFrame);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScrollContent = new QWidget();
    mScrollContent->setStyleSheet(QStringLiteral("background:rgb(60,60,60);"));
    if (getHeadWidget()) getHeadWidget()->setStyleSheet(QStringLiteral("background:rgb(60,60,60);"));
    mScrollArea->setWidget(mScrollContent);
    mScrollArea->verticalScrollBar()->setStyleSheet(
        scrollBarStyleSheet(4, 30, QStringLiteral("rgb(60,60,60)")));
    mText = new CTextLabel(mScrollContent, tr("Prompt information acquisition in progress…"), QString(),
                           QStringLiteral("en"));
    mText->setLangKey(CLanguage::getInstance()->getLang());
    mText->initWidth(440);
    style->createTextSvgButton(mContent, &mCopy, tr("Copy to clipboard"), QStringLiteral("copy"), false,
                               QStringLiteral("base"));
    mCopy->setPngPlace(0);
    mCopy->setBgAndBorder(true, false, true);
    mCopy->initTextSvgHeight(24, false);
    // The button is measured with the font it will draw with, then gets 40 design pixels on top: a
    // text 100 wide gives a button 140 wide.
    QFont font(fontFamily(mCopy->getBtnLangKey()));
    font.setPixelSize(mCopy->getBtnFontSize());
    mCopy->initSize(getTextWidth(font, mCopy->getText()) + 40, 24);
    mCopy->setBtnDisable(true);
    mAnimation = new QLabel(mContent);
    mAnimation->setStyleSheet(QStringLiteral("QLabel{background:rgb(60,60,60);}"));
    mAnimation->hide();
    setResizeDisabled(true);
    connect(mClose, &CSvgButton::clicked, this, [this] { done(1); });
    connect(mCopy, &CTextSvgButton::clicked, this, &CExifInfoDialog::copyInfo);
    setDialogSize(480, 280);
    mThread = new CExifInfoThread(this);
    // The signal is emitted inside run, on the worker thread, while the dialog lives on the GUI
    // thread. The default connection type therefore queues the call, and the slot may touch
    // widgets.
    connect(mThread, &CExifInfoThread::sendExifInfo, this, &CExifInfoDialog::onExifInfoSlt);
    // Queued, so that it runs from the event loop after construction is over. It is looked up by
    // name at run time: initExifInfo must stay a slot or invokable, and a rename has to change
    // this string too.
    QMetaObject::invokeMethod(this, "initExifInfo", Qt::QueuedConnection);
}

// Destroying a QThread that is still running aborts the program, so the destructor blocks until
// run has returned. For a thread that was never started, wait returns at once.
CExifInfoDialog::~CExifInfoDialog() {
    if (mThread) {
        mThread->wait();
        mThread->deleteLater();
        mThread = nullptr;
    }
}

void CExifInfoDialog::initExifInfo() {
    if (!mThread) return;
    // The selection is read here, on the GUI thread where the player lives; the thread only
    // reads the file.
    std::shared_ptr<Resource> resource;
    if (IPreviewPlayer* player = SettingsServices::current().previewPlayer())
        resource = player->getCurResource();
    if (!resource) return;
    // The path is set before start because the thread reads it without a lock. The shared pointer
    // keeps the resource alive while the path is copied out of it.
    mThread->setImagePath(QString::fromStdString(resource->GetFullPath()));
    mThread->start(QThread::InheritPriority);
}

void CExifInfoDialog::onExifInfoSlt(QString info) {
    mInfo = info;
    mReady = true;
    if (!info.isEmpty()) {
        mText->setText(info);
        mCopy->setBtnDisable(false);
        // The label has a fixed width, so longer text makes it higher; the scroll content has to
        // be resized to match or the end of the text could not be reached.
        subDialogSizeChange();
    } else {
        mText->setText(tr("No prompt information"));
    }
}

void CExifInfoDialog::copyInfo() {
    QGuiApplication::clipboard()->setText(mInfo, QClipboard::Clipboard);
    if (QMovie* old = mAnimation->movie()) old->deleteLater();
    auto* movie = new QMovie(QStringLiteral(":/res/png/copyFinish.gif"), QByteArray(), mAnimation);
    // The frame size is taken from the label, which gets its size in subDialogSizeChange, so the
    // movie follows the current scale.
    movie->setScaledSize(mAnimation->size());
    mAnimation->setMovie(movie);
    movie->start();
    if (mAnimation->isHidden()) mAnimation->show();
    connect(movie, &QMovie::finished, this,
            [this] { QTimer::singleShot(200, this, [this] { mAnimation->hide(); }); });
}

void CExifInfoDialog::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    const double s = getScaleFactor();
    const int w = mContent->width();
    const int h = mContent->height();
    mClose->move(w - mClose->width() - 1, 1);
    QScrollBar* bar = mScrollArea->verticalScrollBar();
    // The scroll position is saved here and the content is placed at minus that value, so a new
    // layout does not jump back to the top. The scroll bar itself limits the restored value if the
    // content has become shorter.
    const int value = bar->value();
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With s 1 and h 280 the text area is 280 - 32 - 48 = 200 high, between a 32 pixel top strip
    // and the 48 pixel band that holds the copy button under the split line.
    mScrollArea->setGeometry(1, scaledLength(32, s), w - 2, int(h - 32 * s - 48 * s));
    mText->move(scaledLength(20, s), 0);
    mScrollContent->setGeometry(0, -value, mScrollArea->width(),
                                std::max(mText->height(), mScrollArea->height()));
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bar->setValue(value);
    mSplitLine->setGeometry(1, int(h - 48 * s), w - 2, 1);
    mCopy->move((w - mCopy->width()) / 2, mSplitLine->y() + int((48 * s - mCopy->height()) * 0.5));
    const int l = scaledLength(19, s);
    mAnimation->setGeometry(int(mCopy->x() - l - 2 * s), mCopy->y() + (mCopy->height() - l) / 2, l, l);
}

void CExifInfoDialog::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    const double s = getScaleFactor();
    mClose->updateUI(s);
    mText->updateUI(s);
    mCopy->updateUI(s);
    // A style sheet holds plain pixel sizes that do not follow the scale, so it is built anew for
    // each one.
    mScrollArea->verticalScrollBar()->setStyleSheet(
        scrollBarStyleSheet(scaledLength(4, s), scaledLength(30, s), QStringLiteral("rgb(62,60,61)")));
    subDialogSizeChange();
}
