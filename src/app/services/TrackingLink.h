#pragma once
// The product's web links: a target address wrapped in the redirect page of our site with the
// product, version, series, language, event and page tags and an MD5 check value, and the
// opening of such a link.

#include <functional>

#include <QString>

class TrackingLink {
public:
    struct Context {
        QString version;  // major.minor
        QString series;   // settings key "series"
        QString language;
        bool testTeam = false;  // BREVANTI_TEST_TEAM=1: the redirect page's test form
    };

    // The redirect site (ours; the address is not a real one).
    static constexpr const char* kRedirectHost = "https://links.pixelmend.invalid";

    // The whole link; an empty target gives an empty text.
    static QString build(const Context& context, const QString& tag, const QString& target,
                         const QString& extra, const QString& event);

    // What the application provides (version, series, language); until it installs its
    // provider, the build's version, no series and English.
    static Context currentContext();
    static void setContextProvider(std::function<Context()> provider);
};

QString buildTrackingLink(const QString& tag, const QString& target, const QString& extra,
                          const QString& event);
// Opens the tracking link through the desktop services; nothing for an empty target. Shows
// nothing: the answer (false also for an empty target) is the caller's to report; the
// application's windows open links through CNuvrelApp::openLink, which does.
bool openWebLink(const QString& tag, const QString& target, const QString& extra, const QString& event);
