#pragma once
// How the windows look and behave between runs: the preview's kept scale, the automatic next
// image, one or two preview windows, the image list's share of the window in either orientation,
// its tile width, mode and sort, and the colours picked last.
#include <QColor>
#include <QList>

class IViewSettings {
public:
    static constexpr int kMaxRecentColors = 9;

    virtual ~IViewSettings() = default;
    virtual bool getDefaultPreviewKeepScale() = 0;
    virtual void setDefaultPreviewKeepScale(bool value) = 0;
    virtual bool getNextImageAutoRand() = 0;
    virtual void setNextImageAutoRand(bool value) = 0;
    virtual bool getPlayTwoWin() = 0;
    virtual void setPlayTwoWin(bool value) = 0;
    // The list's share of the window with the list expanded (V) or collapsed (H); has... tells a
    // stored share from the default.
    virtual double getResHScale() = 0;
    virtual bool hasResHScale() = 0;
    virtual void setResHScale(double value) = 0;
    virtual double getResVScale() = 0;
    virtual bool hasResVScale() = 0;
    virtual void setResVScale(double value) = 0;
    virtual bool getResVerModel() = 0;
    virtual void setResVerModel(bool value) = 0;
    virtual int getResWidth() = 0;
    virtual void setResWidth(int value) = 0;
    virtual int getResMode() = 0;
    virtual bool getResSort() = 0;
    virtual int getResSortType() = 0;
    // Newest first, at most kMaxRecentColors; a colour already listed moves to the front. Kept for
    // the process only.
    virtual void addRecentColor(const QColor& color) = 0;
    virtual QList<QColor> getRecentColors() const = 0;
};
