#pragma once
// The bottom bar's path line: "All Images (N)" with a back arrow, the opened folder and the image
// the preview shows. The back area leaves an opened folder; a click on the image name opens the
// popup of the folder's entries under the head.

#include <memory>

#include <QPixmap>
#include <QRect>
#include <QString>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class Cell;
class NuvrelResMenuPopWidget;
using CellPtr = std::shared_ptr<Cell>;

class NuvelResMenuWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvelResMenuWidget(const AppServices& services, QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    // What the head shows; for the bar and its tests.
    QString titleText() const;
    QString folderName() const { return mFolderName; }
    QString imageName() const { return mImageName; }
    bool inFolder() const { return mInFolder; }
    QRect backArea() const { return mBackArea; }
    QRect nameArea() const { return mNameArea; }
    NuvrelResMenuPopWidget* popup() const { return mPopup; }

public slots:
    void onResAddFinishSlt(bool init);
    void onFolderSelectSlt(CellPtr cell);
    void onResourceSelectSlt(CellPtr cell);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppServices mServices;
    void loadPictures();
    void updateNames();
    QString imageNameOf(const CellPtr& cell) const;
    void paintHead();

    CellPtr mFolderCell;
    CellPtr mImageCell;
    bool mInFolder = false;
    QString mFolderName;
    QString mImageName;
    QPixmap mBackBg, mBackSpace, mFolderIcon, mFolderBg, mBackNormal, mBackHover, mBackDown, mDropDown;
    QRect mBackArea;
    QRect mNameArea;
    NuvrelResMenuPopWidget* mPopup = nullptr;
    bool mPressed = false;
    bool mPressedBack = false;
    bool mHoverBack = false;
    bool mHoverName = false;
    bool mPressedName = false;
};
