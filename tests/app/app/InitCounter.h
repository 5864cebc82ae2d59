#pragma once
// Stands for the application as the target of prepareInit() and init(): counts the calls, records
// their order and runs what a test asks at the preparation.

#include <functional>

#include <QObject>
#include <QStringList>

class InitCounter : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    int prepares = 0;
    QStringList order;
    std::function<void()> onPrepare;

public slots:
    void prepareInit() {
        ++prepares;
        order << "prepare";
        if (onPrepare) onPrepare();
    }
    void init() {
        ++calls;
        order << "init";
    }
};
