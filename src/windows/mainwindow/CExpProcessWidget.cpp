/*
 * Runs an export behind a dialog: it configures an ExportPictures from the settings, starts it and
 * shows progress, failures and model downloads until the end. The exporter's reports are posted to
 * slots by name, so the widgets change on the GUI thread. The model download callback is
 * different: downloadModels runs on the exporter's thread, blocks it, and shares mStopFlag with
 * the GUI. The exporter has to be released before the dialog or the player is deleted. A finish
 * with an error or with shortened names keeps the dialog open; a plain success closes it through
 * done.
 */
#include "src/windows/mainwindow/CExpProcessWidget.h"

#include <cpuid.h>

#include <chrono>
#include <map>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QTransform>
#include <opencv2/core.hpp>

#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/host/export/ExportPictures.h"
#include "src/app/services/AppServices.h"
#include "src/app/services/SystemHelpers.h"
#include "src/ai/effects/SRSScale.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CPngButton.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CSlider.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/foundation/log/CLog.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/ClearDialog.h"
#include "src/windows/imagelist/ThumbnailMaker.h"
#include "src/windows/mainwindow/NuvelExpProWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/FileOperations.h"

namespace {

const QColor kRed(255, 71, 71);
const QColor kSecond(77, 77, 77);

CTextLabel* makeLabel(QWidget* parent, const QString& text, int pixels, const QColor& colour, int width = 0) {
    auto* label = new CTextLabel(parent, text);
    label->setTextPixSize(pixels, false);
    label->setTextColor(colour, kSecond);
    label->initHeight(20, 2);
    if (width > 0) label->initWidth(width);
    return label;
}

}  // namespace

