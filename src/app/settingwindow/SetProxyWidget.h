#pragma once
// The proxy page: whether a proxy is used, its type (system, Socks5, HTTP, HTTP caching, FTP
// caching), server, port, user name and password, each stored as it changes, and a test of the
// choice against the update service that shows the response time or "Timeout".

#include <thread>

#include "src/app/settingwindow/SetBaseControl.h"

class CCheckBox;
class CComBox;
class CLineEdit;
class CTextButton;
class CTextLabel;

class SetProxyWidget : public SetBaseControl {
    Q_OBJECT
public:
    SetProxyWidget(const AppSettings& settings, QWidget* parent, const QString& title);
    ~SetProxyWidget() override;

    CCheckBox* enableBox() const { return mEnable; }
    CComBox* typeBox() const { return mType; }
    CLineEdit* serverEdit() const { return mServer; }
    CLineEdit* portEdit() const { return mPort; }
    CLineEdit* userEdit() const { return mUser; }
    CLineEdit* passwordEdit() const { return mPassword; }
    CTextButton* testButton() const { return mTest; }
    CTextLabel* resultLabel() const { return mResult; }
    QList<CTextLabel*> rowLabels() const {
        return {mTypeLabel, mServerLabel, mPortLabel, mUserLabel, mPasswordLabel};
    }
    // Waits for a running test (tests and the destructor).
    void joinTest();

public slots:
    void proxyTestDone(bool rst, qint64 timeCoast);
    void startProxtTest();

protected:
    void upControlDpi() override;
    void upControlSize() override;

private:
    void onEnableChanged(bool on);
    void onTypeChanged(int index);
    void setFieldsEnabled(bool on);
    void styleEdit(CLineEdit* edit, const QString& text, const QColor& filled);

    CCheckBox* mEnable = nullptr;
    CTextLabel* mTypeLabel = nullptr;
    CComBox* mType = nullptr;
    CTextLabel* mServerLabel = nullptr;
    CTextLabel* mPortLabel = nullptr;
    CTextLabel* mUserLabel = nullptr;
    CTextLabel* mPasswordLabel = nullptr;
    CLineEdit* mServer = nullptr;
    CLineEdit* mPort = nullptr;
    CLineEdit* mUser = nullptr;
    CLineEdit* mPassword = nullptr;
    CTextButton* mTest = nullptr;
    std::thread mTestThread;
    CTextLabel* mResult = nullptr;
};
