/*
 * Builds the proxy form, writes each edit straight into the network settings and tests the stored
 * choice on a worker thread. The constructor fills the controls first and connects them
 * afterwards, so loading writes nothing back. A test copies the settings by value, runs an
 * UpdateProcess with its own event loop on the worker and posts the result to proxyTestDone on the
 * page's thread. At most one worker exists: joinTest runs before a new start and in the
 * destructor.
 */
#include "src/app/settingwindow/SetProxyWidget.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIntValidator>
#include <QPointer>
#include <QRegularExpressionValidator>

#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"
#include "src/base/update/UpdateProcess.h"

namespace {

// A dotted IPv4 address, or a host name of letters, digits and hyphens between dots.
const char* const kServerPattern =
    "((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)"
    "|[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*";

// Index 1 (Socks5) stays 1, index 2 (HTTP) becomes 3 and index 4 (FTP caching) becomes 5. This
// holds only while the combo box lists its types in the order of Qt's enum. Index 0, the system
// proxy, is handled before this function is reached.
QNetworkProxy::ProxyType networkProxyType(int index) {
    // The combo box skips Qt's no-proxy type (2).
    return static_cast<QNetworkProxy::ProxyType>(index > 1 ? index + 1 : index);
}

}  // namespace

SetProxyWidget::SetProxyWidget(const AppSettings& settings, QWidget* parent, const QString& title)
    : SetBaseControl(settings, parent, title) {
    hideTitle();
    // The lambdas below capture this reference by reference, which binds them to the settings
    // object itself and not to the local name, so they stay valid after the constructor returns.
    INetworkSettings& network = mSettings.network;
    UIStyle::getInstance()->createCheckBox(this, &mEnable, QString(), tr("Enable Proxy"), 1);
    mEnable->setFontSize(13);
    fitCheckBox(mEnable, 36);
    mEnable->setTextColor(QColor(128, 128, 128), QColor(204, 204, 204));

    mTest = new CTextButton(this, tr("Test Proxy"));
    mTest->setBtnBgColor(QColor(109, 129, 167), QColor(168, 184, 206), QColor(80, 96, 128),
                         QColor(64, 64, 64), true);
    mTest->setBtnTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255),
                           QColor(128, 128, 128), true);
    mTest->setMinimumWidth(120);
    // A translated caption can be wider than the English one: a text of 130 gives 146, a text of
    // 80 keeps the minimum of 120.
    mTest->initSize(std::max(120, getTextWidth(QFont(), tr("Test Proxy")) + 16), 22);
    mTest->setBtnBorder(3);
    connect(mTest, &CTextButton::clicked, this, &SetProxyWidget::startProxtTest);

    mResult = new CTextLabel(this, QString());
    mResult->setTextPixSize(13, false);
    mResult->initSize(200, 24);
    mResult->initHeight(24, 8);
    mResult->hide();

    const QString tType = tr("Proxy Type:");
    const QString tServer = tr("Server:");
    const QString tUser = tr("Username:");
    const QString tPort = tr("Port:");
    const QString tPassword = tr("Password:");
    // Labels of one column share the width of the widest text, so the fields to their right line
    // up in any language.
    const int leftWidth = labelColumnWidth({tType, tServer, tUser});
    const int rightWidth = labelColumnWidth({tPort, tPassword});
    createRowLabel(this, &mTypeLabel, tType, leftWidth);
    createRowLabel(this, &mServerLabel, tServer, leftWidth);
    createRowLabel(this, &mPortLabel, tPort, rightWidth);
    createRowLabel(this, &mUserLabel, tUser, leftWidth);
    createRowLabel(this, &mPasswordLabel, tPassword, rightWidth);

    createComboBox(this, &mType, 360, {});
    mType->initSize(360, 26);
    // The position in this list is what gets stored as the proxy type and what networkProxyType
    // translates. Inserting or reordering entries changes the meaning of settings already saved.
    mType->addItems({tr("System Proxy"), tr("Socks5"), tr("HTTP"), tr("HTTP Caching"), tr("FTP Caching")});

    for (CLineEdit** edit : {&mServer, &mPort, &mUser, &mPassword}) {
        *edit = new CLineEdit(this, 0);
        (*edit)->initSize(150, 26);
        (*edit)->setBgColor(QColor(38, 38, 38));
    }
    mServer->setPlaceholderText(QStringLiteral("127.0.0.1"));
    mServer->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kServerPattern)), mServer));
    mPort->setPlaceholderText(QStringLiteral("1080"));
    mPort->setValidator(new QIntValidator(1, 65535, mPort));
    // The password is never shown in clear.
    mPassword->setEchoMode(QLineEdit::Password);

    const bool use = network.getUserProxy();
    mEnable->setChecked(use);
    mType->setCurrentIndex(network.getProxyType());
    // A negative port means "not set" and shows as an empty field; the port handler below stores
    // -1 for an empty field in turn.
    const int port = network.getProxyPort();
    const std::pair<CLineEdit*, QString> values[] = {{mServer, network.getProxyAddress()},
                                                     {mPort, port < 0 ? QString() : QString::number(port)},
                                                     {mUser, network.getProxyUsername()},
                                                     {mPassword, network.getProxyPassword()}};
    for (const auto& [edit, value] : values) {
        edit->setText(value);
        edit->setTextColor(value.isEmpty() ? QColor("#606060") : QColor("#f2f2f2"));
    }

    // Connected only after the values are in place, so that filling the form does not run the
    // handlers and store what was just read.
    connect(mEnable, &CCheckBox::checkChange, this, &SetProxyWidget::onEnableChanged);
    connect(mType, qOverload<int>(&CComBox::currentIndexChanged), this, &SetProxyWidget::onTypeChanged);
    connect(mServer, &CLineEdit::sigEditTextChange, this, [this, &network](const QString& text) {
        styleEdit(mServer, text, QColor("#f2f2f2"));
        network.setProxyAddress(text);
    });
    connect(mPort, &CLineEdit::sigEditTextChange, this, [this, &network](const QString& text) {
        styleEdit(mPort, text, QColor("#f2f2f2"));
        if (text.isEmpty()) {
            network.setProxyPort(-1);
            return;
        }
        // Text on its way to a port ("0", a number past the range) is not stored.
        bool ok = false;
        // For "0" the last valid port stays stored, so field and settings may differ until the
        // text is a port again.
        const int value = text.toInt(&ok);
        if (ok && value >= 1 && value <= 65535) network.setProxyPort(value);
    });
    connect(mUser, &CLineEdit::sigEditTextChange, this, [this, &network](const QString& text) {
        styleEdit(mUser, text, QColor("#f2f2f2"));
        network.setProxyUsername(text);
    });
    connect(mPassword, &CLineEdit::sigEditTextChange, this, [this, &network](const QString& text) {
        styleEdit(mPassword, text, QColor("#f2f2f2"));
        network.setProxyPassword(text);
    });

    mType->setEnabled(use);
    // Server, port and login matter only for a proxy chosen by hand, so type 0 (system proxy)
    // leaves them disabled even when the proxy is on.
    setFieldsEnabled(use && mType->currentIndex() != 0);
    mTest->setEnabled(use);
}

