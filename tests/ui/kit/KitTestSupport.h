/*
 * Lets widget tests run against application services under their control and drive widgets without
 * a real pointer or any waiting. A ServicesGuard installs a RecordingServices, whose public fields
 * hold the answers a test prepares and the calls it later inspects. The mouse helpers deliver
 * events synchronously, so a widget's handler has finished when they return, and fireTimer does
 * the same for a timer's receivers.
 */
#pragma once
// Shared by the editor and small-dialog tests: a recording double of the application services,
// screenshot saving, and mouse helpers that send events straight to a widget.

#include <map>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QUrl>

#include "src/ui/kit/KitServices.h"

class RecordingServices : public KitServices {
public:
    // Opens nothing: the address is kept in call order and success is reported.
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    QString getLang() const override { return language; }
    QString getDisplayName() const override { return QStringLiteral("Pixelmend"); }
    QStringList getFontFamilies() const override { return fontNames; }
    // An unknown name gives nullptr. The map holds plain pointers, so the test must keep the fonts
    // alive.
    const brevanti::ICharFont* findFont(const std::string& name) const override {
        auto it = fonts.find(name);
        return it == fonts.end() ? nullptr : it->second;
    }
    QList<AdapterMemoryInfo> listDisplayAdapters() override {
        ++listCalls;
        return adapters;
    }
    // Plays the script one entry per call and then repeats the last: with entries a and b, three
    // calls give a, b, b. An empty script fails and leaves the adapter untouched. Only the four
    // memory figures are copied, so the caller's other fields stay as they were.
    bool queryAdapterMemory(AdapterMemoryInfo& adapter) override {
        if (script.empty()) return false;
        const AdapterMemoryInfo next = script.front();
        if (script.size() > 1) script.erase(script.begin());
        adapter.dedicatedLimit = next.dedicatedLimit;
        adapter.sharedLimit = next.sharedLimit;
        adapter.dedicatedResident = next.dedicatedResident;
        adapter.sharedResident = next.sharedResident;
        return true;
    }

    std::vector<QUrl> opened;
    QString language = QStringLiteral("en");
    QStringList fontNames;
    std::map<std::string, const brevanti::ICharFont*> fonts;
    QList<AdapterMemoryInfo> adapters;
    std::vector<AdapterMemoryInfo> script;
    int listCalls = 0;
};

// Installs a fresh recording double for the life of the guard.
class ServicesGuard {
public:
    ServicesGuard() { KitServices::install(&services); }
    // The destructor body runs before the member is destroyed, so the double is uninstalled while
    // it still exists.
    ~ServicesGuard() { KitServices::install(nullptr); }
    RecordingServices services;
};

inline QString screenshotFolder() {
    const QString folder = QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // In Qt buttons() describes the state after the event, so a release of the only button carries
    // none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                     : type == QEvent::MouseMove        ? Qt::MouseButtons(button)
                                                                        : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// A move has no button of its own; held ones go in buttons. For a drag the caller must pass
// Qt::LeftButton, as the default is a plain hover.
inline void sendMove(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

// Fires a timer's timeout once, as its expiry would (timers are never waited for in the tests).
inline void fireTimer(QObject* timer) {
    // The receivers run before this returns. The timer's own state is untouched, so a stopped
    // timer can be fired and a running one keeps running.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}
