// The windows under a preset interface language show no English text: the main window (also with
// its export settings open), its main menu, the settings window, the proxy settings, the about dialog, the
// hardware dialog and the message after a language change are opened once with the English catalogue and once
// with the preset one, and no text shown in both is left unless it is written the same in that language (the
// allow-list below). The runs with a preset language are CTest entries of their own
// (test_mainwindow_lang_<code>); without one the test skips.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <functional>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/windows/mainwindow/HardwareCheckWidget.h"
#include "src/windows/mainwindow/MainHeadWidget.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvelExpProWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"

using namespace paneltest;

namespace {

// Shown text -> where it was seen (class and object name), for the failure message.
using Shown = QMap<QString, QString>;

QString plain(const QString& text) {
    QString out = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return out.simplified();
}

void addText(Shown& shown, const QString& text, const QObject* where) {
    const QString value = plain(text);
    // Numbers, sizes and symbols are the same in every language.
    if (!value.contains(QRegularExpression(QStringLiteral("\\p{L}{2}")))) return;
    if (!shown.contains(value)) {
        shown.insert(value, QString::fromLatin1(where->metaObject()->className()) +
                                (where->objectName().isEmpty() ? QString() : " " + where->objectName()));
    }
}

// Every text of a widget on the screen under the top-level window: Qt's labels, buttons, combo
// boxes, line-edit placeholders and list entries, and the base library's painted labels, buttons
// and check boxes.
void collectWidgets(Shown& shown, QWidget* top) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) addText(shown, label->text(), widget);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) addText(shown, button->text(), widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) addText(shown, combo->itemText(i), widget);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) addText(shown, edit->placeholderText(), widget);
        if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) addText(shown, list->item(i)->text(), widget);
        }
        if (auto* label = qobject_cast<CTextLabel*>(widget)) addText(shown, label->getText(), widget);
        if (auto* button = qobject_cast<CTextButton*>(widget)) addText(shown, button->getText(), widget);
        if (auto* button = qobject_cast<CTextSvgButton*>(widget)) addText(shown, button->getText(), widget);
        if (auto* box = qobject_cast<CCheckBox*>(widget)) addText(shown, box->getText(), widget);
    }
}

void collectMenu(Shown& shown, QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QString text = action->text();
        addText(shown, text.remove(QRegularExpression(QStringLiteral("&(?!&)"))), action);
        if (action->menu()) collectMenu(shown, action->menu());
    }
}

// Opens a modal dialog the way the menu does and collects it once it is on the screen; the root
// window's picture of it is saved as <shot>.png.
bool collectDialog(Shown& shown, const char* className, const std::function<void()>& open,
                   const QString& shot) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen) return;
        QWidget* dialog = visibleTopLevel(className);
        if (!dialog || !QTest::qWaitForWindowExposed(dialog)) return;
        seen = true;
        QTest::qWait(200);
        collectWidgets(shown, dialog);
        if (!shot.isEmpty()) {
            rootShot(dialog, shot);
            // A page longer than the window is also seen at its end.
            if (auto* area = dialog->findChild<QScrollArea*>();
                area && area->verticalScrollBar()->maximum() > 0) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                QTest::qWait(100);
                rootShot(dialog, shot + "_end");
            }
        }
        if (auto* modal = qobject_cast<QDialog*>(dialog)) {
            modal->done(0);
        } else {
            dialog->close();
        }
    });
    poll.start();
    open();
    poll.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seen;
}

// The hardware dialog of the first start, on fixed facts, once its panels have slid in.
void collectHardwareDialog(Shown& shown, const QString& shot) {
    HardwareCheckWidget::BasicFacts basic{"Debian GNU/Linux", "12",         "Test CPU", 3000, 8,
                                          34359738368ULL,     8589934592ULL};
    GPUDeviceInfo adapter;
    adapter.name = "Radeon";
    adapter.provider = "Advanced Micro Devices, Inc.";
    adapter.driverVersion = "31.0.101";
    adapter.driverDate = "2024-03-07";
    adapter.dedicatedMemory = 17179869184ULL;
    adapter.sharedMemory = 536870912ULL;
    TensorRTInfo device;
    device.devName = "NVIDIA Test";
    device.driverVersion = 11000;
    device.computeCapability = 8.6F;
    HardwareCheckWidget dialog(CGlobal::getInstance()->fonts(), basic, {adapter}, {device}, AIPCInfo(), true);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Its panels slide in one a second, each over half a second (HardwareDialogTest follows that);
    // their texts are the same wherever they stand, so here they come at once and end in place.
    for (QTimer* timer : dialog.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->interval() == 1000) timer->setInterval(1);
    }
    EXPECT_TRUE(waitFor([&dialog] { return dialog.closeButton()->isEnabled(); }, 20000));
    for (QPropertyAnimation* slide : dialog.findChildren<QPropertyAnimation*>()) finishAnimation(slide);
    QTest::qWait(50);
    collectWidgets(shown, &dialog);
    if (!shot.isEmpty()) rootShot(&dialog, shot);
}

