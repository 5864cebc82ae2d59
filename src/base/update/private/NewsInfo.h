#pragma once
// The news of the update service and their language. Assignment copies `valid`, `rate` and the
// items only: the target keeps its language and whether it was announced.

#include <QList>
#include <QString>

#include "src/base/update/UpdateInfo.h"
#include "src/base/update/private/NewsItem.h"

class NewsInfo : public UpdateInfo {
public:
    NewsInfo() = default;
    NewsInfo(const NewsInfo& other) = default;
    NewsInfo& operator=(const NewsInfo& other);

    int rate = 30;
    QList<NewsItem> items;
    QString lang;
};
