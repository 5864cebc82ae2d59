/*
 * Builds the entry without a QObject parent that would delete it.
 */
#include "src/windows/mainwindow/EffectUi.h"

EffectUi::EffectUi(const QByteArray& id, const QString& name) : QObject(nullptr), id(id), name(name) {}
