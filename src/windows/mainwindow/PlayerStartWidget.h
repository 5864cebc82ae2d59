#pragma once
// The page the preview shows instead of an image: a background, a large Add button drawn as a
// picture and three lines of instructions. Clicking the button opens the image file dialog;
// dropping local files or folders imports them into the current folder.

#include <QPixmap>
#include <QRect>
#include <QStringList>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class QMimeData;

class PlayerStartWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit PlayerStartWidget(const AppServices& services, QWidget* parent = nullptr);

    void updateUI(const double& scale) override;
    QRect buttonRect() const { return mButtonRect; }
    bool isHovered() const { return mHover; }
    bool isPressedOnButton() const { return mPressedOnButton; }
    // The local paths of the dropped URLs, in order; entries that are not local files are skipped.
    static QStringList localPaths(const QMimeData* data);

protected:
    bool event(QEvent* event) override;

private:
    AppServices mServices;
    void paintPage();
    void importUrls(const QMimeData* data);

    QPixmap mBackground;
    QPixmap mNormal;
    QPixmap mHoverPicture;
    QPixmap mPressed;
    QPixmap mRunIcon;
    QPixmap mAddIcon;
    QRect mButtonRect;
    bool mPress = false;
    bool mPressedOnButton = false;
    bool mHover = false;
    int mLoadedBackgroundWidth = 1;
};
