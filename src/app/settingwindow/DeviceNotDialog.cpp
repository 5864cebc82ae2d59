/*
 * Warns about the graphics driver and, in the background, runs a helper process whose output names
 * the graphics devices for the query of the guide link. The constructor queues initDeviceInfo,
 * which starts the process together with a timer. A normal end, a crash, a failed start or the
 * timeout leads to finishProbe, which clears mProbe so that whatever comes later finds nothing to
 * do. The dialog does not wait for this: the link can be clicked at any time and sends the vendors
 * and models known by then, which may be none.
 */
#include "src/app/settingwindow/DeviceNotDialog.h"

#include <set>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CPixmapLabel.h"
#include "src/ui/kit/KitLinks.h"
#include "src/app/settingwindow/SetBaseControl.h"
#include "src/app/settingwindow/SettingsServices.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The vendor must match exactly, case included. Any other vendor gives an empty tag, and
// parseProbeOutput then skips the line.
QString vendorTag(const QString& vendor) {
    if (vendor == QLatin1String("NVIDIA")) return QStringLiteral("nvidia");
    if (vendor == QLatin1String("Advanced Micro Devices, Inc.")) return QStringLiteral("amd");
    if (vendor == QLatin1String("Intel Corporation")) return QStringLiteral("intel");
    return {};
}

}  // namespace

DeviceNotDialog::DeviceNotDialog(QWidget* parent, const QString& probePath)
    : CNuvrelDialog(parent, true, QColor(249, 249, 250, 255)),
      mProbePath(probePath.isEmpty() ? QCoreApplication::applicationDirPath() + "/DriverProbe" : probePath) {
    mUpperLine = new CSplitLine(mContent, 0, true);
    mUpperLine->setSplitColor(QColor("#e2e2e3"));
    mPicture = new CPixmapLabel(mContent, QColor("#F9F9FA"));
    mPicture->initSize(110, 68);
    mPicture->setPixmap(svg2Pixmap(QStringLiteral(":/res/svg/Graphics_Driver.svg"), getScaleFactor()));
    mMessage =
        new CTextLabel(this,
                       tr("Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may "
                          "fail to work. Click the link below see the full troubleshooting guide."),
                       QString(), QStringLiteral("en"));
    mMessage->setTextPixSize(15, false);
    mMessage->setTextColor(QColor("#434652"), QColor(77, 77, 77));
    mMessage->initWidth(660);
    mMessage->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    mGuideLink = new CTextButton(mContent, tr("Troubleshooting instructions >>"), QString());
    mGuideLink->setBtnTextColor(QColor("#0095ff"), QColor(24, 124, 242), QColor(18, 83, 183),
                                QColor(62, 62, 62), true);
    const QColor plain("#F9F9FA");
    mGuideLink->setBtnBgColor(plain, plain, plain, plain, true);
    mGuideLink->setBgAndBorder(false, false, true);
    mGuideLink->setBtnFontSize(15, false);
    QFont linkFont(fontFamily(mGuideLink->getBtnLangKey()));
    linkFont.setPixelSize(15);
    mGuideLink->initSize(getTextWidth(linkFont, mGuideLink->getText()) + 16, 24);
    mGuideLink->setCursor(Qt::PointingHandCursor);
    mLowerLine = new CSplitLine(mContent, 0, true);
    mLowerLine->setSplitColor(QColor("#e2e2e3"));
    mOk = new CTextButton(mContent, tr("OK"), QString());
    mOk->setBtnBorder(3);
    mOk->setBtnFontSize(14, false);
    mOk->initSize(120, 32);
    setDefaultButtonColors(mOk);
    connect(mGuideLink, &CTextButton::clicked, this, &DeviceNotDialog::onUpLineBtnClick);
    connect(mOk, &CTextButton::clicked, this, &DeviceNotDialog::onOkBtnClick);
    setDialogSize(976, 384);
    setTitle(tr("Graphics Driver Outdated"), 44);
    setTitlePixSize(20, false);
    SetBaseControl::fitTextLabel(getTitleLabel(), 44, 8);
    setTitleColor(QColor("#434652"), QColor(71, 71, 71));
    setDisWidgetSizeChange(true);
    if (getZoomButton()) getZoomButton()->hide();
    if (getTitleLabel())
        UIStyle::getInstance()->setTextLabelStyle(getTitleLabel(), QStringLiteral("msgTitle"));
    // Queued, so the process is started from the event loop once construction is over. The slot is
    // found by its name at run time, so a rename must change this string too.
    QMetaObject::invokeMethod(this, "initDeviceInfo", Qt::QueuedConnection);
}

DeviceNotDialog::~DeviceNotDialog() {
    if (mProbe) {
        // Disconnected before the kill: waitForFinished can emit finished, and its handler must
        // not run on a dialog that is being destroyed. The wait is limited to one second, so
        // closing cannot hang.
        mProbe->disconnect(this);
        mProbe->kill();
        mProbe->waitForFinished(1000);
    }
}

QString DeviceNotDialog::guideQuery() const {
    // Both values go in with one arg call, so a percent sign followed by a digit in a model name
    // is not taken for a place marker.
    return QStringLiteral("corp=%1&model=%2").arg(mVendors, mModels);
}

