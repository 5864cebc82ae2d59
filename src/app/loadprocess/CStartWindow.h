#pragma once
// The splash shown while the program starts: the product picture scaled to the screen's DPI,
// a title line and a progress message line.

#include <QColor>
#include <QSplashScreen>

class CTextLabel;
class DpiScaling;

class CStartWindow : public QSplashScreen {
    Q_OBJECT
public:
    CStartWindow();
    ~CStartWindow() override;

    void showProgressMessage(const QString& text, const QColor& color);
    DpiScaling* dpiScaling() const { return mDpi; }
    CTextLabel* messageLabel() const { return mMessage; }
    CTextLabel* titleLabel() const { return mTitle; }
    double scale() const { return mScale; }

private slots:
    void dpiScaleChangeSlt(double scale);

private:
    DpiScaling* mDpi;
    double mScale;
    CTextLabel* mMessage;
    CTextLabel* mTitle;
    QColor mMessageColor;
};
