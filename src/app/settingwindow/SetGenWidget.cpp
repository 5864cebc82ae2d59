/*
 * Runs the general settings page: language, folders, export and model options, each stored as soon
 * as its control changes, some with a notice to the rest of the program. Clearing a folder,
 * copying the models to a new folder and deleting the V2 files run on worker threads while a modal
 * busy dialog keeps the event loop going. The three jobs share that dialog, and each has its own
 * way to close it. The copy and delete threads are joined right after the dialog returns, and
 * again in the destructor. Settings that depend on such a job are stored only after it.
 */
#include "src/app/settingwindow/SetGenWidget.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTimer>

#include "src/app/settings/CLanguage.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/ClearDialog.h"
#include "src/ui/kit/IPreviewPlayer.h"
#include "src/app/settingwindow/COutNameWidget.h"
#include "src/app/settingwindow/CPathControl.h"
#include "src/app/settingwindow/ClearThread.h"
#include "src/app/settingwindow/SettingsServices.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Copies every non-hidden file below `from` into `to` (same relative paths), overwriting; the
// number of files that could not be copied.
int copyFolderFiles(const QString& from, const QString& to) {
    int failed = 0;
    const QDir source(from);
    // The System filter also returns broken links and special files on Unix, so they are counted
    // as failures below and not silently missed.
    QDirIterator it(from, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = source.relativeFilePath(path);
        // Hidden entries (and everything in a hidden folder) stay behind.
        bool hidden = false;
        // Tests the parts below the source only: "v1/.cache/a.bin" is hidden, while a dot folder
        // above the source does not matter.
        for (const QString& part : relative.split('/')) hidden = hidden || part.startsWith('.');
        if (hidden) continue;
        const QFileInfo info(path);
        const QString target = QDir(to).absoluteFilePath(relative);
        // Only regular files (or links to them) are copied; a dangling link, a pipe or a device
        // cannot be, and opening a pipe would block the copy.
        if (!info.exists() || !info.isFile()) {
            ++failed;
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so an existing target has to go first.
        if (QFileInfo::exists(target)) QFile::remove(target);
        // A folder that mkpath could not create shows up here too, as a failed copy of each file
        // meant for it.
        if (!QFile::copy(path, target)) ++failed;
    }
    return failed;
}

// The folder takes a file: writes and removes "test.txt" with one byte.
bool folderTakesFiles(const QString& folder) {
    const QString probe = folder + "/test.txt";
    bool ok = false;
    {
        QFile file(probe);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ok = file.write("\x01", 1) == 1;
            // A write may only reach Qt's buffer, so a full disk can show at the flush. It stands
            // before the && so that it runs even after a failed write.
            ok = file.flush() && ok;
            // Closed before the removal, because Windows does not delete a file that is held open.
            file.close();
        }
    }
    if (QFileInfo::exists(probe)) QFile::remove(probe);
    return ok;
}

// "/data/models//" becomes "/data/models"; a lone "/" stays, because the last character is never
// removed.
QString trimTrailingSlash(QString path) {
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    return path;
}

}  // namespace

