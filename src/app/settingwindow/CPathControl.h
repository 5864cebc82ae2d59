#pragma once
// The one-row folder chooser of the settings pages: an optional label, a read-only edit showing
// the folder, a button that opens the folder dialog and one that opens the folder in the file
// manager. It only shows and reports a folder; its owner decides whether to store it.

#include <QString>
#include <QStringList>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CLineEdit;
class CSvgButton;
class CTextLabel;

class CPathControl : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    CPathControl(const QString& labelText, QWidget* parent, int labelWidth);

    void initControlSize(int width, int height);
    void setPath(const QString& path);
    QString getPath() const { return mPath; }
    void setOpenSuffix(const QString& suffix) { mOpenSuffix = suffix; }
    QString getOpenSuffix() const { return mOpenSuffix; }
    void setEditBgColor(const QColor& color);
    void setTextPixSize(int pixels);
    void setBtnImages(const QString& openImage, const QString& selectImage);
    void updateUI(const double& scale) override;

    CTextLabel* label() const { return mLabel; }
    CLineEdit* edit() const { return mEdit; }
    CSvgButton* selectButton() const { return mSelectButton; }
    CSvgButton* openButton() const { return mOpenButton; }

signals:
    void pathChanged(QString path);
    void pathsChanged(QStringList paths);

public slots:
    void selectBtnClick();
    void openBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int mDesignWidth = 0;
    int mDesignHeight = 0;
    CTextLabel* mLabel = nullptr;
    CLineEdit* mEdit;
    CSvgButton* mSelectButton;
    CSvgButton* mOpenButton;
    QString mOpenSuffix;
    QString mLabelText;
    QString mPath;
    int mLabelWidth;
};
