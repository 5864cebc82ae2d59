#pragma once
// The user's enhancement choices as the windows read and change them: the scale (or -1 for a
// custom size), the two-pass switch and styles, the custom size and the face settings. Kept in the
// settings store by the application object, which implements it.
#include <QByteArray>

class IAppChoices {
public:
    virtual ~IAppChoices() = default;
    virtual int getUpScale() const = 0;
    virtual void setUpScale(int factor) = 0;
    virtual bool getUseTwoPass() const = 0;
    virtual void setUseTwoPass(bool on) = 0;
    virtual QByteArray getCurrentStyle() = 0;
    virtual void setCurrentStyle(const QByteArray& style) = 0;
    virtual QByteArray getTwoPassStyle() = 0;
    virtual void setTwoPassStyle(const QByteArray& style) = 0;
    virtual void getCustomScale(int& width, int& height) const = 0;
    virtual void setCustomScale(int width, int height) = 0;
    virtual bool getFaceEnhanEnabled() const = 0;
    virtual int getFaceEnhanBlend() const = 0;
    virtual void setFaceEnhanEnabled(bool on) = 0;
    virtual void setFaceEnhanBlend(int level) = 0;
};
