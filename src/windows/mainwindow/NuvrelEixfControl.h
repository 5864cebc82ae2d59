#pragma once
// The prompt information panel ("Image Prompt"): "Keep the Prompt" mirrors the export setting
// that keeps the source's EXIF data (the prompt), and "View" asks for the prompt information of
// the selected image. "View" shows only while the picture in the preview has a prompt (read off
// the GUI thread whenever another picture is shown).

#include <memory>

#include "src/app/services/AppServices.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"

class CCheckBox;
class CTextButton;
class Resource;

class NuvrelEixfControl : public NuvrelBaseProWidget {
    Q_OBJECT
public:
    NuvrelEixfControl(const AppServices& services, const ProEffectData& data, QWidget* parent = nullptr);
    ~NuvrelEixfControl() override;

    CCheckBox* getKeepBox() const { return keepBox; }
    CTextButton* getViewButton() const { return viewButton; }

signals:
    // View was pressed with an image selected: the prompt information of that image is to show.
    void sendViewPromptRequested();

public slots:
    void onResDelState(bool enabled);
    // The preview shows `resource`: its prompt is looked for, and View shows when there is one.
    void onShownPicture(std::shared_ptr<Resource> resource);

protected:
    void updateProUI() override;
    void resizeProControls() override;

private:
    AppServices mServices;
    void onViewClicked();

    CCheckBox* keepBox = nullptr;
    CTextButton* viewButton = nullptr;
    // The file whose prompt decides whether View shows.
    QString promptPath;
};
