/*
 * Holds the installed context in an atomic pointer that does not own it, and works out the default
 * data folder from the environment or the user's data location.
 */
#include "src/app/context/IAppContext.h"

#include <atomic>

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>

namespace {
std::atomic<IAppContext*> gContext{nullptr};
}  // namespace

IAppContext::~IAppContext() = default;

IAppContext* IAppContext::current() {
    return gContext.load();
}

void IAppContext::install(IAppContext* context) {
    gContext.store(context);
}

QString IAppContext::defaultDataFolder() {
    const QByteArray fromEnv = qgetenv("PIXELMEND_DATA_DIR");
    // A variable set to an empty text counts as unset.
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromLocal8Bit(fromEnv)));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(QDir::fromNativeSeparators(base)) + "/Nuvrel/Pixelmend";
}
