/*
 * Turns clicks, menu choices and shortcuts of a hand-placed row of buttons into calls on the
 * application services. The constructor creates the buttons, menus and labels first and connects
 * them last, because the connections need the finished menus and actions. setHeadEnabled switches
 * mEnabled and mActionsEnabled together, and the handlers check them again when they run.
 * mNewerVersion decides which of the upgrade and home buttons shows. There is no layout object:
 * positions come from resizeEvent, which updateUI and onCheckVersionSlt also call with a null
 * event. Closing is only requested by a signal, while maximising and minimising act on the parent
 * window directly.
 */
#include "src/windows/mainwindow/MainHeadWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>

#include "src/app/context/AppCommandLine.h"
#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CFramelessWindow.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/ui/kit/AppVersion.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/VersionOperations.h"

namespace {

// The height of 28 is the same design height that MainWindow::windowReLayout gives the whole title
// bar, so the window buttons fill it from top to bottom.
CSvgButton* makeWindowButton(QWidget* parent, const QString& prefix) {
    auto* button = new CSvgButton(parent);
    button->setImagePrefixName(prefix);
    button->initSize(40, 28);
    return button;
}

}  // namespace

// buildMenus has to run before the connections at the end, which use mMainMenu, mLanguageMenu and
// the two list actions it creates. The final positions are not set here; they come with the first
// resizeEvent or updateUI.
MainHeadWidget::MainHeadWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    mMinButton = makeWindowButton(this, QStringLiteral("mini"));
    mMaxButton = makeWindowButton(this, QStringLiteral("zoom"));
    mCloseButton = makeWindowButton(this, QStringLiteral("close"));
    // The three buttons share one slot, which tells them apart by sender().
    for (CSvgButton* button : {mMinButton, mMaxButton, mCloseButton}) {
        connect(button, &CBaseButton::clicked, this, &MainHeadWidget::onHeadBtnClick);
    }

    buildMenus();

    UIStyle* style = UIStyle::getInstance();
    const QString displayName = mServices.dialogs.getDisplayName();
    style->createTextSvgButton(this, &mMenuButton, displayName, QStringLiteral("logo"), true,
                               QStringLiteral("menu"));
    mMenuButton->setBtnBorder(3);
    mMenuButton->setPngPlace(0);
    mMenuButton->initTextSvgHeight(24, false);
    // Room for the logo and about 8 units per character, never below 120. A name of 7 characters
    // gives 60 + 56 = 116 and is raised to 120; one of 9 characters gives 60 + 72 = 132.
    mMenuButton->initSize(qMax(120, 60 + displayName.size() * 8), 24);

    style->createTextButton(this, &mUpgradeButton, tr("Upgrade available"), QString(), QString());
    mUpgradeButton->setBtnBgColor(QColor(242, 142, 0), QColor(255, 174, 0), QColor(206, 121, 0),
                                  QColor(206, 121, 0));
    mUpgradeButton->setBtnTextColor(Qt::white, Qt::white, Qt::white, QColor(255, 255, 255, 175));
    mUpgradeButton->setBtnIsBorder(false);
    // The width follows the translated text, with 16 units of margin in total, so a longer
    // translation is not cut; short texts still get 64.
    mUpgradeButton->initSize(
        qMax(64, mUpgradeButton->fontMetrics().horizontalAdvance(tr("Upgrade available")) + 16), 28);
    // Hidden until a newer version is known. It occupies the same place as the home button, so the
    // two must not show together.
    mUpgradeButton->hide();

    style->createTextButton(this, &mHomeButton, tr("Home"), QString(), QString());
    mHomeButton->setBtnBgColor(QColor(13, 115, 231), QColor(18, 156, 239), QColor(8, 100, 196),
                               QColor(64, 64, 65));
    mHomeButton->setBtnTextColor(Qt::white, Qt::white, Qt::white, QColor(255, 255, 255, 55));
    mHomeButton->setBtnIsBorder(false);
    mHomeButton->initSize(qMax(64, mHomeButton->fontMetrics().horizontalAdvance(tr("Home")) + 16), 28);

    // A version that is already known is applied here; one that becomes known later arrives
    // through onCheckVersionSlt. With an empty text the home button stays and the upgrade button
    // remains hidden.
    const QString latest = mServices.updates.getNewestVersion();
    if (!latest.isEmpty()) {
        mNewerVersion = isNewer(latest);
        mUpgradeButton->setVisible(mNewerVersion);
        mHomeButton->setVisible(!mNewerVersion);
    }

    style->createTextLabel(this, &mTestLabel, QStringLiteral("Test Release"), QStringLiteral("base"));
    mTestLabel->initHeight(20, 8);
    mTestLabel->setLabMouseIgnore(true);
    mTestLabel->setVisible(AppCommandLine::current().releaseTest);
    // The build this is, as the about dialog dates it; a build without a stamp shows its version.
    const QString stamp = buildStamp();
    style->createTextLabel(this, &mVersionLabel,
                           stamp.isEmpty() ? QCoreApplication::applicationVersion() : stamp,
                           QStringLiteral("base"));
    mVersionLabel->initHeight(20, 8);
    // Wide enough for the whole stamp with its margins (the label's own width cut it short).
    mVersionLabel->initWidth(
        QFontMetrics(mVersionLabel->textFont()).horizontalAdvance(mVersionLabel->getText()) + 2 * 8 + 2);
    mVersionLabel->setVisible(AppCommandLine::current().diagnostic);

    mSplitLine = new CSplitLine(this, 0, true);
    mSplitLine->setSplitColor(QColor(21, 21, 21));

    connect(mMenuButton, &CBaseButton::clicked, this, &MainHeadWidget::onMenuBtnClick);
    // The button is enabled only while mEnabled and mNewerVersion both hold once setHeadEnabled or
    // onCheckVersionSlt has run, so this handler needs no check of its own.
    connect(mUpgradeButton, &CBaseButton::clicked, this, [this] { mServices.updates.checkUpdate(); });
    connect(mHomeButton, &CBaseButton::clicked, this, [this] {
        mServices.dialogs.openLink(QStringLiteral("mui"), homePageAddress(), QString(),
                                   QStringLiteral("licl"));
    });
    // Queued, so the slot runs from this widget's event loop and not inside the emit; the buttons
    // are then touched on the widget's own thread, whichever thread announces the version.
    connect(&mServices.events, &AppEvents::sendNewVersionNum, this, &MainHeadWidget::onCheckVersionSlt,
            Qt::QueuedConnection);
    // The list actions also answer their shortcuts while the menu is closed: they follow the
    // list as it fills and empties, not only when the menu opens.
    auto follow = [this] {
        // Both conditions are needed: a list that fills while the title bar is disabled must not
        // switch the actions back on.
        const bool hasImages = mServices.images.countImages() > 0;
        mSelectAllAction->setEnabled(hasImages && mActionsEnabled);
        mRemoveAction->setEnabled(hasImages && mActionsEnabled);
    };
    connect(&mServices.events, &AppEvents::loadResAddFinish, this, follow);
    connect(&mServices.events, &AppEvents::sendDelResEnabeld, this, follow);
    connect(mMainMenu, &QMenu::aboutToShow, this, &MainHeadWidget::onFileMenuShow);
    connect(mMainMenu, &QMenu::aboutToHide, this, &MainHeadWidget::onFileMenuHide);
    // QMenu::triggered fires for a click on the entry that is already checked as well;
    // onLanguageChanged filters that case out.
    connect(mLanguageMenu, &QMenu::triggered, this, &MainHeadWidget::onLanguageChanged);
}

