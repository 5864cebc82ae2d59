#pragma once
// The face restoration panel: a switch for face restoration and the blend of restored faces
// ("Routine Overlay" or "Gradient Overlay"); both are stored at once and re-process the preview.

#include "src/app/services/AppServices.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"

class CCheckBox;
class CComBox;

class NuvrelFaceEnControl : public NuvrelBaseProWidget {
    Q_OBJECT
public:
    NuvrelFaceEnControl(const AppServices& services, const ProEffectData& data, QWidget* parent = nullptr);

    CCheckBox* getEnableBox() const { return enableBox; }
    CComBox* getBlendBox() const { return blendBox; }

protected:
    void updateProUI() override;
    void resizeProControls() override;

private:
    AppServices mServices;
    CCheckBox* enableBox = nullptr;
    CComBox* blendBox = nullptr;
};
