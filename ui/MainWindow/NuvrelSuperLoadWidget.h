#pragma once
// The model-loading overlay of the preview (minimal form): it shows the load and inference state
// and records the models it was asked to load; checking, downloading and loading come with the
// full overlay. Display states: 0 loading, 3 "Load AI Models OK!", 5 "Inference completed.",
// 6 "Inference failed.".

#include <vector>

#include "common/ImageAIEffects/VideoAIEffect.h"
#include "platform/component/UpdateInterfaceWidget.h"

class CTextLabel;

class NuvrelSuperLoadWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelSuperLoadWidget(QWidget* parent = nullptr);
    ~NuvrelSuperLoadWidget() override;

    void startLoadModels(std::vector<VideoAIEffect::Operation> models);
    void setLoadState(int state);
    int getLoadState() const { return mState; }
    void showLoadSuccess(int value);
    void stopLoadThread();
    void updateUI(const double& scale) override;

    // What startLoadModels was last given, how often it was called, and the stored success value.
    const std::vector<VideoAIEffect::Operation>& requestedModels() const { return mModels; }
    int loadRequests() const { return mRequests; }
    int successValue() const { return mSuccessValue; }
    bool isBusy() const { return mBusy; }
    QString stateText() const;

signals:
    void sendLoadFinish(bool finish, bool load);
    void sendLoadCancel();
    void sendUseLocalModelOnlyChanged();
    void sendLoadWidgetState(bool enabled);
    void sendDownLoadProcess(qlonglong current, qlonglong total);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Draws the style sheet's rounded background (a plain QWidget subclass would not).
    void paintEvent(QPaintEvent* event) override;

private:
    CTextLabel* mMessage;
    std::vector<VideoAIEffect::Operation> mModels;
    int mRequests = 0;
    int mState = 0;
    int mSuccessValue = 0;
    bool mBusy = false;
};
