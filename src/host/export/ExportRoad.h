#pragma once
// One road of the batch export, driven by ExportPictures::runRoad on the worker: the engine
// collects the pictures and ends an empty run; the road plans, makes and hands on the pictures
// its own way (picture by picture to the writer thread, or group by group written on the worker)
// and ends the run its way.

#include <memory>
#include <string>
#include <vector>

#include "src/host/export/ExportPictures.h"

class Resource;

class ExportRoad {
public:
    virtual ~ExportRoad() = default;

    // The road's name in the log.
    virtual const char* Name() const = 0;
    // Plans the run over the collected pictures (`pictures[i]` is `records[i]`'s, neither missing
    // nor too large); false when nothing is left to make.
    virtual bool Plan(std::vector<std::shared_ptr<Resource>> pictures,
                      std::vector<ExportPictures::PictureRecord> records) = 0;
    // Makes every picture and hands it on to be written; false when the run ended on the way (a
    // stop, or a failure that ends the run, already reported).
    virtual bool Make() = 0;
    // Ends a run that went through.
    virtual void Finish() = 0;
    // An error ended the run (the player's export is cancelled, no stop asked for): names the
    // picture being made and ends the run with RenderFailed.
    virtual void Abort(const std::string& why) = 0;
};
