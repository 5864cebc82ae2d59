#pragma once
// Tells the user that the graphics driver does not work well enough and links to the driver
// guide. The adapters' vendors and models, asked of the DriverProbe program next to the
// executable, travel to the guide as "corp=<tags>&model=<names>". The probe runs without
// blocking the dialog and is ended after 5 seconds.

#include <QString>
#include <QStringList>

#include "src/ui/kit/CNuvrelDialog.h"

class CPixmapLabel;
class CSplitLine;
class CTextButton;
class CTextLabel;
class QProcess;
class QTimer;

class DeviceNotDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    static constexpr int kProbeTimeoutMs = 5000;
    static constexpr const char* kGuideSource = "driver_guide";
    static constexpr const char* kGuideEvent = "link_click";

    // probePath: the probe program by absolute path (empty: "DriverProbe" in the program's folder).
    explicit DeviceNotDialog(QWidget* parent = nullptr, const QString& probePath = QString());
    ~DeviceNotDialog() override;

    QString vendorList() const { return mVendors; }
    QString modelList() const { return mModels; }
    QString guideQuery() const;
    bool isProbeRunning() const { return mProbe != nullptr; }
    bool isProbeDone() const { return mProbeDone; }
    CTextButton* guideLink() const { return mGuideLink; }
    CTextButton* okButton() const { return mOk; }
    // The lists that probe output gives (vendor tags, model names), as the dialog reads it.
    static std::pair<QString, QString> parseProbeOutput(const QByteArray& output);

public slots:
    void onUpLineBtnClick();
    void onOkBtnClick();
    void initDeviceInfo();

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;

private:
    void finishProbe(bool read);

    CSplitLine* mUpperLine;
    CPixmapLabel* mPicture;
    CTextLabel* mMessage;
    CTextButton* mGuideLink;
    CSplitLine* mLowerLine;
    CTextButton* mOk;
    QString mVendors;
    QString mModels;
    QString mProbePath;
    QProcess* mProbe = nullptr;
    QTimer* mProbeTimer = nullptr;
    bool mProbeDone = false;
};
