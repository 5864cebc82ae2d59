#pragma once
// The export block at the bottom of the property column: collapsed, the "Export Settings" button
// (format and output size) above the single/batch export button; expanded, also the format, DPI,
// JPEG quality or PNG level with its hint, and the output folder with Browse and Open. Every change
// is written at once to the settings; the panel keeps no copy. It grows upwards.

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CComBox;
class CExpSetButton;
class CExportButton;
class CSplitLine;
class CTextButton;
class CTextLabel;
class PorSpinbox;
class QPropertyAnimation;

class NuvelExpProWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedHeight = 120;
    static constexpr int kExpandedHeight = 326;

    explicit NuvelExpProWidget(const AppServices& services, QWidget* parent = nullptr);

    // Opens the output folder; when nothing on this system can show it, a message says so and
    // where the files are (over `parent`). False when it was not shown.
    static bool openOutputFolder(IAppDialogs& dialogs, const QString& folder, QWidget* parent);
    static void tellFolderNotOpened(IAppDialogs& dialogs, const QString& folder, QWidget* parent);

    void updateUI(const double& scale) override;
    void setTitlePosX(int x);

    bool isExpanded() const { return expanded; }
    bool isRunEnabled() const { return runEnabled; }
    CExpSetButton* getSetButton() const { return setButton; }
    CComBox* getFormatBox() const { return formatBox; }
    CComBox* getDpiBox() const { return dpiBox; }
    CTextLabel* getQualityLabel() const { return qualityLabel; }
    PorSpinbox* getQualitySpin() const { return qualitySpin; }
    CTextLabel* getHintLabel() const { return hintLabel; }
    CTextLabel* getPathLabel() const { return pathLabel; }
    CTextButton* getBrowseButton() const { return browseButton; }
    CTextButton* getOpenButton() const { return openButton; }
    CExportButton* getExportButton() const { return exportButton; }
    QPropertyAnimation* getAnimation() const { return animation; }

signals:
    void sendExproHeightChanged();

public slots:
    void onExpProSetExpandSlt();
    void onProAnimaValueChanged(const QVariant& value);
    void onProAnimaFinishSlt();
    void onRunBtnState(bool enabled);
    void onPlayerResolutionChangedSlt(QSize size);
    void onExpOutPathChanged();
    void onSetOutDpiChanged();
    void onExpBtnClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppServices mServices;
    void updateQualityRow();
    void layoutControls();
    void onExportClicked(bool single);
    void onBrowse();
    CTextLabel* createExpLabel(QWidget* parent, const QString& text, int width);
    CTextButton* createExpButton(QWidget* parent, const QString& text, bool left);
    CComBox* createExpComboBox(QWidget* parent);

    CSplitLine* topLine = nullptr;
    CExpSetButton* setButton = nullptr;
    QPropertyAnimation* animation = nullptr;
    QWidget* content = nullptr;
    CTextLabel* formatLabel = nullptr;
    CComBox* formatBox = nullptr;
    CTextLabel* qualityLabel = nullptr;
    PorSpinbox* qualitySpin = nullptr;
    CTextLabel* hintLabel = nullptr;
    CTextLabel* dpiLabel = nullptr;
    CComBox* dpiBox = nullptr;
    CSplitLine* contentLine = nullptr;
    CTextLabel* pathTitle = nullptr;
    CTextButton* browseButton = nullptr;
    CTextButton* openButton = nullptr;
    CTextLabel* pathLabel = nullptr;
    CExportButton* exportButton = nullptr;
    bool runEnabled = false;
    bool expanded = false;
    double scale = 1.0;
    int labelWidth = 0;
    int valueWidth = 0;
};