SetGenWidget::SetGenWidget(const AppSettings& settings, QWidget* parent, const QString& title)
    : SetBaseControl(settings, parent, title) {
    // Without the title the rows start at the top margin.
    hideTitle();
    CLanguage* language = CLanguage::getInstance();

    const QString tLanguage = tr("Language");
    const QString tTemp = tr("Temporary path");
    const QString tLog = tr("Log path");
    const QString tOutput = tr("Output path");
    const QString tModel = tr("Model path");
    const QString tDpi = tr("Output DPI");
    const QString tTile = tr("Max tile size");
    // One width for the labels of the combo box rows and the path rows, so that their fields line
    // up in a column.
    const int labelWidth = labelColumnWidth({tLanguage, tTemp, tLog, tOutput, tModel, tDpi, tTile});

    createRowLabel(this, &mLanguageLabel, tLanguage, labelWidth);
    createComboBox(this, &mLanguageBox, 200, language->getLanguageList());
    mLanguageBox->setCurrentText(language->getLanguageName());

    mLoadPreResBox = makeCheckBox(tr("Ask whether to load the previously used resource after startup"),
                                  settings.storage.getLoadPreResTip());
    mShowV2Box = makeCheckBox(tr("Show V2 Models"), settings.models.getShowV2Model());
    mSaveCacheBox = makeCheckBox(tr("Delete temporary files on exit"), settings.storage.getSaveCache());
    mAutoRandBox =
        makeCheckBox(tr("Enable automatic inference mode (check the \"Auto start next time\" option)"),
                     settings.view.getNextImageAutoRand());
    mLocalOnlyBox =
        makeCheckBox(tr("Use local AI models only (only use AI models already downloaded locally)"),
                     settings.models.getUseLocalModelOnly());
    mFastExportBox = makeCheckBox(tr("Enable batch quick processing mode (can significantly improve export "
                                     "speed when exporting in batch)"),
                                  settings.exports.getFastExportImg());
    mKeepScaleBox = makeCheckBox(
        tr("Set the zoom level to 100% for image preview (images will fit to window size when unchecked)"),
        settings.view.getDefaultPreviewKeepScale());

    createRowLabel(this, &mDpiLabel, tDpi, labelWidth);
    createComboBox(this, &mDpiBox, 200, settings.exports.getDpiTexts());
    mDpiBox->setCurrentText(settings.exports.getOutPixDpi());
    createRowLabel(this, &mTileLabel, tTile, labelWidth);
    createComboBox(this, &mTileBox, 200, settings.models.getTileSizeTexts());
    mTileBox->setCurrentText(settings.models.getMaximumTileSize());

    createPathControl(this, &mTempPath, tTemp, labelWidth);
    createTextButton(this, &mTempClear, tr("Clear"));
    createPathControl(this, &mLogPath, tLog, labelWidth);
    createTextButton(this, &mLogClear, tr("Clear"));
    createPathControl(this, &mOutputPath, tOutput, labelWidth);
    createPathControl(this, &mModelPath, tModel, labelWidth);
    mTempPath->setOpenSuffix(QStringLiteral("/PixelmendImgTemp"));
    mLogPath->setOpenSuffix(QStringLiteral("/PixelmendLog"));
    mTempPath->setPath(settings.storage.getStoragedImagePath(true));
    mLogPath->setPath(settings.storage.getSaveLog(true));
    mOutputPath->setPath(settings.exports.getExpPath());
    mModelPath->setPath(settings.models.getModelPath());

    mSplitLine = new CSplitLine(this, 0, true);
    mSplitLine->setSplitColor(QColor(51, 51, 51));
    mOutName = new COutNameWidget(mSettings, this);
    // Has no parent, so the destructor must stop it and hand it to deleteLater.
    mClearThread = new ClearThread();
    // The dialog belongs to the widget two levels up, or to none when there is no parent. That
    // owner may delete it first, so mBusy is checked before it is used in the thread and timer
    // callbacks.
    QWidget* owner = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    mBusy = new ClearDialog(owner, false);
    mBusy->hide();
    mTimer = new QTimer(this);
    mTimer->setInterval(1000);
    // One shot of a second: the shortest time the dialog stays up while a folder is cleared, so
    // that it does not just flash.
    mTimer->setSingleShot(true);

    // The signals are connected only now, after the controls have their stored values, so filling
    // the page neither writes settings nor sends notices.
    SettingsServices* services = &SettingsServices::current();
    connect(mLanguageBox, &CComBox::currentTextChanged, this,
            [this, language, services](const QString& name) {
                language->setLanguage(name);
                services->changeLanguage(name, parentWidget());
            });
    connect(mOutputPath, &CPathControl::pathChanged, this, [settings, services](const QString& path) {
        // Stored before the notice goes out, so that a receiver reading the setting finds the new
        // path.
        settings.exports.setExpPath(path);
        services->notify(SettingsServices::Notice::ExpOutPathChanged);
    });
    connect(mModelPath, &CPathControl::pathChanged, this, &SetGenWidget::onModelPathChanged);
    connect(mLogPath, &CPathControl::pathChanged, this,
            [settings](const QString& path) { settings.storage.setSaveLog(path); });
    connect(mTempPath, &CPathControl::pathChanged, this,
            [settings](const QString& path) { settings.storage.setStoragedImagePath(path); });
    connect(mDpiBox, &CComBox::currentTextChanged, this, [settings, services](const QString& text) {
        settings.exports.setOutPixDpi(text);
        services->notify(SettingsServices::Notice::SetOutDpiChanged);
    });
    connect(mTileBox, &CComBox::currentTextChanged, this,
            [settings](const QString& text) { settings.models.setMaximumTileSize(text); });
    connect(mShowV2Box, &CCheckBox::checkChange, this, &SetGenWidget::onShowV2Changed);
    connect(mLoadPreResBox, &CCheckBox::checkChange, this,
            [settings](bool on) { settings.storage.setLoadPreResTip(on); });
    connect(mSaveCacheBox, &CCheckBox::checkChange, this,
            [settings](bool on) { settings.storage.setSaveCache(on); });
    connect(mAutoRandBox, &CCheckBox::checkChange, this, [settings, services](bool on) {
        settings.view.setNextImageAutoRand(on);
        services->notify(SettingsServices::Notice::UpRandFlag);
    });
    connect(mLocalOnlyBox, &CCheckBox::checkChange, this, &SetGenWidget::onLocalOnlyChanged);
    connect(mFastExportBox, &CCheckBox::checkChange, this,
            [settings](bool on) { settings.exports.setFastExportImg(on); });
    connect(mKeepScaleBox, &CCheckBox::checkChange, this, [settings, services](bool on) {
        settings.view.setDefaultPreviewKeepScale(on);
        services->notify(SettingsServices::Notice::PlayerUpScale);
    });
    // The folder is asked for at the click, not when the page is built, so a path changed in
    // between is the one cleared.
    connect(mTempClear, &CTextButton::clicked, this,
            [this, settings] { clearFolder(settings.storage.getStoragedImagePath(false)); });
    connect(mLogClear, &CTextButton::clicked, this,
            [this, settings] { clearFolder(settings.storage.getSaveLog(false)); });
    connect(mClearThread, &ClearThread::sendClearFinish, this, &SetGenWidget::onClearFinished);
    connect(mTimer, &QTimer::timeout, this, &SetGenWidget::onTimerElapsed);
}