// Turns the probe's lines into two comma-separated lists that stay in step: the tag at one
// position belongs to the model at the same position. Two lines with the vendor NVIDIA and the
// models A and B give "nvidia,nvidia" and "A,B". Empty output gives two empty strings.
std::pair<QString, QString> DeviceNotDialog::parseProbeOutput(const QByteArray& output) {
    QString vendors;
    QString models;
    std::set<QString> seen;
    const QStringList lines = QString::fromUtf8(output).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        // A usable line has exactly three tab-separated fields, such as "pro:NVIDIA", "name:A" and
        // a third that is not read. A value with a colon of its own splits into three parts and is
        // not taken.
        if (fields.size() != 3) continue;
        QString tag;
        QString model;
        if (fields[0].startsWith(QLatin1String("pro"))) {
            const QStringList parts = fields[0].split(':');
            if (parts.size() == 2) tag = vendorTag(parts[1]);
        }
        if (fields[1].startsWith(QLatin1String("name"))) {
            const QStringList parts = fields[1].split(':');
            if (parts.size() == 2) model = parts[1];
        }
        // The insert is tested last, so a line without a known vendor does not mark its model as
        // seen, and a later complete line can still add it.
        if (tag.isEmpty() || model.isEmpty() || !seen.insert(model).second) continue;
        if (!vendors.isEmpty()) vendors += ',';
        if (!models.isEmpty()) models += ',';
        vendors += tag;
        models += model;
    }
    return {vendors, models};
}

void DeviceNotDialog::initDeviceInfo() {
    // The probe runs at most once for each dialog; further calls return while it is running and
    // after it has ended.
    if (mProbe || mProbeDone) return;
    mProbe = new QProcess(this);
    mProbe->setWorkingDirectory(QCoreApplication::applicationDirPath());
    mProbe->setProcessChannelMode(QProcess::SeparateChannels);
    connect(mProbe, &QProcess::finished, this,
            [this](int, QProcess::ExitStatus status) { finishProbe(status == QProcess::NormalExit); });
    // A process that fails to start never emits finished, so this case needs its own way to
    // finishProbe. A crash does emit finished, and the handler above treats it as nothing read.
    connect(mProbe, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finishProbe(false);
    });
    // The timer must exist before the process starts, because finishProbe stops it and may be
    // called as soon as a start fails. In that case the timer is started afterwards all the same,
    // and its handler returns because mProbe is null.
    mProbeTimer = new QTimer(this);
    mProbeTimer->setSingleShot(true);
    connect(mProbeTimer, &QTimer::timeout, this, [this] {
        if (!mProbe) return;
        // Only this child is ended, by its own process id; the lists stay empty.
        LOG_WARN("DriverProbe did not end within %d ms; ended", kProbeTimeoutMs);
        mProbe->disconnect(this);
        mProbe->kill();
        finishProbe(false);
    });
    // By absolute path only: a program of the same name earlier on PATH is never run.
    mProbe->start(mProbePath, QStringList(), QIODevice::ReadWrite);
    mProbeTimer->start(kProbeTimeoutMs);
}

void DeviceNotDialog::finishProbe(bool read) {
    if (!mProbe) return;
    QProcess* probe = mProbe;
    // Cleared first, so that a second call returns at the top and the results are taken once.
    mProbe = nullptr;
    mProbeTimer->stop();
    if (read) {
        const auto [vendors, models] = parseProbeOutput(probe->readAllStandardOutput());
        mVendors = vendors;
        mModels = models;
    }
    mProbeDone = true;
    probe->disconnect(this);
    // A killed child is reaped by QProcess when it ends; the object goes with the event loop.
    connect(probe, &QProcess::finished, probe, &QObject::deleteLater);
    if (probe->state() == QProcess::NotRunning) probe->deleteLater();
}

void DeviceNotDialog::onUpLineBtnClick() {
    SettingsServices::current().openWebLink(QString::fromLatin1(kGuideSource),
                                            tr("https://www.pixelmend.example/guide/graphics-driver"),
                                            guideQuery(), QString::fromLatin1(kGuideEvent));
}

void DeviceNotDialog::onOkBtnClick() {
    done(0);
}

void DeviceNotDialog::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    const double s = getScaleFactor();
    const int w = mContent->width();
    const int h = mContent->height();
    QWidget* head = getHeadWidget();
    const int top = head ? head->y() + head->height() : scaledLength(44, s);
    // w is already in scaled pixels, so the factor passed here is 1; only the margins are
    // multiplied by s. With w 976 and s 1 the line runs from 20 to 956.
    mUpperLine->setGeometry(scaledLength(20, s), top, scaledLength(w - 40 * s, 1), 1);
    mPicture->move((w - mPicture->width()) / 2, mUpperLine->y() + scaledLength(44, s));
    // The message label is a child of the dialog itself: place it in content coordinates.
    const QPoint origin = mContent->pos();
    mMessage->move(origin.x() + (w - mMessage->width()) / 2,
                   origin.y() + mPicture->y() + mPicture->height() + scaledLength(24, s));
    mMessage->raise();
    // The link is a child of mContent, so the origin added to the message position is taken off
    // again.
    mGuideLink->move((w - mGuideLink->width()) / 2,
                     mMessage->y() - origin.y() + mMessage->height() + scaledLength(12, s));
    mLowerLine->setGeometry(0, scaledLength(h - 74 * s, 1), w, 1);
    // Centred in the bottom band of 74: with h 384 and s 1 the band starts at 310, and a button 32
    // high sits at 310 + 21 = 331.
    mOk->move((w - mOk->width()) / 2, int(h - 74 * s + (74 * s - mOk->height()) * 0.5));
}

void DeviceNotDialog::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    const double s = getScaleFactor();
    mPicture->updateUI(s);
    // The picture is drawn again from the SVG at the new scale and not stretched. The layout comes
    // last because it reads the new widget sizes.
    mPicture->setPixmap(svg2Pixmap(QStringLiteral(":/res/svg/Graphics_Driver.svg"), s));
    mMessage->updateUI(s);
    mGuideLink->updateUI(s);
    mOk->updateUI(s);
    subDialogSizeChange();
}
