#pragma once
// The windows' look and behaviour between runs over the settings store, and the recent colours
// of this process. Owned by CGlobal, which hands it to the windows as IViewSettings.
#include "src/app/services/IViewSettings.h"

class ViewSettings : public IViewSettings {
public:
    bool getDefaultPreviewKeepScale() override;
    void setDefaultPreviewKeepScale(bool value) override;
    bool getNextImageAutoRand() override;
    void setNextImageAutoRand(bool value) override;
    bool getPlayTwoWin() override;
    void setPlayTwoWin(bool value) override;
    double getResHScale() override;
    bool hasResHScale() override;
    void setResHScale(double value) override;
    double getResVScale() override;
    bool hasResVScale() override;
    void setResVScale(double value) override;
    bool getResVerModel() override;
    void setResVerModel(bool value) override;
    int getResWidth() override;
    void setResWidth(int value) override;
    int getResMode() override;
    bool getResSort() override;
    int getResSortType() override;
    void addRecentColor(const QColor& color) override;
    QList<QColor> getRecentColors() const override { return mRecentColors; }

private:
    QList<QColor> mRecentColors;
};