SetGenWidget::~SetGenWidget() {
    // The clearing thread is asked to stop and waited for, because a QThread must not be destroyed
    // while it runs.
    if (mClearThread->isRunning()) {
        mClearThread->requestStop();
        mClearThread->wait();
    }
    mClearThread->deleteLater();
    // Destroying a std::thread that is still joinable ends the program, and the delete thread
    // reads mBusyShown, a member of this page. Both must therefore end before the members go.
    if (mCopyThread.joinable()) mCopyThread.join();
    if (mDeleteThread.joinable()) mDeleteThread.join();
    // Comes after the joins, since the threads address the dialog until they end. If its owner has
    // already deleted it, the pointer is null and this does nothing.
    delete mBusy.data();
}

CCheckBox* SetGenWidget::makeCheckBox(const QString& text, bool checked) {
    auto* box = new CCheckBox(this, text, 1);
    box->setLangKey(CLanguage::getInstance()->getLang());
    // The fit measures in the font of the language key, so the key is set first.
    fitCheckBox(box, 24);
    box->setChecked(checked);
    return box;
}

// Puts a path into the field without a pathChanged signal, which would otherwise start
// onModelPathChanged again while it is restoring the old path.
void SetGenWidget::showModelPath(const QString& path) {
    const QSignalBlocker blocker(mModelPath);
    mModelPath->setPath(path);
}

