#pragma once
// The process-wide single instance of T, made on first use and kept until the process ends.
// Creation is thread-safe; a QObject instance is handed to the application's thread, so a first
// use on a worker thread still leaves the object living on the GUI thread.

#include <mutex>
#include <type_traits>

#include <QCoreApplication>
#include <QObject>
#include <QSharedPointer>
#include <QThread>

template <typename T>
class CSingleton {
public:
    virtual ~CSingleton() = default;

    static T* getInstance() {
        std::call_once(onceFlag(), [] {
            auto created = QSharedPointer<T>(new T());
            if constexpr (std::is_base_of_v<QObject, T>) {
                QCoreApplication* app = QCoreApplication::instance();
                if (app && created->thread() != app->thread()) created->moveToThread(app->thread());
            }
            holder() = created;
            rawPointer() = created.data();
        });
        return rawPointer();
    }

private:
    static std::once_flag& onceFlag() {
        static std::once_flag flag;
        return flag;
    }
    static QSharedPointer<T>& holder() {
        static QSharedPointer<T> instance;
        return instance;
    }
    static T*& rawPointer() {
        static T* raw = nullptr;
        return raw;
    }
};
