#pragma once
// Screen colour sampling: every screen is photographed, the screen under the pointer is covered
// by a stays-on-top window showing the photograph, which takes the mouse and the keyboard for
// the run. A left click takes the colour under the pointer; a right click or Escape cancels.
// Every end of a run releases both grabs. Where screens cannot be photographed (Wayland) the
// sampler is unavailable.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "src/foundation/utils/CSingleton.h"

class QScreen;
class QWidget;
#include "src/ui/kit/VirColorWidget.h"

class ColorAbsorption : public QObject, public CSingleton<ColorAbsorption> {
    Q_OBJECT
public:
    struct ScreenShot {
        QScreen* screen = nullptr;
        QPixmap shot;
        QRect geometry;
        double scale = 1.0;
    };

    ColorAbsorption();
    ~ColorAbsorption() override;

    // Runs one sampling run modally; true with *colour set after a left click.
    bool pickColor(QWidget* cursorWidget, const QList<QScreen*>& screens, QColor* colour);
    // Whether this platform lets the program photograph its screens.
    static bool isAvailable();
    static QString unavailableMessage();

    // Pointer events of the cover window (global coordinates).
    void onMouse(int x, int y, bool click, bool right);
    // Escape on the cover window.
    void cancelRun();
    VirColorWidget* sampler() const { return mSampler; }
    QTimer* magnifierTimer() { return &mTimer; }
    QColor sampledColour() const { return mSampledColour; }

private slots:
    void checkVirWidget();
    void onXiseTimeOutSlt();

private:
    void sampleAtPointer();
    void finish(bool cancel);
    void makeCurrent(const ScreenShot& shot);
    void releaseRun();

    QPointer<QWidget> mCursorWidget;
    QTimer mTimer;
    int mPointerX = 0;
    int mPointerY = 0;
    QColor mSampledColour;
    QPointer<VirColorWidget> mSampler;
    QList<ScreenShot> mScreenShots;
    QRect mCurrentRect;
    QPixmap mCurrentShot;
    QImage mCurrentImage;
    QScreen* mCurrentScreen = nullptr;
    double mCurrentScale = 1.0;
};