CExpProcessWidget::CExpProcessWidget(const AppServices& services, const std::vector<CellPtr>& resources,
                                     bool singleImage, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)),
      mServices(services),
      mResources(resources),
      mSingleImage(singleImage) {
    // A queued call stores copies of its arguments, so each type must be registered under the name
    // that Q_ARG gives. Without that, invokeMethod fails at run time and the report is lost.
    qRegisterMetaType<CellPtr>("CellPtr");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<PictureOutputError>("PictureOutputError");
    qRegisterMetaType<SizeF>("SizeF");
    qRegisterMetaType<ModelError>("ModelError");
    setTitle(tr("Exporting"), 56);
    hideTitleButtons(false);
    setResizeDisabled(true);
    setKeyCloseDisabled(true);
    setDialogSize(840, 510);

    mExporter = std::make_unique<ExportPictures>();
    QPointer<CExpProcessWidget> self(this);
    // The code is posted, not handled here. Calls posted from one thread to the same object are
    // delivered in order, so the picture reports sent before it reach their slots first.
    mExporter->setFinshCallback([self](const PictureOutputError& code) {
        if (self)
            QMetaObject::invokeMethod(self, "onFinishCallBackSlt", Qt::QueuedConnection,
                                      Q_ARG(PictureOutputError, code));
    });
    // onImageProcessSlt has two overloads and Qt picks one by the argument types. The single
    // double goes to the percentage version; the five arguments of the next callback go to the one
    // that shows the picture.
    mExporter->setProcessCallback([self](const double& value) {
        if (self)
            QMetaObject::invokeMethod(self, "onImageProcessSlt", Qt::QueuedConnection, Q_ARG(double, value));
    });
    mExporter->setExportInfoUpdataCallback([self](const std::shared_ptr<Cell>& cell, const std::string& path,
                                                  const PairF& size, const std::pair<int, int>& count) {
        const std::string normal = QDir::fromNativeSeparators(QString::fromStdString(path)).toStdString();
        if (self)
            QMetaObject::invokeMethod(self, "onImageProcessSlt", Qt::QueuedConnection, Q_ARG(CellPtr, cell),
                                      Q_ARG(std::string, normal), Q_ARG(SizeF, size), Q_ARG(int, count.first),
                                      Q_ARG(int, count.second));
    });
    mExporter->setPictureFailedCallback([self](const std::shared_ptr<Cell>& cell, const std::string& source,
                                               const PictureOutputError& reason) {
        if (self)
            QMetaObject::invokeMethod(self, "onPictureFailedSlt", Qt::QueuedConnection, Q_ARG(CellPtr, cell),
                                      Q_ARG(std::string, source), Q_ARG(PictureOutputError, reason));
    });
    mExporter->setNameShortenedCallback([self](const std::shared_ptr<Cell>& cell, const std::string& source,
                                               const std::string& composed, const std::string& written) {
        if (self)
            QMetaObject::invokeMethod(self, "onNameShortenedSlt", Qt::QueuedConnection, Q_ARG(CellPtr, cell),
                                      Q_ARG(std::string, source), Q_ARG(std::string, composed),
                                      Q_ARG(std::string, written));
    });
    // The dialog outlives the exporter (released after exec), so the worker may call it directly.
    mExporter->setModelDownloadCallback([this](std::vector<ModelKey> keys) { return downloadModels(keys); });

    QWidget* content = getContentWidget();
    mThumbnail = new CSvgWidget(content, QString(), false);
    mThumbnail->setStyleSheet(QStringLiteral("background:black;"));
    mThumbnail->initSize(176, 186);
    mPicture = new QLabel(mThumbnail);
    mPicture->setAlignment(Qt::AlignCenter);
    mLoading = new QLabel(mThumbnail);
    mLoading->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0);}"));
    // The movie is a child of the label that plays it and is deleted with it.
    auto* movie = new QMovie(QStringLiteral(":/res/loading.gif"), QByteArray(), mLoading);
    mLoading->setMovie(movie);
    movie->start();
    mSourceHead = makeLabel(content, tr("Original"), 13, QColor(230, 230, 230));
    mOutputHead = makeLabel(content, tr("Exported"), 13, QColor(230, 230, 230));
    mSourceFile = makeLabel(content, QString(), 11, QColor(204, 204, 204), 230);
    mSourceResolution = makeLabel(content, QString(), 11, QColor(204, 204, 204), 230);
    mOutputFile = makeLabel(content, QString(), 11, QColor(204, 204, 204), 230);
    mOutputResolution = makeLabel(content, QString(), 11, QColor(255, 189, 0), 230);
    const QString hardwareName = mServices.devices.getHardwareName();
    mHardwareIcon = new CSvgWidget(content, getHardwareIcon(hardwareName), false);
    mHardwareIcon->initSize(20, 20);
    // Named as the AI panel and the hardware dialog name it.
    mHardware = makeLabel(content, mServices.devices.getDeviceDisplayName(hardwareName), 11,
                          QColor(204, 204, 204), 400);
    mModelSlider = new CSlider(content);
    mModelSlider->setRange(0, 1000);
    // The slider is used as a progress display, so mouse events pass through it and the user
    // cannot drag its value.
    mModelSlider->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    mModelSlider->initSize(450, 17);
    mDownloading = makeLabel(content, tr("Downloading..."), 11, QColor(94, 198, 110), 90);
    mDownloading->hide();
    mStatus = makeLabel(content, tr("Optimizing the export process, please wait..."), 12, Qt::white, 620);
    // The status line and the file names hold paths: they wrap (inside a path too) and grow by a
    // line at a time, and what lies below them moves down, so no text is cut off.
    for (CTextLabel* label : {mStatus, mSourceFile, mOutputFile}) {
        label->setWrapAnywhere(true);
        label->setOneHeight(20);
    }
    mPercent = makeLabel(content, QStringLiteral("0%"), 12, QColor(255, 189, 0), 60);
    mPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UIStyle::getInstance()->createProgressBar(content, &mProgress, QSize(200, 24), QStringLiteral("base"));
    // Thousandths: onImageProcessSlt multiplies the 0 to 1 progress by 1000. The model slider
    // above has the same range for downloads.
    mProgress->setRange(0, 1000);
    mOpenFolder = new CCheckBox(content, tr("Open the output directory when finished"));
    // Both stored choices are shown before the checkChange connections are made further down, so
    // showing them cannot write them back to the settings.
    mOpenFolder->setChecked(mServices.settings.exports.getExpOpenFolder());
    mOpenFolder->initSize(400, 20);
    mShutdown = new CCheckBox(content, tr("Shutdown computer when finished"));
    mShutdown->setChecked(mServices.settings.exports.getExpShutdown());
    mShutdown->initSize(400, 20);
    mStop = new CPngButton(content);
    mStop->setPngPrefixName(QStringLiteral("outstop"));
    mStop->initSize(141, 102);
    mStop->setToolTip(tr("Stop"));
    // An export that has ended is closed, not stopped: this button takes the stop button's place.
    mClose = new CTextButton(content, tr("Close"));
    mClose->initSize(112, 32);
    mClose->setBtnBorder(3);
    mClose->setBtnBgColor(QColor(12, 114, 231), QColor(18, 157, 239), QColor(8, 100, 197), QColor(64, 64, 64));
    mClose->hide();
    mMinimise = new CSvgButton(this);
    mMinimise->setImagePrefixName(QStringLiteral("mini"));
    mMinimise->initSize(40, 28);
    mRetryTimer = new QTimer(this);
    // onModelDownFail starts the timer with mSecondMs, which replaces this interval.
    mRetryTimer->setInterval(1000);
    // Read-only text the user can select and copy; long paths and names wrap anywhere, never cut.
    mFailureList = new QPlainTextEdit(content);
    mFailureList->setReadOnly(true);
    mFailureList->setFrameShape(QFrame::NoFrame);
    mFailureList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFailureList->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mFailureList->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mFailureList->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background: rgb(40,40,42); color: rgb(204,204,204);}"
        "QScrollBar:vertical{background: rgb(40,40,42); width: 8px; margin: 0;}"
        "QScrollBar::handle:vertical{background: rgb(96,96,100); border-radius: 4px; min-height: 24px;}"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{height: 0;}"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background: none;}"));
    mFailureList->hide();

    // Without a manager there is no download progress to show. The default connection type queues
    // the signal when it is emitted on another thread, so the slot can change the widgets.
    if (mServices.models.getAIModelManager()) {
        connect(mServices.models.getAIModelManager(), &AIModelManager::sig_model_download_process, this,
                &CExpProcessWidget::onModelDownProcess);
    }
    connect(mRetryTimer, &QTimer::timeout, this, &CExpProcessWidget::onRetryTick);
    // The choice is stored as soon as it changes. onFinishCallBackSlt reads the settings and not
    // the check boxes, so a change made while the export runs still counts.
    connect(mOpenFolder, &CCheckBox::checkChange, this,
            [&exports = mServices.settings.exports](bool checked) { exports.setExpOpenFolder(checked); });
    connect(mShutdown, &CCheckBox::checkChange, this,
            [&exports = mServices.settings.exports](bool checked) { exports.setExpShutdown(checked); });
    connect(mStop, &CBaseButton::clicked, this, &CExpProcessWidget::onStopClicked);
    connect(mClose, &CBaseButton::clicked, this, [this] { done(mCloseResult); });
    connect(mMinimise, &CBaseButton::clicked, this, [this] { mServices.exports.showMinimized(); });
    // The layout reads the geometry of nearly all the widgets, so it can run only after the last
    // of them has been created.
    subDialogSizeChange();
    // Queued, so the export starts from the event loop, when the constructor has finished. A
    // failed start can then close the dialog with done.
    QMetaObject::invokeMethod(this, "initStartExport", Qt::QueuedConnection);
}

CExpProcessWidget::~CExpProcessWidget() {
    // A model download still waiting on the exporter's thread ends its wait before the join.
    mStopFlag = true;
    releaseExporter();
}

// Can run more than once: resetting an empty pointer does nothing and mBusy is cleared. The busy
// dialog gets deleteLater and not delete, because its exec may still be on the stack in
// stopExport. Afterwards mExporter is null, which initStartExport and stopExport check for.
void CExpProcessWidget::releaseExporter() {
    mExporter.reset();
    if (mBusy) {
        mBusy->deleteLater();
        mBusy = nullptr;
    }
}

