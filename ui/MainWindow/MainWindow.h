#pragma once
// The main window: a frameless window titled "Nuvrel Pixelmend" with its head bar, placed
// centred and maximised on its screen. Its panels plug in here; closing it ends the program.

#include "platform/component/CFramelessWindow.h"

class CTextLabel;
class CSvgButton;

class MainWindow : public CFramelessWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Centres the window on its screen's available area, then shows it maximised.
    void showCenteredMaximized();

protected:
    void windowReLayout() override;
    void windowDpiChanged() override;
    void windowClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* mHead;
    CTextLabel* mTitle;
    CSvgButton* mCloseButton;
    QWidget* mBody;
};