// The address passes through tr, so a translation can supply a different page for its language.
QString MainHeadWidget::homePageAddress() const {
    return tr("https://www.nuvrel.com/pixelmend/");
}

// Creates the three menus and nests the file and language menus in the main one. When the menus
// are given their parent, their window flags are passed along, because setParent without flags
// would turn the popups into ordinary child widgets inside the title bar. The file actions must
// all exist before the loop that registers their shortcuts.
void MainHeadWidget::buildMenus() {
    UIStyle* style = UIStyle::getInstance();
    mMenuBar = new QMenuBar(this);
    mMenuBar->hide();
    style->createMenu(&mMainMenu, mScale, QStringLiteral("headMenu"));
    style->createMenu(&mFileMenu, mScale, QStringLiteral("headCheck"));
    style->createMenu(&mLanguageMenu, mScale, QStringLiteral("headCheck"));
    // The menus live with the bar (the style factory makes them without a parent).
    for (QMenu* menu : {mMainMenu, mFileMenu, mLanguageMenu}) menu->setParent(this, menu->windowFlags());

    mLanguageMenu->setTitle(tr("Language"));
    mLanguageGroup = new QActionGroup(this);
    // Exclusive, so checking one language clears the mark of the previous one without further
    // code.
    mLanguageGroup->setExclusive(true);
    CLanguage* language = CLanguage::getInstance();
    const QString saved = language->getLanguageName();
    for (const QString& name : language->getLanguageList()) {
        QAction* action = mLanguageMenu->addAction(name);
        action->setCheckable(true);
        action->setData(name);
        mLanguageGroup->addAction(action);
        // If the saved name matches no entry, nothing is checked here and mLanguage keeps its
        // initial value until prepareMainMenu reads the setting again.
        if (name == saved) {
            action->setChecked(true);
            mLanguage = name;
        }
    }
    // Comes after the loop because the icons are to reflect the check marks set in it.
    style->updateMenuCheckIcon(mLanguageMenu);

    mFileMenu->setTitle(tr("File"));
    QAction* add = mFileMenu->addAction(tr("Add Images"));
    add->setShortcut(QKeySequence::Open);
    connect(add, &QAction::triggered, this, [this] { mServices.images.addImages(); });
    mSelectAllAction = mFileMenu->addAction(tr("Select All"));
    mSelectAllAction->setShortcut(QKeySequence::SelectAll);
    connect(mSelectAllAction, &QAction::triggered, this, [this] {
        // Asked again at trigger time, so the action does nothing while the title bar is disabled,
        // even if something else has enabled the action.
        if (!mActionsEnabled) return;
        mServices.images.selectAllImages();
    });
    mRemoveAction = mFileMenu->addAction(tr("Remove Selected"));
    mRemoveAction->setShortcut(QKeySequence::Delete);
    connect(mRemoveAction, &QAction::triggered, this, [this] {
        if (!mActionsEnabled) return;
        mServices.images.removeSelectedImages();
    });
    // Shortcuts work while the menu is closed, so the actions also belong to the bar itself.
    for (QAction* action : mFileMenu->actions()) {
        // With the window context and the action added to this widget, the shortcut works whenever
        // the window holding the title bar is active, wherever the focus is inside it.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    mMainMenu->addMenu(mFileMenu);
    QAction* hardware = mMainMenu->addAction(tr("Hardware Check"));
    connect(hardware, &QAction::triggered, this, [this] { mServices.dialogs.runHardwareCheck(true); });
    QAction* settings = mMainMenu->addAction(tr("Settings"));
    settings->setShortcut(QKeySequence(Qt::Key_F2));
    settings->setShortcutContext(Qt::WindowShortcut);
    // As with the file actions, F2 works with the menu closed only because the action is also
    // added to this widget.
    addAction(settings);
    connect(settings, &QAction::triggered, this, [this] {
        // The shortcut can arrive while models load, so the flag is checked here and not only on
        // the menu button.
        if (mActionsEnabled) mServices.dialogs.showSettings();
    });
    mProxyAction = mMainMenu->addAction(tr("Proxy Settings"));
    connect(mProxyAction, &QAction::triggered, this, [this] { mServices.dialogs.showProxySettings(); });
    mMainMenu->addSeparator();
    QAction* updates = mMainMenu->addAction(tr("Check for Updates"));
    connect(updates, &QAction::triggered, this, [this] {
        if (!mActionsEnabled) return;
        mServices.updates.checkUpdate();
    });
    mDownloadAllAction = mMainMenu->addAction(tr("Download All Models"));
    connect(mDownloadAllAction, &QAction::triggered, this,
            [this] { mServices.dialogs.showModelDownloadAll(); });
    mMainMenu->addSeparator();
    mMainMenu->addMenu(mLanguageMenu);
    QAction* help = mMainMenu->addAction(tr("Help"));
    connect(help, &QAction::triggered, this, [this] { mServices.dialogs.openGuide(); });
    QAction* about = mMainMenu->addAction(tr("About"));
    connect(about, &QAction::triggered, this, [this] { mServices.dialogs.showAboutDialog(); });
    mMainMenu->addSeparator();
    mMenuBar->addMenu(mMainMenu);
}

// Both texts are parsed inside the same try, so a running version that cannot be parsed also gives
// false, and the upgrade button then stays hidden.
bool MainHeadWidget::isNewer(const QString& version) {
    try {
        const Version announced(version.toStdString());
        const Version running(QCoreApplication::applicationVersion().toStdString());
        return announced.IsNewerThan(running);
    } catch (const std::exception&) {
        // A text that is no version announces nothing newer.
        return false;
    }
}

// Brings the menu up to date just before it opens. The check marks are set from the language
// setting and not from the last click, so a choice that did not take effect loses its mark the
// next time the menu opens.
void MainHeadWidget::prepareMainMenu() {
    CLanguage* language = CLanguage::getInstance();
    mLanguage = language->getLanguageName();
    for (QAction* action : mLanguageGroup->actions())
        action->setChecked(action->data().toString() == mLanguage);
    const bool hasImages = mServices.images.countImages() > 0;
    mSelectAllAction->setEnabled(hasImages && mActionsEnabled);
    mRemoveAction->setEnabled(hasImages && mActionsEnabled);
    UIStyle::getInstance()->updateMenuCheckIcon(mLanguageMenu);
    static const QStringList kWideLanguages{"de", "ja", "fr", "it", "es", "pt"};
    // For languages outside the list the menu is exactly as wide as the menu button; the listed
    // ones may grow to fit their longer texts.
    if (!kWideLanguages.contains(language->getLang())) {
        mMainMenu->setFixedWidth(mMenuButton->width());
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be released, or a
        // width fixed for an earlier language would remain.
        mMainMenu->setMinimumWidth(0);
        mMainMenu->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// exec runs its own event loop and returns only when the menu has closed, so the menu must be
// prepared beforehand.
void MainHeadWidget::onMenuBtnClick() {
    prepareMainMenu();
    // The menu opens at the left edge of the button, one scaled pixel below it. The point is in
    // this widget's coordinates and is mapped to the screen for exec.
    const QPoint at(mMenuButton->x(), int(mMenuButton->y() + mMenuButton->height() + mScale));
    mMainMenu->exec(mapToGlobal(at));
}

// Relies on sender(), so it has an effect only when called through a signal of one of the three
// buttons; a direct call finds no sender and does nothing.
void MainHeadWidget::onHeadBtnClick() {
    QObject* from = sender();
    if (from == mCloseButton) {
        // The window is not closed here: MainWindow receives the signal and may first ask about
        // unexported images.
        emit sendCloseWindow();
    } else if (from == mMaxButton) {
        // The title bar has to be a direct child of the frameless window; with another parent the
        // cast gives null and the click is ignored.
        if (auto* window = qobject_cast<CFramelessWindow*>(parentWidget())) {
            if (window->widgetIsMax()) {
                window->showNormal();
            } else {
                window->showMaximized();
            }
        }
    } else if (from == mMinButton) {
        if (parentWidget()) parentWidget()->showMinimized();
    }
}

// Gives the menu button its pressed look for as long as the menu is open; onFileMenuHide takes it
// back. Both are tied to the main menu, not to the file submenu.
void MainHeadWidget::onFileMenuShow() {
    mMenuButton->upSvgPrefixName(QStringLiteral("logo_enter"));
    UIStyle::getInstance()->setButtonStyle(mMenuButton, QStringLiteral("menu_pop"));
}

void MainHeadWidget::onFileMenuHide() {
    mMenuButton->upSvgPrefixName(QStringLiteral("logo"));
    UIStyle::getInstance()->setButtonStyle(mMenuButton, QStringLiteral("menu"));
}

// Swaps the upgrade and home buttons. If the announcement comes while the title bar is disabled,
// the upgrade button appears but stays disabled, and setHeadEnabled(true) enables it later.
void MainHeadWidget::onCheckVersionSlt(QString version) {
    qDebug() << "onCheckVersionSlt" << version;
    mNewerVersion = isNewer(version);
    mUpgradeButton->setEnabled(mNewerVersion && mEnabled);
    mUpgradeButton->setVisible(mNewerVersion);
    mHomeButton->setVisible(!mNewerVersion);
    // A null event means "place everything again"; resizeEvent passes only real events to the base
    // class.
    resizeEvent(nullptr);
}

// The action group has already moved the check mark when this runs, so the icons are refreshed
// first, even if the language turns out to be the same. A null action gives an empty name.
void MainHeadWidget::onLanguageChanged(QAction* action) {
    UIStyle::getInstance()->updateMenuCheckIcon(mLanguageMenu);
    const QString chosen = action ? action->data().toString() : QString();
    if (chosen == mLanguage) return;
    // Recorded before the change is requested, so a second click on the same entry does not
    // request it again.
    mLanguage = chosen;
    mServices.dialogs.changeLanguage(chosen, nullptr);
}

// The flags are set along with the widgets because shortcuts and later version or list events
// bypass the widgets' own enabled state.
void MainHeadWidget::setHeadEnabled(bool enabled) {
    mEnabled = enabled;
    mActionsEnabled = enabled;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{mMenuButton, mMinButton, mMaxButton, mCloseButton, mHomeButton}) {
        widget->setEnabled(enabled);
    }
    mSelectAllAction->setEnabled(enabled);
    mRemoveAction->setEnabled(enabled);
    // Enabling the title bar must not enable the upgrade button when there is nothing newer.
    mUpgradeButton->setEnabled(enabled && mNewerVersion);
}

// A repeated state returns at once. mLastZoomState starts empty, so the first call is applied
// whatever its value, including 0. States 0 and 1 differ in the icon and leave the button usable;
// state 2 disables it; other values are remembered but change nothing.
void MainHeadWidget::setZoomState(int state) {
    if (mLastZoomState && *mLastZoomState == state) return;
    mLastZoomState = state;
    switch (state) {
        case 0:
            mMaxButton->setImagePrefixName(QStringLiteral("zoom"));
            mMaxButton->setEnabled(true);
            break;
        case 1:
            mMaxButton->setImagePrefixName(QStringLiteral("reZoom"));
            mMaxButton->setEnabled(true);
            break;
        case 2:
            mMaxButton->setImagePrefixName(QStringLiteral("zoom"));
            mMaxButton->setEnabled(false);
            break;
        default:
            break;
    }
}

// The children are scaled before resizeEvent runs, because the positions are calculated from their
// new widths and heights.
void MainHeadWidget::updateUI(const double& scale) {
    mScale = scale;
    for (UpdateInterface* child :
         std::initializer_list<UpdateInterface*>{mVersionLabel, mTestLabel, mMinButton, mMaxButton,
                                                 mCloseButton, mMenuButton, mUpgradeButton, mHomeButton}) {
        child->updateUI(scale);
    }
    UIStyle* style = UIStyle::getInstance();
    style->setMenuStyle(mLanguageMenu, scale, QStringLiteral("headCheck"));
    style->setMenuStyle(mFileMenu, scale, QStringLiteral("headCheck"));
    style->setMenuStyle(mMainMenu, scale, QStringLiteral("headMenu"));
    resizeEvent(nullptr);
}

// Places everything from the right edge inwards, each item relative to the one before, so the
// order of the moves matters. With a width of 1092, buttons 40 wide and a scale of 1, close is at
// 1052, maximise at 1011, minimise at 970, and x0 is 966.
void MainHeadWidget::resizeEvent(QResizeEvent* event) {
    if (event) UpdateInterfaceWidget::resizeEvent(event);
    const int W = width();
    const int H = height();
    mCloseButton->move(W - mCloseButton->width(), 0);
    mMaxButton->move(mCloseButton->x() - mMaxButton->width() - 1, 0);
    mMinButton->move(mMaxButton->x() - mMinButton->width() - 1, 0);
    const int x0 = int(mMinButton->x() - 4 * mScale);
    // The upgrade and home buttons both end at x0, since only one of them is shown at a time.
    mUpgradeButton->move(x0 - mUpgradeButton->width(), (H - mUpgradeButton->height()) / 2);
    mHomeButton->move(x0 - mHomeButton->width(), (H - mHomeButton->height()) / 2);
    // Measured from the upgrade button even when the home button is the visible one, so the label
    // does not follow the home button's width.
    mVersionLabel->move(int(mUpgradeButton->x() - 12 * mScale - mVersionLabel->width()),
                        (H - mVersionLabel->height()) / 2);
    mTestLabel->move(int(mVersionLabel->x() - 12 * mScale - mTestLabel->width()),
                     (H - mTestLabel->height()) / 2);
    mMenuButton->move(int(8 * mScale), (H - mMenuButton->height()) / 2 + 1);
    // The line takes the bottom pixel row of the title bar at any scale.
    mSplitLine->setGeometry(0, H - 1, W, 1);
}
