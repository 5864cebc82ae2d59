#pragma once
// Stands for the application as the target of init(): counts the calls.

#include <QObject>

class InitCounter : public QObject {
    Q_OBJECT
public:
    int calls = 0;

public slots:
    void init() { ++calls; }
};