SetProxyWidget::~SetProxyWidget() {
    // Joining here, before the base destructors run, keeps the page a live object for as long as
    // the worker may post to it; destroying a joinable std::thread would also end the program.
    joinTest();
}

void SetProxyWidget::joinTest() {
    // A thread that has finished is still joinable until joined, while one never started or
    // already joined is not, so repeated calls do nothing. The call blocks until the worker has
    // ended.
    if (mTestThread.joinable()) mTestThread.join();
}

void SetProxyWidget::styleEdit(CLineEdit* edit, const QString& text, const QColor& filled) {
    edit->setTextColor(text.isEmpty() ? QColor("#505050") : filled);
}

// The type box is deliberately not in the list: it must stay usable while the system proxy is
// chosen, or the user could not switch to another type. Its callers enable it separately.
void SetProxyWidget::setFieldsEnabled(bool on) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{mServer, mPort, mUser, mPassword, mTypeLabel, mServerLabel,
                                         mPortLabel, mUserLabel, mPasswordLabel})
        widget->setEnabled(on);
}

void SetProxyWidget::onEnableChanged(bool on) {
    mSettings.network.setUserProxy(on);
    mTest->setEnabled(on);
    // The result shown belongs to the previous settings, so any change of switch or type hides it.
    mResult->hide();
    mType->setEnabled(on);
    setFieldsEnabled(on && mType->currentIndex() != 0);
}

void SetProxyWidget::onTypeChanged(int index) {
    mResult->hide();
    setFieldsEnabled(index != 0);
    mSettings.network.setProxyType(index);
}

