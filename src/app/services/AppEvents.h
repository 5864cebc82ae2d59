#pragma once
// The signals through which the windows and panels talk to each other and hear the application:
// the application object's panel signals, repeated here so that a window connects to this object
// instead of naming the application. The application's relay re-emits each of its signals here in
// the emitting thread; a window announces one through the announce functions, which emit it on
// the application (so its other listeners hear it too) and thereby here.
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QSize>
#include <QString>

#include "src/ai/effects/VideoAIEffect.h"

class BlockAttribute;
class Cell;
class Resource;

class AppEvents : public QObject {
    Q_OBJECT
public:
    using ResourcePtr = std::shared_ptr<Resource>;
    using CellPtr = std::shared_ptr<Cell>;
    using BlockPtr = std::shared_ptr<BlockAttribute>;

    explicit AppEvents(QObject* parent = nullptr) : QObject(parent) {}
    ~AppEvents() override;

    // What the windows announce (the signal of the same name).
    virtual void announcePlayerRefrushFinish(ResourcePtr res) = 0;
    virtual void announcePlayerViewRefrush() = 0;
    virtual void announcePlayerSelectResChanged(CellPtr cell) = 0;
    virtual void announcePlayerResolutionChanged(QSize size) = 0;
    virtual void announceProCreateRefrush(BlockPtr textBlock) = 0;
    virtual void announceProNeedRefrush() = 0;
    virtual void announceResViewSelect(CellPtr cell) = 0;
    virtual void announcePlayerResSelect(CellPtr cell) = 0;
    virtual void announceResPopMenuSelect(CellPtr cell) = 0;
    virtual void announceResPopMenuUnExpand() = 0;
    virtual void announceProSuperLoad(std::vector<VideoAIEffect::Operation> models) = 0;
    virtual void announceDelResEnabeld(bool enabled) = 0;
    virtual void announcePlayerTipShow(bool show) = 0;
    virtual void announceUpScalingPipeline() = 0;

signals:
    void loadResAddFinish(bool initPlayer);
    void sendPlayerRefrushFinish(ResourcePtr res);
    void sendplayerViewRefrush();
    void sendPlayerSelectResChanged(CellPtr cell);
    void sendPlayerResolutionChanged(QSize size);
    void sendproCreateRefrush(BlockPtr textBlock);
    void sendProNeedRefrush();
    void sendResViewSelect(CellPtr cell);
    void sendPlayerResSelect(CellPtr cell);
    void sendResPopMenuSelect(CellPtr cell);
    void sendResPopMenuUnExpand();
    void sendPlayerUpScale();
    void sendExpOutPathChanged();
    void sendProSuperLoad(std::vector<VideoAIEffect::Operation> models);
    void sendDelResEnabeld(bool enabled);
    void sendRunEnabled(bool enabled);
    void sendPlayerTipShow(bool show);
    void sendAiModelChanged(bool useLocal);
    void sendAiModelProChagned();
    void sendUpScalingPipeline();
    void sendUpRandFlag();
    void sendNewVersionNum(QString versionNum);
    void sendPopWebUrls(std::vector<std::string> urls);
    void sendSetOutDpiChanged();
    // The updater's download and the update servers' list, for the update dialog.
    void upgradeDownloadProcess(qlonglong cur, qlonglong total);
    void upgradeDownloadResult(bool success);
    void updateLogUrlsFetched(bool rst);
};
