#pragma once
// One promotion as the news popup shows it: picture, texts, link and the schedule values that
// decide how often it appears.

#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct ProDateStu {
    // Decoded on the fetch thread, so an image; the popup makes its pixmap on the GUI thread.
    QImage picture;
    QString title;
    QStringList details;
    QString url;
    QString button;
    QString label;
    int rate = 0;      // percent
    int nextRate = 0;  // percent, after the user followed a popup's button
    int maxCount = 0;  // popups per zero date; 0: no limit
    QString zeroTime;  // "yyyy-MM-dd"
};

Q_DECLARE_METATYPE(ProDateStu)
