#pragma once
// One news entry of the update service.

#include <QString>
#include <QStringList>

struct NewsItem {
    int id = 0;
    int ver = 0;
    QString headline;
    QString subheading;
    QStringList tag;
    QString url;
};
