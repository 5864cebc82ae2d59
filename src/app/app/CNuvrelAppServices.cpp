// CNuvrelApp: message boxes, sample pictures and the image-open function plug-ins use.
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

#include "src/app/app/AppExport.h"
#include "src/app/app/AppUpdates.h"
#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/app/CWinNuvrelData.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/TrackingLink.h"
#include "src/app/settings/CGlobal.h"
#include "src/host/plugins/AppPluginManager.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/ui/kit/AboutDialog.h"
#include "src/ui/kit/CGradColorDialog.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/KitServices.h"

namespace {
// Shows the application's modal dialogs, loads the sample pictures, opens tracked links and
// decodes pictures into plain buffers for plug-ins. The message functions all end in
// showMessageWithCheck, which builds the box and returns its result. Dialogs are read after exec
// and then deleted through the event loop. A picture buffer comes from convertImageBuffer and has
// to go back through releaseImageBuffer, so that the same allocator frees it.
constexpr const char* kErrorIcon = ":/res/svg/errormsgIco.svg";
// Pictures handed to plug-ins are single buffers; beyond this a size is a fault, not a picture.
constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 31;
}  // namespace

// Returns the chosen stops, or an empty map on cancel. In that case accepted and angleOut are not
// written, so callers must preset them.
std::map<float, QColor> CNuvrelApp::showColorDialog(const std::map<float, QColor>& stops, bool gradient,
                                                    int angle, bool* accepted, int* angleOut, QWidget* owner,
                                                    int flag) {
    // Without a gradient the mode is 0 and the flag is ignored; with one, flag 1 gives 2 and any
    // other flag gives 3.
    const int mode = !gradient ? 0 : (flag == 1 ? 2 : 3);
    QWidget* parent = getMainWindow() ? getMainWindow() : owner;
    // Owned here: a dialog deleted while exec waits makes exec return -1, never a dangling result.
    QPointer<CGradColorDialog> dialog = new CGradColorDialog(stops, angle, mode, parent);
    // The dialog must outlive its own closing, because the stops are read from it after exec.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = dialog->exec();
    std::map<float, QColor> chosen;
    // In this dialog 0 means accepted, unlike QDialog's usual 1. The pointer is tested first
    // because it turns null if the parent was destroyed during exec.
    if (dialog && result == 0) {
        int chosenAngle = 0;
        chosen = dialog->getGradientStops(&chosenAngle);
        if (accepted) *accepted = true;
        if (angleOut) *angleOut = chosenAngle;
    }
    if (dialog) dialog->deleteLater();
    return chosen;
}

void CNuvrelApp::showAboutDialog() {
    // The main window is the parent and may be destroyed while exec runs, taking the dialog with
    // it; the QPointer then reads null and the deletion below is skipped.
    QPointer<AboutDialog> dialog = new AboutDialog(getMainWindow());
    dialog->exec();
    if (dialog) dialog->deleteLater();
}

int CNuvrelApp::showMessage(const QString& title, const QString& text, const QString& info,
                            const QStringList& buttons, int defaultIndex, const QString& icon,
                            QWidget* parent, bool unregistered) {
    // Only fills the reference parameter; with an empty check text the box state is of no interest
    // and is dropped.
    bool checked = false;
    return showMessageWithCheck(title, text, info, checked, buttons, defaultIndex, icon, parent, unregistered,
                                QString());
}

int CNuvrelApp::showMessageWithCheck(const QString& title, const QString& text, const QString& info,
                                     bool& checked, const QStringList& buttons, int defaultIndex,
                                     const QString& icon, QWidget* parent, bool unregistered,
                                     const QString& checkText) {
    QWidget* owner = parent ? parent : mMainWindow.data();
    auto* box = new CMessageBox(owner, title, unregistered, false, 30000);
    if (!checkText.isEmpty()) box->setCheckText(checkText);
    box->setDialogSize(560, 240);
    box->setMsgText(info, text);
    box->setMsgIcon(icon.isEmpty() ? QString::fromLatin1(kErrorIcon) : icon);
    box->setButtons(buttons, defaultIndex);
    const int result = box->exec();
    // Purely an output: the value the caller passed in is overwritten and never preselects the
    // box.
    checked = box->isChecked();
    box->deleteLater();
    // changeLanguage compares this result with a position in its button list.
    return result;
}