// Starts the clearing thread and blocks in the modal dialog until both the thread has finished and
// the one-second timer has run out. onClearFinished and onTimerElapsed each check the other's
// state, and the later of the two closes the dialog: a clearing of 0.2 s closes after 1 s, one of
// 3 s after 3 s.
void SetGenWidget::clearFolder(const QString& path) {
    if (mClearThread->isRunning()) return;
    // The path comes from a field the user can point at a folder of their own, so it is checked
    // before anything is deleted.
    if (!ClearThread::isClearableFolder(path)) {
        LOG_WARN("Refused to clear %s: not a folder of the application's own",
                 QDir::toNativeSeparators(path).toUtf8().constData());
        return;
    }
    mClearThread->setFolder(path);
    mClearThread->start(QThread::InheritPriority);
    // Reset for each run; a value left from the last clearing would let the finish signal close
    // the dialog at once.
    mTimerElapsed = false;
    mTimer->start();
    mBusy->setText(tr("Clearing..."));
    mBusy->exec();
}

void SetGenWidget::onClearFinished() {
    // When the second is not over yet, closing is left to onTimerElapsed.
    if (mTimerElapsed && mBusy) mBusy->done(0);
}

void SetGenWidget::onTimerElapsed() {
    if (!mClearThread->isRunning() && mBusy) mBusy->done(0);
    // From here on the finish signal may close the dialog itself.
    mTimerElapsed = true;
}

