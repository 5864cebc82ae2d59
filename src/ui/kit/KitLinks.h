#pragma once
// The product's own addresses, all under the reserved example domain (no real site or mailbox).

#include <QString>

class KitLinks {
public:
    static QString webSite() { return QStringLiteral("https://www.pixelmend.example"); }
    static QString productPage() { return QStringLiteral("https://www.pixelmend.example/product/pixelmend"); }
    // Japanese-language support has its own mailbox.
    static QString supportAddress(const QString& language) {
        return language == QLatin1String("ja") ? QStringLiteral("support-ja@pixelmend.example")
                                               : QStringLiteral("support@pixelmend.example");
    }
    static QString aboutPageTag() { return QStringLiteral("about"); }
    static QString linkClickEventTag() { return QStringLiteral("link_click"); }
};
