#pragma once
// The prompt information panel ("Image Prompt"): "Keep the Prompt" mirrors the export setting
// that keeps the source's EXIF data (the prompt), and "View" asks for the prompt information of
// the selected image.

#include "ui/MainWindow/NuvrelBaseProWidget.h"

class CCheckBox;
class CTextButton;

class NuvrelEixfControl : public NuvrelBaseProWidget {
    Q_OBJECT
public:
    NuvrelEixfControl(const ProEffectData& data, QWidget* parent = nullptr);

    CCheckBox* getKeepBox() const { return keepBox; }
    CTextButton* getViewButton() const { return viewButton; }

signals:
    // View was pressed with an image selected: the prompt information of that image is to show.
    void sendViewPromptRequested();

public slots:
    void onResDelState(bool enabled);

protected:
    void updateProUI() override;
    void resizeProControls() override;

private:
    void onViewClicked();

    CCheckBox* keepBox = nullptr;
    CTextButton* viewButton = nullptr;
};