// The windows as a new user meets them, with the catalogue of `code` installed.
Shown collectWindows(const QString& code, const QString& shotSuffix) {
    ConfigWin::getInstance()->saveString("lang", code);
    app()->loadTranslator();
    Shown shown;
    auto* window = new MainWindow(CNuvrelApp::instance()->services());
    window->resize(1400, 900);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    collectWidgets(shown, window);
    if (!shotSuffix.isEmpty()) rootShot(window, "translated_main_" + shotSuffix);
    // The export settings, opened.
    NuvelExpProWidget* exports = window->sidePanel()->exportPanel();
    exports->onExpProSetExpandSlt();
    EXPECT_TRUE(finishAnimation(exports->getAnimation()));
    QTest::qWait(100);
    collectWidgets(shown, window);
    if (!shotSuffix.isEmpty()) rootShot(window, "translated_export_" + shotSuffix);
    MainHeadWidget* head = window->headBar();
    head->prepareMainMenu();
    collectMenu(shown, head->mainMenu());
    QMenu* menu = head->mainMenu();
    menu->popup(head->mapToGlobal(QPoint(0, head->height())));
    if (waitFor([menu] { return menu->isVisible(); }) && !shotSuffix.isEmpty()) {
        QTest::qWait(100);
        rootShot(menu, "translated_menu_" + shotSuffix);
    }
    menu->hide();
    const QString suffix = shotSuffix.isEmpty() ? QString() : "_" + shotSuffix;
    EXPECT_TRUE(collectDialog(
        shown, "NuvrelSetWidget", [] { app()->showSettings(); },
        suffix.isEmpty() ? QString() : "translated_settings" + suffix));
    EXPECT_TRUE(collectDialog(
        shown, "ProxySettingDialog", [] { app()->showProxySettings(); },
        suffix.isEmpty() ? QString() : "translated_proxy" + suffix));
    EXPECT_TRUE(collectDialog(
        shown, "AboutDialog", [] { app()->showAboutDialog(); },
        suffix.isEmpty() ? QString() : "translated_about" + suffix));
    collectHardwareDialog(shown, suffix.isEmpty() ? QString() : "translated_hardware" + suffix);
    // The message after choosing another language, answered "Restart Later"; the choice is undone.
    CLanguage* language = CLanguage::getInstance();
    const QString other = language->getLanguageList().value(code == QLatin1String("en") ? 0 : 1);
    EXPECT_TRUE(collectDialog(
        shown, "CMessageBox", [other] { app()->changeLanguage(other, nullptr); },
        suffix.isEmpty() ? QString() : "translated_language_changed" + suffix));
    ConfigWin::getInstance()->saveString("lang", code);
    app()->loadTranslator();
    delete window;
    return shown;
}

// Texts that are written the same in the language as in English, each with its reason. A text is
// matched whole; %1 stands for any text.
const QMap<QString, QStringList>& allowedSame() {
    static const QMap<QString, QStringList> table = {
        // In every language: the program's name, the languages' own names in the language box and
        // menu, the JPEG and WebP formats' short names, resolutions in dots per inch, the proxy protocols, the
        // web address and the folders.
        {"*",
         {"Nuvrel Pixelmend", "Deutsch", "English", "Español", "Français", "Italiano", "Português", "日本語",
          "한국어", "中文简体", "中文繁體", "JPG", "WebP", "DPI", "%1 DPI", "HTTP", "Socks5", "https://%1", "/%1"}},
        // Words these languages write as English does.
        {"de", {"Format", "Hardware", "Port:", "Server:", "Version: %1"}},
        {"es", {"Hardware", "PNG [%1 bits]", "TIFF [%1 bits]"}},
        {"fr", {"Date", "Format", "PNG [%1 bits]", "TIFF [%1 bits]"}},
        {"it", {"File", "Hardware", "Home", "Password:", "Server:"}},
        {"pt", {"Hardware", "PNG [%1 bits]", "TIFF [%1 bits]"}},
    };
    return table;
}

bool allowed(const QString& code, const QString& text) {
    for (const QString& key : {QStringLiteral("*"), code}) {
        for (const QString& pattern : allowedSame().value(key)) {
            QStringList parts = pattern.split(QStringLiteral("%1"));
            for (QString& part : parts) part = QRegularExpression::escape(part);
            const QString regex = parts.join(QStringLiteral(".*"));
            if (QRegularExpression(QRegularExpression::anchoredPattern(regex)).match(text).hasMatch())
                return true;
        }
    }
    return false;
}

}  // namespace

TEST(TranslatedWindow, ShowsNoEnglishTextUnderThePresetLanguage) {
    const QString preset = QString::fromLocal8Bit(qgetenv("PM_TEST_LANGUAGE"));
    if (preset.isEmpty() || preset == QLatin1String("en"))
        GTEST_SKIP() << "the runs with a preset language check this";
    ASSERT_EQ(CLanguage::getInstance()->getLang(), preset);
    const Shown english = collectWindows(QStringLiteral("en"), QString());
    const Shown translated = collectWindows(preset, preset);
    // The language stays as the run set it for the tests after this one.
    ASSERT_EQ(CLanguage::getInstance()->getSavedLanguage(), preset);
    // Both passes really saw the windows.
    ASSERT_GT(english.size(), 40);
    ASSERT_GT(translated.size(), 40);
    QStringList untranslated;
    for (auto it = translated.cbegin(); it != translated.cend(); ++it) {
        if (english.contains(it.key()) && !allowed(preset, it.key()))
            untranslated << it.key() + "  (" + it.value() + ")";
    }
    EXPECT_TRUE(untranslated.isEmpty()) << "shown in English under " << preset.toStdString() << ":\n  "
                                        << untranslated.join("\n  ").toStdString();
}
