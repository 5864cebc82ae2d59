#pragma once
// One byte range ("perid") of a segmented download and its speed counters.

#include <cstdint>

#include <QByteArray>

class HttpBodyReader;

struct DownloadPerid {
    int id = 0;
    uint64_t start = 0;       // first byte
    uint64_t downloaded = 0;  // bytes of the range already written
    uint64_t end = 0;         // last byte, inclusive
    uint64_t secondBytes = 0;
    uint64_t realSpeed = 0;  // KiB in the last second
    uint64_t avgBytes = 0;   // bytes since the last restart for slowness
    uint64_t avgSpeed = 0;   // KiB per tick since the download started
    uint64_t windowBytes = 0;
    uint64_t windowSpeed = 0;  // KiB per second over the last check window
    bool restarting = false;
    HttpBodyReader* reply = nullptr;  // a child of the task
    uint64_t askedFrom = 0;          // first byte the running request asked for
    QByteArray askedIfRange;         // the "If-Range" the running request sent; empty when none
    uint64_t startTick = 0;          // the task's tick count when the running request was sent
    int stallRestarts = 0;           // restarts for a stall since the period last made progress

    // Complete once every byte of the range is written.
    bool Complete() const { return downloaded > end - start; }
    uint64_t Missing() const { return Complete() ? 0 : end - downloaded - start + 1; }
};