// CPUID leaves 0x80000002 to 0x80000004 each return 16 characters of the brand string in EAX, EBX,
// ECX and EDX, 48 in all. Leaf 0x80000000 tells the highest extended leaf; a processor that does
// not reach the last of the three gets the plain name "CPU".
QString CExpProcessWidget::getCpuBrandName() {
    unsigned int regs[12] = {};
    unsigned int highest = __get_cpuid_max(0x80000000, nullptr);
    if (highest < 0x80000004) return QStringLiteral("CPU");
    for (unsigned int i = 0; i < 3; ++i) {
        __get_cpuid(0x80000002 + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
    }
    // The explicit length keeps NUL padding in the string, so the text is cut at the first NUL and
    // trimmed again.
    const QString brand = QString::fromLatin1(reinterpret_cast<const char*>(regs), 48).trimmed();
    return brand.section(QChar('\0'), 0, 0).trimmed();
}

// Matches by prefix, with the case as written. A name that starts with "CPU" does not tell the
// maker, so the brand string is read for it. Any name without a match, including a processor whose
// brand cannot be read, gets the last icon.
QString CExpProcessWidget::getHardwareIcon(const QString& name) {
    if (name.startsWith("NVIDIA")) return QStringLiteral(":/res/svg/expwidget/nvida.svg");
    if (name.startsWith("AMD")) return QStringLiteral(":/res/svg/expwidget/amd.svg");
    if (name.startsWith("Intel")) return QStringLiteral(":/res/svg/expwidget/intel.svg");
    if (name.startsWith("CPU") && getCpuBrandName().contains("AMD"))
        return QStringLiteral(":/res/svg/expwidget/amd.svg");
    return QStringLiteral(":/res/svg/expwidget/intel.svg");
}

// The cases are the numeric values of PictureOutputError and must stay in step with that enum. The
// texts are used in the status line, in the failure list and in the log. All but the first end
// with a full stop, which showFinishError relies on being optional.
QString CExpProcessWidget::finishErrorText(int code) {
    switch (code) {
        case 1:
            return tr("User interrupted the export");
        case 2:
            return tr(
                "Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some "
                "applications and try again.");
        case 3:
            return tr(
                "Failed to save the image. This may be due to limited permissions for the output directory, "
                "interference from antivirus software, or the disk being full.");
        case 4:
            return tr(
                "Failed to write the prompt. This may be due to antivirus software or other applications "
                "having "
                "opened the file.");
        case 5:
            return tr(
                "An error occurred while opening the model file. Please re-download all the models and try "
                "again.");
        case 6:
            return tr(
                "Intermediate file missing. It may have been deleted by antivirus software or other "
                "applications.");
        case 7:
            return tr(
                "The output folder or file could not be created. Please check the output directory and the "
                "file name settings.");
        case 8:
            return tr("Some source files were missing and were not exported.");
        case 9:
            return tr("Source file not found. Please ensure the file exists.");
        case 10:
            return tr(
                "The file could not be read as a picture. It may be damaged or in a format that is not "
                "supported.");
        case 11:
            // The pixel limit is divided as an integer, so the text names whole megapixels,
            // rounded down.
            return tr("The picture is larger than %1 megapixels or %2 pixels on a side, more than can be "
                      "enhanced.")
                .arg(PixelBudget::kMaxPixels / 1'000'000)
                .arg(PixelBudget::kMaxSide);
        case 12:
            return tr("Some pictures could not be exported.");
        case 13:
            return tr("The file has changed since it was added (another picture is in its place). Add it "
                      "again to export it.");
        default:
            return tr("Unknown error occurred.");
    }
}

// One number holds three kinds of target: -1 is a custom size, other values below 9 are a ratio,
// and the rest are presets in thousands. So 4 means ratio 4, while 4000 / 1000 gives resolution 4.
// The custom width and height are read for -1 alone.
SRSScale CExpProcessWidget::targetScaleFor(int upscale, int customW, int customH) {
    SRSScale target = SRSScale::FromRatio(1);
    if (upscale == -1) {
        target.SetCustomSize(PairF(ValueKey(customW, 1e-9), ValueKey(customH, 1e-9)));
    } else if (upscale < 9) {
        target.SetRatio(upscale);
    } else {
        // 1000 to 4000 name the preset resolutions 1 to 4.
        target.SetResolution(upscale / 1000);
    }
    return target;
}

void CExpProcessWidget::initStartExport() {
    // The player may have been released between the queued call and now, and the exporter with it.
    if (!mExporter) return;
    NuvrelPlayerWidget* player = NuvrelPlayerWidget::of(mServices.player);
    IExportSettings& global = mServices.settings.exports;
    if (player) {
        mExporter->setPlayer(player->getPlayer());
        player->resetPlayer();
        // The window may close while this dialog is open (even in its error state): the exporter
        // ends, and stops using the player, before the player is deleted.
        connect(player, &NuvrelPlayerWidget::playerReleasing, this, [this] {
            // The flag goes up before the release, as in the destructor: a download wait on the
            // exporter's thread ends on it, and the release can then finish.
            mStopFlag = true;
            releaseExporter();
        });
    }
    mExporter->setOutputPath(global.getExpPath().toStdString());
    // The stored format text is the key, so these literals must match it exactly, down to the
    // three spaces before the bracket. A text that matches none of the branches falls through to
    // format 0 with a quality.
    const QString format = global.getExpFormat();
    if (format == QStringLiteral("PNG   [8 bits]")) {
        mExporter->setFormat(1);
        mExporter->setCompress(global.getExpLeven());
        mExporter->setBitDepth(8);
    } else if (format == QStringLiteral("PNG   [16 bits]")) {
        mExporter->setFormat(1);
        mExporter->setCompress(global.getExpLeven());
        mExporter->setBitDepth(16);
    } else if (format == QStringLiteral("WebP")) {
        mExporter->setFormat(2);
        mExporter->setQuality(global.getExpQuality());
    } else if (format == QStringLiteral("WebP [lossless]")) {
        mExporter->setFormat(3);
    } else if (format.startsWith(QStringLiteral("TIFF"))) {
        mExporter->setFormat(4);
        // The TIFF branch matches by prefix, so any TIFF text other than the exact 16 bit one is
        // written with 8 bits.
        mExporter->setBitDepth(format == QStringLiteral("TIFF   [16 bits]") ? 16 : 8);
    } else {
        mExporter->setFormat(0);
        mExporter->setQuality(global.getExpQuality());
    }
    mExporter->setKeepExif(global.getExpExif());
    mServices.models.updateUseLocalModelOnly();
    mExporter->setGpuIndex(mServices.devices.getHardwareIndex());
    mExporter->setMemory(mServices.devices.getGpuMemoryInfo());
    mExporter->setResources(mResources);
    mExporter->setStyle(NuvrelPlayerWidget::usableStyle(mServices.choices.getCurrentStyle().toStdString()));
    // The second style is passed only while the two pass choice is on; otherwise the exporter gets
    // an empty text, even if a second style is still stored.
    mExporter->setExtraText(
        mServices.choices.getUseTwoPass()
            ? NuvrelPlayerWidget::usableStyle(mServices.choices.getTwoPassStyle().toStdString())
            : std::string());
    mExporter->setFastExport(mServices.exports.prepareExport());
    mExporter->setDpi(global.getOutPixDpiValue());
    mExporter->setOptionList(global.getUsedOutPixItems());
    mExporter->setOptionText(global.getCustomNameText().toStdString());
    mExporter->setFaceEnhance(mServices.choices.getFaceEnhanEnabled());
    mExporter->setFaceEnhanceMode(mServices.choices.getFaceEnhanBlend());
    const int upscale = mServices.choices.getUpScale();
    // The -1 values are placeholders. They are replaced when the scale is custom, and
    // targetScaleFor ignores them in the other cases.
    int customW = -1;
    int customH = -1;
    if (upscale == -1) mServices.choices.getCustomScale(customW, customH);
    mExporter->setTargetScaleRatio(targetScaleFor(upscale, customW, customH));
    if (player) mExporter->setBlocks(player->getBlocks());
    // A start that fails ends the dialog with -1, which sets it apart from the 0 and 1 that
    // onFinishCallBackSlt gives.
    if (!mExporter->start()) done(-1);
}

// Reports within the same whole percent are dropped, so frequent calls do not repaint each time. A
// progress of 0.4567 shows 45% and sets the bar to 456; a following 0.459 is still 45 and changes
// nothing.
void CExpProcessWidget::onImageProcessSlt(double process) {
    const int percent = int(process * 100);
    if (percent == mLastPercent) return;
    mLastPercent = percent;
    mProgress->setValue(int(process * 1000));
    mProgress->repaint();
    mServices.exports.setTaskbarProgress(int(process * 1000), 1000);
    mPercent->setText(QStringLiteral("%1%").arg(percent));
}

void CExpProcessWidget::onImageProcessSlt(CellPtr cell, std::string path, SizeF out, int first, int second) {
    mLoading->hide();
    // Kept for a single picture, because onFinishCallBackSlt shows that file in the file manager
    // at the end.
    if (mSingleImage) mLastOutputPath = QString::fromStdString(path);
    mLastInfoCell = cell;
    updateImageInfo(cell, QString::fromStdString(path), int(static_cast<double>(out.x)),
                    int(static_cast<double>(out.y)), first, second);
}

void CExpProcessWidget::updateImageInfo(const CellPtr& cell, const QString& path, int width, int height,
                                        int first, int second) {
    // Equal counts mean the last pass: 1 of 3 reads "Processing", 3 of 3 reads "Exporting". Counts
    // of 0 and 0 are equal too and read "Exporting", and the resolution line below then leaves the
    // counter out.
    setStatusText((first == second ? tr("Exporting: %1 ...") : tr("Processing: %1 ...")).arg(path),
                  Qt::white);
    mOutputFile->setText(QString::fromStdString(FileOperations::GetFileName(path.toStdString())));
    subDialogSizeChange();
    // The output name above needs just the path. What follows needs the source resource, which is
    // reached through a ProjectResource and its pack.
    auto shortcut = std::dynamic_pointer_cast<ProjectResource>(cell);
    if (!shortcut) return;
    auto pack = shortcut->GetPackResource();
    std::shared_ptr<Resource> resource = pack ? pack->GetResource() : nullptr;
    if (!resource) return;
    const QString source = QString::fromStdString(resource->GetFullPath());
    mSourceFile->setText(QFileInfo(source).fileName());
    // The file name may wrap to another number of lines, so the rows below it have to be placed
    // again.
    subDialogSizeChange();
    if (auto stream = resource->GetVideoStream()) {
        int w = stream->width;
        int h = stream->height;
        // The stream holds the stored size; a quarter turn swaps it for display, so 4000 by 3000
        // with a rotation of 90 reads "3000 X 4000".
        if (stream->rotate == 90 || stream->rotate == 270) std::swap(w, h);
        mSourceResolution->setText(QStringLiteral("%1 X %2").arg(w).arg(h));
    }
    if (path.isEmpty()) {
        mOutputResolution->setText(QString());
    } else if (second != 0) {
        mOutputResolution->setText(
            QStringLiteral("%1 X %2 (%3/%4)").arg(width).arg(height).arg(first).arg(second));
    } else {
        mOutputResolution->setText(QStringLiteral("%1 X %2").arg(width).arg(height));
    }
    // Never the previous picture beside this one's name: the label stays empty until its own
    // thumbnail is made, off the GUI thread (a panorama's file runs to hundreds of megabytes).
    if (source == mThumbnailSource) return;  // a later pass of the same picture
    mThumbnailSource = source;
    mPicture->clear();
    // Each new picture takes the next number, and the delivery below compares it with the current
    // one. A slow thumbnail of an earlier picture is therefore dropped and cannot land beside a
    // later name.
    const quint64 request = ++mThumbnailRequest;
    const qreal ratio = devicePixelRatioF();
    // The box is in device pixels: a label of 176 by 186 at a ratio of 1.5 gives 264 by 279. The
    // finished image is marked with the same ratio, so it is drawn at the label's logical size and
    // stays sharp.
    const QSize box = (QSizeF(mThumbnail->size()) * ratio).toSize();
    const int rotation = resource->GetVideoStream() ? resource->GetVideoStream()->rotate : 0;
    QPointer<CExpProcessWidget> self(this);
    // The job takes copies of all it needs, and its shared pointer keeps the host image alive even
    // if the resource goes away meanwhile.
    QThreadPool::globalInstance()->start(
        [self, request, ratio, box, rotation, source, preview = resource->GetHostImage()] {
            QImage image = makeThumbnail(preview, source, box, rotation);
            image.setDevicePixelRatio(ratio);
            // Delivered through the application object; the dialog is only looked at on the GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, request, image = std::move(image)] {
                    // These tests run on the GUI thread, where the dialog is deleted and the
                    // number changes, so the answer cannot go out of date before the next line. A
                    // null image leaves the label empty.
                    if (!self || request != self->mThumbnailRequest || image.isNull()) return;
                    self->mPicture->setPixmap(QPixmap::fromImage(image));
                },
                Qt::QueuedConnection);
        });
}

