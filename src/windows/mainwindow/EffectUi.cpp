#include "ui/MainWindow/EffectUi.h"

EffectUi::EffectUi(const QByteArray& id, const QString& name) : QObject(nullptr), id(id), name(name) {}