void SetProxyWidget::startProxtTest() {
    // Disabled until proxyTestDone enables it again, so a second click cannot start a test while
    // one is running.
    mTest->setEnabled(false);
    mResult->setText(tr("Testing..."));
    mResult->setTextColor(QColor("#b2b2b2"), QColor(77, 77, 77));
    mResult->show();
    // The worker of the previous test has to be joined even when it is done, because assigning to
    // a joinable std::thread ends the program.
    joinTest();
    INetworkSettings& network = mSettings.network;
    // Read here on the page's own thread and captured by value, so the worker never touches the
    // settings while the user goes on editing them.
    const bool use = network.getUserProxy();
    const int index = network.getProxyType();
    const QString address = network.getProxyAddress();
    const int port = network.getProxyPort();
    const QString user = network.getProxyUsername();
    const QString password = network.getProxyPassword();
    QPointer<SetProxyWidget> page(this);
    mTestThread = std::thread([page, use, index, address, port, user, password] {
        // Created inside the worker so that the object belongs to this thread; the local event
        // loop delivers its events here, as a plain std::thread runs none.
        UpdateProcess process;
        QEventLoop loop;
        QElapsedTimer timer;
        QObject::connect(
            &process, &UpdateProcess::sig_networktest_done, &process,
            [&](bool ok) {
                // The timer is started just before the request, so the time covers the request and
                // not the set-up; a signal without a started timer counts as 0.
                const qint64 elapsed = timer.isValid() ? timer.elapsed() : 0;
                // Queued, so the slot runs on the page's thread, where widgets may be touched. The
                // slot is found by name and argument types at run time: renaming proxyTestDone or
                // changing its parameters would still compile but deliver nothing.
                if (page)
                    QMetaObject::invokeMethod(page.data(), "proxyTestDone", Qt::QueuedConnection,
                                              Q_ARG(bool, ok), Q_ARG(qint64, elapsed));
                loop.quit();
            },
            Qt::DirectConnection);
        if (!use) return;
        if (index == 0) {
            timer.start();
            process.UseSystemProxy();
            loop.exec();
            return;
        }
        // Without a server there is nothing to try: the test fails at once with time 0, which the
        // page shows as "Timeout".
        if (address.isEmpty()) {
            if (page)
                QMetaObject::invokeMethod(page.data(), "proxyTestDone", Qt::QueuedConnection,
                                          Q_ARG(bool, false), Q_ARG(qint64, 0));
            return;
        }
        timer.start();
        // An unset port is -1 and would turn into 65535 in the cast to quint16; the maximum makes
        // it 0 instead.
        process.SetNetworkProxy(networkProxyType(index), address, quint16(std::max(0, port)), user, password);
        loop.exec();
    });
}

void SetProxyWidget::proxyTestDone(bool rst, qint64 timeCoast) {
    mTest->setEnabled(true);
    if (rst) {
        mResult->setText(tr("Response time: %1ms").arg(timeCoast));
        mResult->setTextColor(QColor("#19bd19"), QColor(77, 77, 77));
    } else {
        mResult->setText(tr("Timeout"));
        mResult->setTextColor(QColor("#ff4747"), QColor(77, 77, 77));
    }
    // The new text has another width than "Testing...", so the label is fitted again and then
    // brought to the current scale.
    fitTextLabel(mResult, 24, 8);
    mResult->updateUI(getScale());
    qDebug() << "network proxy test:" << rst << timeCoast;
}

void SetProxyWidget::upControlDpi() {
    const double s = getScale();
    mEnable->updateUI(s);
    mTest->updateUI(s);
    mResult->updateUI(s);
    for (CTextLabel* label : rowLabels()) label->updateUI(s);
    mType->updateUI(s);
    for (CLineEdit* edit : {mServer, mPort, mUser, mPassword}) edit->updateUI(s);
}

void SetProxyWidget::upControlSize() {
    const double s = getScale();
    const int left = leftMargin();
    const int d = scaledLength(4, s);
    setStartY(scaledLength(20, s));
    mEnable->move(left, startY());
    const int middle = mEnable->y() + mEnable->height() / 2;
    mTest->move(mEnable->x() + mEnable->width() + scaledLength(20, s), middle - mTest->height() / 2);
    mResult->move(mTest->x() + mTest->width() + scaledLength(4, s), middle - mResult->height() / 2);
    // Centres a widget on its anchor: with an anchor at y 100 and height 24, a widget of height 26
    // lands at 99.
    auto rightOf = [d](QWidget* widget, QWidget* anchor) {
        widget->move(anchor->x() + anchor->width() + d,
                     anchor->y() + (anchor->height() - widget->height()) / 2);
    };
    // The order matters from here on, since each position is computed from widgets placed before
    // it: label, its field, then the next row.
    placeBelow(mTypeLabel, mEnable);
    rightOf(mType, mTypeLabel);
    placeBelow(mServerLabel, mTypeLabel);
    rightOf(mServer, mServerLabel);
    // The second column starts at half the page, or further right when the first one reaches past
    // it: with width 800, a server field ending at 420 and d = 4, it starts at 428 and not at 400.
    mPortLabel->move(std::max(width() / 2, mServer->x() + mServer->width() + 2 * d), mServerLabel->y());
    rightOf(mPort, mPortLabel);
    placeBelow(mUserLabel, mServerLabel);
    rightOf(mUser, mUserLabel);
    mPasswordLabel->move(std::max(width() / 2, mUser->x() + mUser->width() + 2 * d), mUserLabel->y());
    rightOf(mPassword, mPasswordLabel);
}