// Called on a pool thread, so it works from its arguments alone and touches no widget. It tries
// the host image first and decodes the file only when that gives nothing; a null image means there
// is no thumbnail.
QImage CExpProcessWidget::makeThumbnail(const std::shared_ptr<HostImage>& preview, const QString& path,
                                        const QSize& box, int rotation) {
    if (box.isEmpty()) return {};
    // The preview the program decoded for the list carries its own turn.
    QImage image = ThumbnailMaker::make({preview, QString(), box, 0});
    // The request above had an empty path, so ThumbnailMaker did not read the file itself; the
    // decoding below is the fallback.
    if (!image.isNull() || path.isEmpty()) return image;
    // The picture is fitted before it is turned, so the box is swapped for a quarter turn. A box
    // of 264 by 279 becomes 279 by 264, and after turning by 90 the result fits the original box.
    const QSize turned = ThumbnailMaker::scaleBox(box, rotation);
    std::shared_ptr<cv::Mat> picture;
    // An exception that left this function would escape from the pool thread and end the program,
    // so a file that cannot be read or decoded ends as a log line and a null image.
    try {
        const std::string file = path.toStdString();
        const StillImageFile bytes(file);
        StillPictureInfo info;
        picture = OpenCVDecodePreviewBuffer(bytes.Bytes(), file, turned.width(), turned.height(), info);
    } catch (const std::exception& e) {
        CLogLog1(LOGLEVEL_WARN, "CExpProcessWidget", __LINE__, "No thumbnail of %s: %s",
                 path.toStdString().c_str(), e.what());
        return {};
    } catch (...) {
        CLogLog1(LOGLEVEL_WARN, "CExpProcessWidget", __LINE__, "No thumbnail of %s",
                 path.toStdString().c_str());
        return {};
    }
    // The two QImage formats below take 8 bit data with three or four channels; a matrix of
    // another kind cannot be wrapped.
    if (!picture || picture->empty() || picture->depth() != CV_8U ||
        (picture->channels() != 3 && picture->channels() != 4))
        return {};
    // This image borrows the matrix's memory without copying it, so it must not be used after
    // `picture` is gone.
    const QImage wrapped(picture->data, picture->cols, picture->rows, static_cast<qsizetype>(picture->step),
                         picture->channels() == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    image = wrapped.scaled(turned, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // When the size already fits, scaled returns an image that shares the borrowed pixels.
    // Comparing the addresses finds that case, and the copy lets the result outlive the matrix.
    if (image.constBits() == wrapped.constBits()) image = image.copy();
    // Turning comes after scaling, so it handles just the few pixels of the thumbnail.
    if (rotation != 0) image = image.transformed(QTransform().rotate(rotation));
    return image;
}

void CExpProcessWidget::onImageEndSlt(CellPtr, std::string path, PictureOutputError finish) {
    if (finish != NoError) {
        showFinishError(finish);
        mFailedFiles << QString::fromStdString(path);
    } else {
        setStatusText(tr("Exporting: %1 finished.").arg(QString::fromStdString(path)), Qt::white);
    }
}

// A path enters mFailedFiles once, however often it is reported, while each report adds its own
// line with the reason. An empty path gets a line but is not counted as a file. A report that
// comes after the end refreshes the list already on screen.
void CExpProcessWidget::onPictureFailedSlt(CellPtr, std::string source, PictureOutputError reason) {
    const QString path = QString::fromStdString(source);
    if (!path.isEmpty() && !mFailedFiles.contains(path)) mFailedFiles << path;
    const QString line = QStringLiteral("%1: %2").arg(path.isEmpty() ? tr("(unknown picture)") : path,
                                                      finishErrorText(reason));
    mFailureLines << line;
    CLogLog1(LOGLEVEL_WARN, "CExpProcessWidget", __LINE__, "Not exported: %s", line.toStdString().c_str());
    if (mFinished) showFailureList();
}

void CExpProcessWidget::onNameShortenedSlt(CellPtr, std::string source, std::string composed,
                                           std::string written) {
    // The whole source path and the whole name given: the user looks for that file next.
    const QString line =
        tr("%1: saved as %2 (the name %3 is longer than the system allows)")
            .arg(QString::fromStdString(source), QFileInfo(QString::fromStdString(written)).fileName(),
                 QString::fromStdString(composed));
    // Kept apart from the failures: these files were written, so they do not count as failed, yet
    // onFinishCallBackSlt keeps the dialog open for them.
    mShortenedLines << line;
    CLogLog1(LOGLEVEL_WARN, "CExpProcessWidget", __LINE__, "Name shortened: %s", line.toStdString().c_str());
    if (mFinished) showFailureList();
}

// A section appears only when it has lines, and a blank line separates the two. With failures
// alone the text therefore has neither the second heading nor a trailing gap.
QString CExpProcessWidget::finishedListText() const {
    QStringList parts;
    if (!mFailureLines.isEmpty())
        parts << tr("Not exported:") + QLatin1Char('\n') + mFailureLines.join(QLatin1Char('\n'));
    if (!mShortenedLines.isEmpty())
        parts << tr("Names shortened to fit:") + QLatin1Char('\n') + mShortenedLines.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

// The call is posted to the application's events object and not to this dialog, which is about to
// close and would take its pending calls with it. The lambda holds the dialogs service and a
// guarded parent instead of this; the parent is null if it has gone by then.
void CExpProcessWidget::tellFolderNotOpenedLater(const QString& folder) {
    QPointer<QWidget> owner = parentWidget();
    QMetaObject::invokeMethod(
        &mServices.events,
        [dialogs = &mServices.dialogs, owner, folder] {
            NuvelExpProWidget::tellFolderNotOpened(*dialogs, folder, owner);
        },
        Qt::QueuedConnection);
}

// The result is kept until the user closes the dialog, since the close button passes mCloseResult
// to done. Setting mFinished also makes later failure and name reports refresh the list, and turns
// onStopClicked into a plain close.
void CExpProcessWidget::enterFinishedState(int result) {
    mFinished = true;
    mCloseResult = result;
    showFailureList();
    mStop->hide();
    mClose->show();
    subDialogSizeChange();
}

// The list takes the place of the two check boxes, which no longer matter once the export has
// ended. With nothing to list, the check boxes stay.
void CExpProcessWidget::showFailureList() {
    if (mFailureLines.isEmpty() && mShortenedLines.isEmpty()) return;
    mFailureList->setPlainText(finishedListText());
    mOpenFolder->hide();
    mShutdown->hide();
    mFailureList->show();
    subDialogSizeChange();
}

// The label grows when its text wraps, so its height is compared before and after, and the
// costlier layout runs only when it changed. The colour is likewise passed on only when it differs
// from the last one.
void CExpProcessWidget::setStatusText(const QString& text, const QColor& colour) {
    if (colour != mStatusColour) {
        mStatusColour = colour;
        mStatus->setTextColor(colour, kSecond);
    }
    const int lines = mStatus->height();
    mStatus->setText(text);
    if (mStatus->height() != lines) subDialogSizeChange();
}

void CExpProcessWidget::showFinishError(int code) {
    // The texts are sentences already: no second full stop after theirs.
    QString text = finishErrorText(code);
    // For code 9 the text ends in "exists."; without its stop it fits the frame and reads "Export
    // finished: Source file not found. Please ensure the file exists."
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    setStatusText(tr("Export finished: %1.").arg(text), kRed);
}

void CExpProcessWidget::onFinishCallBackSlt(PictureOutputError code) {
    if (code != NoError) {
        // The exporter named every picture it did not export (before this code); the error state
        // keeps the dialog open with the reason and that list until the user closes it.
        if (code != UserInterrupted || !mStopFlag) showFinishError(code);
        // An interruption is not treated as an error and does not close the dialog here:
        // stopExport does that when its busy box has ended.
        mFinishedWithError = code != UserInterrupted;
        if (mFinishedWithError) {
            CLogLog1(LOGLEVEL_WARN, "CExpProcessWidget", __LINE__, "Export finished: %s",
                     finishErrorText(code).toStdString().c_str());
            // Nothing runs any more: the red stop button gives way to a plain close button.
            enterFinishedState(0);
        }
        mServices.exports.setTaskbarState(0);
        return;
    }
    if (!mSingleImage) mServices.exports.setUnexportedImages(false);
    IExportSettings& global = mServices.settings.exports;
    // One follow-up at most is carried out: the shutdown countdown comes before showing the single
    // file, and that before opening the output folder.
    if (global.getExpShutdown()) {
        runShutdownCountdown();
    } else if (mSingleImage) {
        // The dialog closes by itself: without a file manager to show the file the user would
        // learn nothing of where it went.
        if (!SystemHelpers::showInExplorer(mLastOutputPath) && QFileInfo::exists(mLastOutputPath))
            tellFolderNotOpenedLater(QFileInfo(mLastOutputPath).absolutePath());
    } else if (global.getExpOpenFolder()) {
        if (!SystemHelpers::openFolder(global.getExpPath())) tellFolderNotOpenedLater(global.getExpPath());
    }
    const int result = mFailedFiles.size() > 1 ? 1 : 0;
    if (result == 1) mServices.exports.setTaskbarState(2);
    if (!mShortenedLines.isEmpty()) {
        // The files are there, but not under the names the user expects: the dialog stays until
        // the user has seen which picture got which name.
        setStatusText(tr("Export finished. Some names were shortened to fit the system's limits."),
                      Qt::white);
        enterFinishedState(result);
        return;
    }
    done(result);
}

// The box runs its own event loop, and the locals captured by reference live until exec returns.
// The timer ticks once a second: the first tick shows 29, and the thirtieth reaches 0 and ends the
// box with 1. That answer is the only one that leads to the shutdown.
void CExpProcessWidget::runShutdownCountdown() {
    // The computer is powered off only after a countdown the user can cancel, and never forced.
    CMessageBox box(this, QString(), true, false, 0);
    box.setMsgText(tr("Export finished."), tr("The computer will shut down in %n seconds.", nullptr, 30));
    box.setButtons({tr("Cancel")}, 0);
    int left = 30;
    QTimer tick;
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, &box, [&] {
        if (--left <= 0) {
            box.done(1);
            return;
        }
        box.setMsgText(tr("Export finished."),
                       tr("The computer will shut down in %n seconds.", nullptr, left));
    });
    tick.start();
    const int answer = box.exec();
    tick.stop();
    if (answer == 1) SystemHelpers::shutdownComputer();
}

void CExpProcessWidget::onStopClicked() {
    // After an error the export has already ended: the button only closes, keeping the error line.
    if (mFinished) {
        done(mCloseResult);
        return;
    }
    // The timer is stopped first, so its next tick does not write a retry message over the line
    // set below.
    mRetryTimer->stop();
    mRetrySeconds = 0;
    setStatusText(tr("User interrupted the export"), Qt::white);
    requestStop();
    stopExport();
}

// The download is cancelled before the exporter is told to stop, because the exporter's thread may
// be inside requestModel and cannot react until that returns. The method then waits in the busy
// box's event loop, which keeps the window alive, until onExpStopSlt ends it.
void CExpProcessWidget::stopExport() {
    if (auto* models = mServices.models.getAIModelManager()) models->cancelDownload(true);
    if (!mExporter) return;
    QPointer<CExpProcessWidget> self(this);
    mExporter->stop([self](bool value) {
        // Queued on purpose: even if the exporter calls back at once, the slot runs inside the
        // busy box's loop, after mBusy has been set, and can end it.
        if (self) QMetaObject::invokeMethod(self, "onExpStopSlt", Qt::QueuedConnection, Q_ARG(bool, value));
    });
    // A second stop while the box exists does not open another one.
    if (mBusy) return;
    mBusy = new ClearDialog(this);
    mBusy->setText(tr("Stopping..."));
    mBusy->exec();
    // The dialog may have been deleted while the nested loop ran, so the guard is tested before
    // any member is used.
    if (self) done(0);
}

void CExpProcessWidget::onExpStopSlt(bool) {
    if (mBusy) mBusy->done(0);
}

void CExpProcessWidget::dialogCloseBtnClick() {
    stopExport();
    done(0);
}

// ---- model download during the export ----

void CExpProcessWidget::waitForRetry(int seconds) {
    // Sleeps in slices of 20 ms, so a raised stop flag ends the wait within about one slice. The
    // steady clock is unaffected by changes to the system time. mSecondMs is the length of a
    // counted second here and in mRetryTimer, so the wait and the countdown on screen keep the
    // same pace.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(seconds * mSecondMs);
    while (!mStopFlag && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Called by the exporter on its own thread and blocks it until the models are there or have
// failed; false means that one was not delivered. Widgets are reached only through `post`. The
// functions mNeeded and mManagers, when set, stand in for the model manager's lookups.
bool CExpProcessWidget::downloadModels(const std::vector<ModelKey>& keys) {
    std::map<std::string, std::string> categories;
    std::vector<std::string> names;
    for (const ModelKey& key : keys) {
        if (key.name.empty()) continue;
        // A name given twice keeps the category of its last key.
        categories[key.name] = key.category;
        names.push_back(key.name);
    }
    AIModelManager* models = mServices.models.getAIModelManager();
    std::vector<std::string> needed;
    if (mNeeded) {
        needed = mNeeded(names);
    } else if (models) {
        needed = models->filterValidModelKeys(names);
    }
    QPointer<CExpProcessWidget> self(this);
    // Slots are named by text here, so renaming one or changing its parameter types breaks the
    // call at run time and not at compile time.
    auto post = [self](const char* slot, auto... args) {
        if (self) QMetaObject::invokeMethod(self, slot, Qt::QueuedConnection, args...);
    };
    // With nothing to fetch, the first key's name still goes to the slider, or an empty one if
    // there were no keys, and the export goes on.
    if (needed.empty()) {
        const QString first = keys.empty() ? QString() : QString::fromStdString(keys.front().name);
        post("onUpModelKey", Q_ARG(QString, first), Q_ARG(bool, false));
        return true;
    }
    bool result = true;
    int lastError = ModelError::None;
    // Models are fetched one after another, and the first that cannot be delivered ends the loop,
    // so later ones are not tried.
    for (const std::string& name : needed) {
        post("onUpModelKey", Q_ARG(QString, QString::fromStdString(name)), Q_ARG(bool, false));
        std::shared_ptr<ModelManager> manager =
            mManagers ? mManagers(categories[name]) : mServices.models.getModelManager(categories[name]);
        if (!manager) {
            result = false;
            lastError = ModelError::LoadFailed;
            break;
        }
        if (manager->requestModel(name)) continue;
        lastError = manager->getLastError();
        // Only a failed download is tried again: five more times, waiting 3, 6, 9, 12 and 15 s.
        bool delivered = false;
        // The condition looks at the latest error, so a retry that fails for another reason ends
        // the attempts early. The stop flag is tested before and after the wait, so a stopped
        // export does not begin another request.
        for (int retry = 1; lastError == ModelError::DownloadFailed && retry <= kMaxRetries; ++retry) {
            const int delay = retryDelay(retry);
            post("onModelDownFail", Q_ARG(bool, true), Q_ARG(int, delay));
            if (mStopFlag) break;
            waitForRetry(delay);
            if (mStopFlag) break;
            if (manager->requestModel(name)) {
                delivered = true;
                break;
            }
            lastError = manager->getLastError();
        }
        if (!delivered) {
            result = false;
            break;
        }
    }
    post("onUpModelFinish", Q_ARG(bool, result), Q_ARG(ModelError, static_cast<ModelError>(lastError)));
    return result;
}

// An empty key reads as "Using cache". downloadModels passes false for `down`, which hides the
// badge and sets the slider to 0; the first progress report in onModelDownProcess brings the badge
// back.
void CExpProcessWidget::onUpModelKey(QString modelKey, bool down) {
    mSliderText = modelKey.isEmpty() ? tr("Model: Using cache") : tr("Model: %1").arg(modelKey);
    mModelSlider->setDownProText(mSliderText, QStringLiteral("en"));
    mDownloading->setVisible(down);
    if (down) {
        setStatusText(tr("Model downloading..."), Qt::white);
    } else {
        mModelSlider->setValue(0);
    }
}

void CExpProcessWidget::onModelDownFail(bool start, int autoRetry) {
    if (start) {
        // A running timer is left alone, since starting it again would delay its next tick; the
        // seconds are replaced in either case.
        if (!mRetryTimer->isActive()) mRetryTimer->start(mSecondMs);
        mRetrySeconds = autoRetry;
    } else {
        mRetryTimer->stop();
        mRetrySeconds = 0;
    }
}

// Counts down before showing, so a delay of 3 shows 2, then 1, and the third tick says
// "Downloading...", about when waitForRetry returns on the other thread. The timer goes on until
// progress arrives, the download finishes or the user stops.
void CExpProcessWidget::onRetryTick() {
    if (mRetrySeconds > 1) {
        --mRetrySeconds;
        setStatusText(tr("Model download failed, automatic retry after %n seconds", nullptr, mRetrySeconds),
                      QColor(255, 0, 0));
    } else {
        setStatusText(tr("Downloading..."), Qt::white);
    }
}

// Progress means that a retry has got through, so the countdown ends here. An unknown total of 0
// shows an empty slider and avoids a division by zero; 25 of 100 sets it to 250 of 1000.
void CExpProcessWidget::onModelDownProcess(qint64 cur, qint64 total) {
    mRetryTimer->stop();
    mRetrySeconds = 0;
    mModelSlider->setValue(total > 0 ? double(cur) / double(total) * 1000.0 : 0.0);
    mModelSlider->setStartDownState(cur != total);
    if (mDownloading->isHidden()) mDownloading->show();
}

// Puts the slider, badge and countdown back to rest whatever the outcome. An error type without a
// branch leaves the status line as it was.
void CExpProcessWidget::onUpModelFinish(bool finish, ModelError errorType) {
    mRetryTimer->stop();
    mRetrySeconds = 0;
    if (finish) {
        setStatusText(tr("Model downloaded successfully."), Qt::white);
    } else if (errorType == ModelError::DownloadFailed) {
        setStatusText(tr("Model download failed."), Qt::white);
    } else if (errorType == ModelError::LoadFailed) {
        setStatusText(tr("Model load failed."), Qt::white);
    } else if (errorType == ModelError::InvalidKey) {
        setStatusText(tr("Model key error."), Qt::white);
    }
    mModelSlider->setStartDownState(false);
    mModelSlider->setValue(0);
    mDownloading->hide();
}

QString CExpProcessWidget::statusText() const {
    return mStatus->getText();
}
QString CExpProcessWidget::percentText() const {
    return mPercent->getText();
}
QString CExpProcessWidget::hardwareText() const {
    return mHardware->getText();
}
// isVisibleTo ignores whether the dialog itself is on screen, so the answer is right before it is
// shown too.
bool CExpProcessWidget::isBadgeVisible() const {
    return mDownloading->isVisibleTo(this);
}

// Places the widgets from top to bottom, each from the geometry of those already placed, so the
// order of the lines matters. It must run again whenever a wrapping label changes its height or
// the scale changes.
void CExpProcessWidget::subDialogSizeChange() {
    const double s = getScaleFactor();
    auto S = [s](double v) { return int(v * s); };
    QWidget* content = getContentWidget();
    const int W = content->width();
    const int H = content->height();
    // This button is a child of the dialog and not of the content widget, so the content's offset
    // is added.
    mMinimise->move(content->x() + W - mMinimise->width() - S(8), content->y() + S(14));
    mThumbnail->move(S(40), S(88));
    mPicture->setGeometry(0, 0, mThumbnail->width(), mThumbnail->height());
    mLoading->setGeometry((mThumbnail->width() - S(100)) / 2, (mThumbnail->height() - S(100)) / 2, S(100),
                          S(100));
    if (mLoading->movie()) mLoading->movie()->setScaledSize(mLoading->size());
    const int left = mThumbnail->x() + mThumbnail->width() + S(20);
    // The space right of the thumbnail is split into two columns. At scale 1 with a content width
    // of 840, left is 40 + 176 + 20 = 236 and right is 236 + (840 - 236 - 40) / 2 = 518.
    const int right = left + (W - left - S(40)) / 2;
    mSourceHead->move(left, mThumbnail->y());
    mOutputHead->move(right, mThumbnail->y());
    mSourceFile->move(left, mSourceHead->y() + mSourceHead->height() + S(20));
    mOutputFile->move(right, mSourceFile->y());
    // Placed below the taller of the two file names, so both resolutions share a row even when
    // just one name wraps.
    mSourceResolution->move(left, std::max(mSourceFile->y() + mSourceFile->height(),
                                           mOutputFile->y() + mOutputFile->height()) +
                                      S(8));
    mOutputResolution->move(right, mSourceResolution->y());
    mHardwareIcon->move(left, mSourceResolution->y() + mSourceResolution->height() + S(40));
    mHardware->move(mHardwareIcon->x() + mHardwareIcon->width() + S(4), mHardwareIcon->y());
    mModelSlider->move(left, mHardware->y() + mHardware->height() + S(20));
    mDownloading->move(mModelSlider->x() + mModelSlider->width() + S(8), mModelSlider->y());
    mStatus->move(S(40), mThumbnail->y() + mThumbnail->height() + S(40));
    mPercent->move(W - S(40) - mPercent->width(), mStatus->y());
    // The stop button sits in the bottom right corner; a bar pushed down by a status of several lines
    // ends before it instead of running under it.
    mStop->move(W - mStop->width(), H - mStop->height() - S(8));
    const int barTop = mStatus->y() + mStatus->height() + S(8);
    // At scale 1 with a content of 840 by 510, the stop button starts at 699, 400. A status of one
    // 20 pixel line puts the bar at 342 to 366 and it runs to 800. Three lines push it to 382 to
    // 406, past 400, so it ends at 691.
    const int barRight = barTop + S(24) > mStop->y() ? std::min(W - S(40), mStop->x() - S(8)) : W - S(40);
    mProgress->setGeometry(S(40), barTop, barRight - S(40), S(24));
    // A status of several lines takes from the gap above the check boxes, never the dialog's bottom.
    const int lowest = H - S(12) - mShutdown->height() - S(16) - mOpenFolder->height();
    const int below = mProgress->y() + mProgress->height();
    // The gap is 40 when there is room and shrinks to no less than 8. In the same example `lowest`
    // is 442: a bar ending at 366 puts the box at 406, and one ending at 406 puts it at 442 and
    // not 446.
    mOpenFolder->move(S(40), std::max(below + S(8), std::min(below + S(40), lowest)));
    mShutdown->move(S(40), mOpenFolder->y() + mOpenFolder->height() + S(16));
    mClose->move(W - mClose->width() - S(40), H - mClose->height() - S(24));
    const int listTop = mProgress->y() + mProgress->height() + S(16);
    // The right edge lies 16 units before the stop button's place, which is set even while that
    // button is hidden: 40 + 643 = 683 in the example, clear of the close button at 688. The
    // minimum sizes keep the rectangle valid when little height is left.
    mFailureList->setGeometry(S(40), listTop, std::max(S(100), mStop->x() - S(56)),
                              std::max(S(40), H - listTop - S(12)));
    QFont font = mFailureList->font();
    // Qt rejects a pixel size of 0 or less, which a very small scale could give.
    font.setPixelSize(std::max(1, S(12)));
    mFailureList->setFont(font);
}

void CExpProcessWidget::subDialogDpiChange() {
    // The children are updated first, because the layout that follows reads their sizes.
    UpdateInterface::updateChildren(getContentWidget(), getScaleFactor());
    subDialogSizeChange();
}
