#pragma once
// One block of the AI model information dialog: the model's name badge, its tagline and its
// description, one under the other.

#include <QString>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CTextButton;
class CTextLabel;

class SuperStyleInfo : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    // texts: name, tagline, description.
    SuperStyleInfo(const QString texts[3], QWidget* parent = nullptr);

    void updateUI(const double& scale) override;
    CTextButton* nameBadge() const { return mName; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QString mTexts[3];
    CTextButton* mName = nullptr;
    CTextLabel* mTagline = nullptr;
    CTextLabel* mDescription = nullptr;
};
