/*
 * Builds redirect links and opens them through DesktopServices. openWebLink goes through
 * buildTrackingLink, which takes the current context and passes it to build. The context comes
 * from an installed provider, or from the build's version until there is one; the provider is
 * shared state guarded by a mutex.
 */
#include "src/app/services/TrackingLink.h"

#include <cstdlib>
#include <mutex>

#include <QByteArray>
#include <QUrl>

#include "src/platform/desktop/DesktopServices.h"
#include "src/foundation/utils/Md5.h"

namespace {

std::mutex& ProviderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hold ProviderMutex while using the returned reference, since another thread may be replacing the
// function.
std::function<TrackingLink::Context()>& Provider() {
    static std::function<TrackingLink::Context()> provider;
    return provider;
}

bool TestTeam() {
    const char* value = std::getenv("BREVANTI_TEST_TEAM");
    return value && QByteArray(value) == "1";
}

}  // namespace

QString TrackingLink::build(const Context& context, const QString& tag, const QString& target,
                            const QString& extra, const QString& event) {
    if (target.isEmpty()) return target;
    const QString base = QString(kRedirectHost) + (context.testTeam ? "/r/go_preview.php?" : "/r/go.php?");
    const QString product = "nvp";
    QString marker = "vivovu=" + product + "-" + context.version + "-" + tag;
    if (!context.series.isEmpty()) marker += "-" + context.series;
    if (!extra.isEmpty()) marker += "&" + extra;

    QString address = target;
    QString fragment;
    const int hash = address.indexOf('#');
    // The marker has to stand before the fragment to count as part of the query. With version 2.5,
    // tag "t" and no series or extra, "page?x=1#top" becomes "page?x=1&vivovu=nvp-2.5-t#top".
    if (hash > 0) {
        fragment = address.mid(hash);
        address = address.left(hash);
    }
    address += (address.contains('?') ? "&" : "?") + marker + fragment;
    // Encoding keeps the target's own "&", "?" and "#" inside the `jump` value instead of
    // splitting the outer link.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(address));

    const QString query = "an=" + product + "&cvs=" + context.version + "&cb=" + context.series +
                          "&lang=" + context.language + "&ev=" + event + "&fui=" + tag +
                          "&eid=" + "&jump=" + encoded;
    const QByteArray utf8 = query.toUtf8();
    // The check value covers the UTF-8 query exactly as sent, without the host part and "&h=", so
    // changing the order or spelling of a field changes it.
    const QString check =
        QString::fromStdString(Md5HexUpper(utf8.constData(), static_cast<size_t>(utf8.size()))).toLower();
    return base + query + "&h=" + check;
}

TrackingLink::Context TrackingLink::currentContext() {
    std::function<Context()> provider;
    {
        std::lock_guard<std::mutex> lock(ProviderMutex());
        // The provider is copied under the lock and called after its release, so one that calls
        // setContextProvider itself does not deadlock.
        provider = Provider();
    }
    Context context;
    if (provider) {
        context = provider();
    } else {
        const QStringList parts = QString(PM_APP_VERSION).split('.');
        context.version = parts.size() >= 2 ? parts[0] + "." + parts[1] : QString(PM_APP_VERSION);
        context.language = "en";
    }
    // Set last, so the environment decides even when the provider filled this field.
    context.testTeam = TestTeam();
    return context;
}

void TrackingLink::setContextProvider(std::function<Context()> provider) {
    std::lock_guard<std::mutex> lock(ProviderMutex());
    Provider() = std::move(provider);
}

QString buildTrackingLink(const QString& tag, const QString& target, const QString& extra,
                          const QString& event) {
    return TrackingLink::build(TrackingLink::currentContext(), tag, target, extra, event);
}

bool openWebLink(const QString& tag, const QString& target, const QString& extra, const QString& event) {
    const QString link = buildTrackingLink(tag, target, extra, event);
    if (link.isEmpty()) return false;
    return DesktopServices::Current()->openUrl(QUrl(link, QUrl::StrictMode));
}