// Decodes a file into one block of RGBA bytes, width * 4 per row without gaps. For SVG, width and
// height are also inputs and set the drawing size; for other formats they are only outputs. On any
// failure the function returns without touching the outputs, so callers should preset pixels to
// null to recognise it.
void CNuvrelApp::convertImageBuffer(const char* path, int32_t* width, int32_t* height, void** pixels) {
    if (!path) return;
    const QString file = QString::fromUtf8(path);
    // Lower-casing makes "B.SVG" count as SVG too.
    const QString suffix = file.mid(file.lastIndexOf('.') + 1).toLower();
    QImage image;
    if (suffix == QLatin1String("svg")) {
        if (!width || !height || !pixels || *width < 1 || *height < 1) return;
        // Computed in 64 bits because the product can exceed 32: 30000 x 20000 x 4 is 2400000000,
        // above the limit of 2147483648, and is refused, while 20000 x 20000 x 4 is 1600000000 and
        // passes.
        if (uint64_t(*width) * uint64_t(*height) * 4u >= kMaxBufferBytes) return;
        QSvgRenderer renderer(file);
        if (!renderer.isValid()) return;
        image = QImage(*width, *height, QImage::Format_RGBA8888);
        if (image.isNull()) return;
        // A new QImage holds undefined pixels, and the drawing need not cover them all.
        image.fill(Qt::transparent);
        // The painter ends with this block, before the pixels are read below.
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, *width, *height));
    } else {
        if (!width || !height || !pixels) return;
        QImageReader reader(file);
        // A size read from the header is checked before any pixel memory is taken.
        const QSize announced = reader.size();
        // Some formats cannot tell their size without decoding; those pass here and are checked
        // again after the read.
        if (announced.isValid() &&
            uint64_t(announced.width()) * uint64_t(announced.height()) * 4u >= kMaxBufferBytes) {
            return;
        }
        // The reader's own limit would refuse large photos; the size checks guard memory.
        reader.setAllocationLimit(0);
        image = reader.read();
    }
    if (image.isNull()) return;
    const uint64_t bytes = uint64_t(image.width()) * uint64_t(image.height()) * 4u;
    // Second check, for pictures whose header gave no size or a different one.
    if (bytes == 0 || bytes >= kMaxBufferBytes) return;
    if (image.format() != QImage::Format_RGBA8888) image = image.convertToFormat(QImage::Format_RGBA8888);
    // Plain malloc, to match the std::free in releaseImageBuffer.
    void* buffer = std::malloc(static_cast<size_t>(bytes));
    if (!buffer) return;
    const size_t row = size_t(image.width()) * 4u;
    for (int y = 0; y < image.height(); ++y) {
        // Copied row by row, so the result is tightly packed whatever the image's own row stride;
        // constScanLine avoids a deep copy of the image.
        std::memcpy(static_cast<uint8_t*>(buffer) + row * size_t(y), image.constScanLine(y), row);
    }
    *pixels = buffer;
    *width = image.width();
    *height = image.height();
}

void CNuvrelApp::releaseImageBuffer(const void* pixels) {
    // Accepts null, which free ignores. Pass only buffers from convertImageBuffer.
    std::free(const_cast<void*>(pixels));
}

// Null until the data object and its plug-in manager both exist.
const PluginHostInterface* CNuvrelApp::getPluginHostInterface() const {
    if (!mData) return nullptr;
    auto manager = mData->GetPluginManager();
    return manager ? PluginManager::GetHostInterface(manager.get()) : nullptr;
}

QStringList CNuvrelApp::sampleFilesToLoad(const QString& folder, const QStringList& excluded) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Exclusion compares the bare file name exactly, case included, while the suffix test
        // below ignores case: "A.PNG" is taken unless the list holds "A.PNG" itself. A ".jpeg"
        // file is not taken.
        if (excluded.contains(name)) continue;
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("png")) files << dir.filePath(name);
    }
    return files;
}

void CNuvrelApp::loadSamples() {
    const QString folder = QCoreApplication::applicationDirPath() + "/sample/";
    const QStringList files =
        sampleFilesToLoad(folder, CGlobal::getInstance()->storageSettings().getNoLoadExamplePictures());
    auto resources = getLocalResourceManager();
    if (files.isEmpty() || !resources) return;
    std::vector<std::string> list;
    for (const QString& file : files) list.push_back(QDir::cleanPath(file).toStdString());
    // Goes past loadFiles, so neither mResourceLoading nor the progress callback is involved.
    resources->LoadPrefFiles(list, mMaxImageWidth, mMaxImageHeight);
}

AppServices CNuvrelApp::services() {
    const AppSettings settings = CGlobal::getInstance()->settings();
    // The members are filled by position, so their order must follow the declaration of
    // AppServices. The four objects behind pointers are dereferenced here and must have been made
    // before.
    return AppServices{*this,         *this, *this,     *this,    *mExport, *this,
                       *mWindowState, *this, *mUpdates, *mEvents, settings};
}

void CNuvrelApp::openLink(const QString& tag, const QString& url, const QString& extra,
                          const QString& event) {
    if (url.isEmpty()) return;
    if (mLinkOpener) {
        // A set opener replaces the kit entirely and receives the untracked parts.
        mLinkOpener(tag, url, extra, event);
        return;
    }
    // The kit opens it, and says so with the tracked address when nothing on the system can.
    const QString link = buildTrackingLink(tag, url, extra, event);
    // Strict mode makes a malformed address an invalid QUrl instead of letting Qt repair it. An
    // empty tracking link opens nothing.
    if (!link.isEmpty()) KitServices::current().openLink(QUrl(link, QUrl::StrictMode), mMainWindow.data());
}
