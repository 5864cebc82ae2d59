#pragma once
// One entry of the panel register: an effect id and the translated title its panel shows.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class EffectUi : public QObject {
    Q_OBJECT
public:
    EffectUi(const QByteArray& id, const QString& name);

    QByteArray id;
    QString name;
    int reserved = 0;
    QList<QPair<QByteArray, QString>> settingNames;
};