// Moves the models by copying: the new path is checked and tested for writing, the files are
// copied on a thread, and the setting changes only if none failed. On each refusal the field goes
// back to the old path. The files in the old folder are not deleted.
void SetGenWidget::onModelPathChanged(const QString& path) {
    const AppSettings settings = mSettings;
    const QString oldPath = settings.models.getModelPath();
    const QString newPath = trimTrailingSlash(path);
    // Compared with native separators, so on Windows "D:/models" and "D:\models" count as the same
    // folder and nothing is copied.
    if (QDir::toNativeSeparators(newPath) == QDir::toNativeSeparators(oldPath)) {
        showModelPath(oldPath);
        return;
    }
    // Made absolute and cleaned, so that ".." parts or doubled slashes cannot hide that one folder
    // lies in the other.
    const QString oldClean = QDir::cleanPath(QFileInfo(oldPath).absoluteFilePath());
    const QString newClean = QDir::cleanPath(QFileInfo(newPath).absoluteFilePath());
    // The added slash keeps the match to whole folder names: with "/data/models" as the old
    // folder, "/data/models/new" is refused but "/data/models2" is not.
    if (newClean.startsWith(oldClean + '/')) {
        // Copying a folder into a folder of its own would copy its copies again.
        showModelPath(oldPath);
        SettingsServices::current().showMessage(
            QString(), tr("The model folder cannot be moved into itself."),
            tr("Please choose a folder outside \"%1\".").arg(QDir::toNativeSeparators(oldPath)), {tr("Ok")},
            0, parentWidget());
        return;
    }
    // A folder that cannot be written is turned down before the copy starts.
    if (!folderTakesFiles(newPath)) {
        showModelPath(oldPath);
        return;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    if (mCopyThread.joinable()) mCopyThread.join();
    // Shared with the thread, so the count lives as long as either side needs it.
    auto failed = std::make_shared<std::atomic<int>>(0);
    QPointer<ClearDialog> busy = mBusy;
    mCopyThread = std::thread([oldPath, newPath, failed, busy] {
        *failed = copyFolderFiles(oldPath, newPath);
        // Widgets belong to the GUI thread, so the close is queued there. When the copy ends
        // before exec begins, the call waits in the queue and is delivered by the dialog's event
        // loop.
        if (busy) QMetaObject::invokeMethod(busy.data(), "done", Qt::QueuedConnection, Q_ARG(int, 0));
    });
    mBusy->setText(tr("Copying..."));
    mBusy->exec();
    // The count is final only once the thread has ended, even if the dialog was closed some other
    // way.
    if (mCopyThread.joinable()) mCopyThread.join();
    if (failed->load() == 0) {
        settings.models.setModelPath(newPath);
        return;
    }
    // The new folder is incomplete: the models stay where they all are.
    showModelPath(oldPath);
    // tr puts the count in place of %n; the two arg values then fill the lowest markers left, %2
    // with the new folder and %3 with the old one.
    SettingsServices::current().showMessage(
        QString(), tr("The model folder was not changed."),
        tr("%n files could not be copied to \"%2\". The models stay in \"%3\".", nullptr, failed->load())
            .arg(QDir::toNativeSeparators(newPath), QDir::toNativeSeparators(oldPath)),
        {tr("Ok")}, 0, parentWidget());
}

// Turning the option off can first delete the V2 files, if there are some and the user agrees. The
// option is stored in either case, so "No" hides the V2 models but keeps their files.
void SetGenWidget::onShowV2Changed(bool checked) {
    SettingsServices& services = SettingsServices::current();
    if (!checked) {
        // The manager may be null; then there is nothing to offer for deletion. The thread later
        // holds its own shared pointer, which keeps the manager alive during the work.
        std::shared_ptr<ModelManager> manager = services.getModelManager("super_resolution");
        if (manager && manager->hasModelFiles("v2")) {
            const int answer =
                services.showMessage(QString(), tr("Delete the local V2 model files at the same time?"),
                                     tr("Clicking \"Yes\" will delete all local V2 model files."),
                                     {tr("No"), tr("Yes")}, 1, parentWidget());
            // Answer 1 is the second entry of the button list, "Yes".
            if (answer == 1) {
                if (mDeleteThread.joinable()) mDeleteThread.join();
                // Cleared before the thread starts; the true left by an earlier deletion would let
                // the new thread skip its wait.
                mBusyShown = false;
                QPointer<ClearDialog> busy = mBusy;
                std::atomic<bool>* shown = &mBusyShown;
                mDeleteThread = std::thread([manager, busy, shown] {
                    while (!shown->load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    // Keeps the dialog readable for about a second even when there is little to
                    // delete.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                    manager->deleteModelFiles("v2");
                    if (busy)
                        QMetaObject::invokeMethod(busy.data(), "done", Qt::QueuedConnection, Q_ARG(int, 0));
                });
                mBusy->setText(tr("Clearing..."));
                // Lets the waiting thread go on just before exec, so the deletion does not begin
                // until the dialog is about to open.
                mBusyShown = true;
                mBusy->exec();
                // Everything below runs only after the files are gone.
                if (mDeleteThread.joinable()) mDeleteThread.join();
            }
        }
    }
    // Stored after the deletion: the manager picks the version-2 packages by what is shown now.
    mSettings.models.setShowV2Model(checked);
    // The rebuild, the notice and the preview refresh follow the stored option, so that they work
    // with the new choice.
    services.reinitImageAi();
    services.notify(SettingsServices::Notice::AiModelProChanged);
    // There may be no preview player; the option is still stored and announced.
    if (IPreviewPlayer* player = services.previewPlayer()) {
        player->updateScalingPipeline();
        player->playerTryRefresh(true);
    }
}

// Stores the choice first and takes it back when the check of the local models fails. Turning the
// option off needs no check.
void SetGenWidget::onLocalOnlyChanged(bool checked) {
    const AppSettings settings = mSettings;
    SettingsServices& services = SettingsServices::current();
    settings.models.setUseLocalModelOnly(checked);
    if (checked && !services.checkLocalModels(parentWidget())) {
        settings.models.setUseLocalModelOnly(false);
        // If setChecked reports the change, this method runs again with false, which stores false
        // once more and sends the notice from there.
        mLocalOnlyBox->setChecked(false);
        return;
    }
    services.notify(SettingsServices::Notice::UpRandFlag);
}

void SetGenWidget::upControlDpi() {
    const double s = getScale();
    for (QWidget* widget : std::initializer_list<QWidget*>{mLanguageLabel, mDpiLabel, mTileLabel}) {
        // The cast holds because the three widgets are created as CTextLabel; a widget of another
        // type must not be added to this list.
        static_cast<CTextLabel*>(widget)->updateUI(s);
    }
    for (CComBox* box : {mLanguageBox, mDpiBox, mTileBox}) box->updateUI(s);
    for (CCheckBox* box : {mLoadPreResBox, mShowV2Box, mSaveCacheBox, mAutoRandBox, mLocalOnlyBox,
                           mFastExportBox, mKeepScaleBox})
        box->updateUI(s);
    for (CPathControl* control : {mTempPath, mLogPath, mOutputPath, mModelPath}) control->updateUI(s);
    mTempClear->updateUI(s);
    mLogClear->updateUI(s);
    mSplitLine->updateUI(s);
    mOutName->updateUI(s);
}

// Places the rows from top to bottom, each from the geometry of the one before, so the order of
// the calls is the order on the screen and an anchor must be placed before its dependants. At
// scale 1 the language row is at 24 and the path rows at 62, 104, 146 and 188.
void SetGenWidget::upControlSize() {
    const double s = getScale();
    const int left = leftMargin();
    const int gap = rowGap();
    const int d = scaledLength(4, s);
    // Centres the widget on its anchor's height, so a 24 pixel box beside a 28 pixel row sits 2
    // pixels lower than the row.
    auto rightOf = [d](QWidget* widget, QWidget* anchor) {
        widget->move(anchor->x() + anchor->width() + d,
                     anchor->y() + (anchor->height() - widget->height()) / 2);
    };
    mLanguageLabel->move(left, startY());
    rightOf(mLanguageBox, mLanguageLabel);
    placeBelow(mOutputPath, mLanguageLabel);
    placeBelow(mModelPath, mOutputPath);
    placeBelow(mLogPath, mModelPath);
    rightOf(mLogClear, mLogPath);
    placeBelow(mTempPath, mLogPath);
    rightOf(mTempClear, mTempPath);
    // The split line and the name composer end at the right edge of the temporary folder's Clear
    // button, so that button must be placed first.
    const int lineWidth = mTempClear->x() + mTempClear->width() - left;
    mSplitLine->setGeometry(left, mTempClear->y() + scaledLength(48, s), lineWidth,
                            std::max(1, scaledLength(1, s)));
    // At scale 1 the line is at 236 and the composer runs from 248 to 402, which puts the DPI row
    // at 416 and the tile row at 454.
    mOutName->setGeometry(left, mSplitLine->y() + scaledLength(12, s), lineWidth, scaledLength(154, s));
    mDpiLabel->move(left, mOutName->y() + mOutName->height() + scaledLength(14, s));
    rightOf(mDpiBox, mDpiLabel);
    placeBelow(mTileLabel, mDpiLabel);
    rightOf(mTileBox, mTileLabel);
    QWidget* above = mTileBox;
    // Hangs each box under the last one; the order here, not that of creation, is what the user
    // sees. At scale 1 the first is at 454 + 24 + 14 = 492 and the others follow in steps of 38.
    for (CCheckBox* box : {mShowV2Box, mLoadPreResBox, mSaveCacheBox, mAutoRandBox, mLocalOnlyBox,
                           mFastExportBox, mKeepScaleBox}) {
        box->move(left, above->y() + above->height() + gap);
        above = box;
    }
    qDebug() << "upControlSize" << size();
}
