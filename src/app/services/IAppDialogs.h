#pragma once
// The application's dialogs and links as the windows open them: messages over the main window,
// the colour, about, settings, proxy and download-all dialogs, the language change and tracked
// links. The main window is the parent the dialogs take.
#include <map>

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

class IAppDialogs {
public:
    virtual ~IAppDialogs() = default;
    virtual QWidget* getMainWindow() const = 0;
    virtual QString getDisplayName() const = 0;
    // Modal messages; the index of the pressed button, -1 when closed otherwise.
    virtual int showMessage(const QString& title, const QString& text, const QString& info,
                            const QStringList& buttons, int defaultIndex, const QString& icon = QString(),
                            QWidget* parent = nullptr, bool unregistered = false) = 0;
    virtual int showMessageWithCheck(const QString& title, const QString& text, const QString& info, bool& checked,
                                     const QStringList& buttons, int defaultIndex, const QString& icon = QString(),
                                     QWidget* parent = nullptr, bool unregistered = false,
                                     const QString& checkText = QString()) = 0;
    virtual std::map<float, QColor> showColorDialog(const std::map<float, QColor>& stops, bool gradient, int angle,
                                                    bool* accepted, int* angleOut, QWidget* owner = nullptr,
                                                    int flag = 0) = 0;
    virtual void showAboutDialog() = 0;
    virtual void showSettings() = 0;
    virtual void showProxySettings() = 0;
    virtual void showModelDownloadAll() = 0;
    // The hardware information dialog (over the main window when asked).
    virtual void runHardwareCheck(bool withParent) = 0;
    virtual void changeLanguage(const QString& name, QWidget* parent = nullptr) = 0;
    virtual void openLink(const QString& tag, const QString& url, const QString& extra, const QString& event) = 0;
    virtual void openGuide() = 0;
};
