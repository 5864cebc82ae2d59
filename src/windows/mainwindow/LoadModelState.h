#pragma once
// Why a model preparation ended without a result; the model information thread reports it with
// its cancel signal. 0: the user stopped it.

#include <QMetaType>

enum LoadModelState : int {
    LoadModelStopped = 0,
};

Q_DECLARE_METATYPE(LoadModelState)
