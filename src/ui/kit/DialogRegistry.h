#pragma once
// The application's list of open non-modal dialogs, as the dialogs reach it. The application
// installs its registry at start-up; without one, dialogs register nowhere.

#include <atomic>

class QWidget;

class DialogRegistry {
public:
    virtual ~DialogRegistry() = default;

    virtual void registerDialog(QWidget* dialog) = 0;
    virtual void unregisterDialog(QWidget* dialog) = 0;
    // Records where the first dialog stands relative to the main window.
    virtual void recordDialogOffset() = 0;

    // Installs the registry (not owned; nullptr removes it).
    static void install(DialogRegistry* registry);
    static DialogRegistry* installed();

private:
    static std::atomic<DialogRegistry*> sInstalled;
};
