#pragma once
// The "Image Loading" overlay: a dark rounded square with the loading animation and a caption,
// shown centred over the preview while an image is decoded.

#include "src/platform/component/UpdateInterfaceWidget.h"

class CTextLabel;
class QLabel;
class QMovie;

class NuvrelDecodecWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelDecodecWidget(QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    CTextLabel* caption() const { return mCaption; }
    QLabel* movieLabel() const { return mMovieLabel; }
    QMovie* movie() const { return mMovie; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitCaption();

    CTextLabel* mCaption;
    QLabel* mMovieLabel;
    QMovie* mMovie;
};
