#pragma once
// A list widget that lets its parent see mouse presses and wheel turns too, and reports Ctrl+A.

#include <QListWidget>

class TransEvenListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit TransEvenListWidget(QWidget* parent = nullptr);

    bool isMouseIgnored() const { return mIgnoreMouse; }

signals:
    void widgetselall();

public slots:
    void setmouse_ignore(bool ignore);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool mIgnoreMouse = true;
};
