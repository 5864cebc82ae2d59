#pragma once
// A decoded unit of media on its way between decoders, processing and export: a presentation time
// stamp with its time base, or an end marker without content. Frames take no lock; the thread that
// holds one changes it and hands it on through a queue.

#include <cstdint>
#include <memory>
#include <mutex>

#include "src/foundation/utils/Rational.h"
#include "src/foundation/utils/TimeKey.h"

class MediaFrame {
public:
    MediaFrame() = default;
    virtual ~MediaFrame();
    MediaFrame(const MediaFrame&) = delete;
    MediaFrame& operator=(const MediaFrame&) = delete;

    // The frame's time in milliseconds: its explicit time when one was set and `fromPts` is false,
    // else pts in units of the time base (0 while the time base has no value).
    virtual TimeKey GetTime(bool fromPts) const;

    // A frame without content marking the end of a decode run.
    static std::shared_ptr<MediaFrame> Create();

    bool IsEndMarker() const { return endMarker; }
    // Names the texture holding the picture, where there is one (a debugging aid: the name tells
    // which pipeline step handed the frame on last). The text must outlive the texture's use.
    virtual void NameTexture(const char* /*name*/) {}
    void SetPts(int64_t value) { pts = value; }
    int64_t GetPts() const { return pts; }
    void SetTimebase(const Rational& value) { timebase = value; }
    const Rational& GetTimebase() const { return timebase; }
    void SetDirectionFlag(bool value) { direction = value; }
    bool GetDirectionFlag() const { return direction; }
    // An explicit time that replaces the pts-derived one.
    void SetTime(const TimeKey& value) { time = std::make_shared<TimeKey>(value); }
    void ClearTime() { time.reset(); }
    // Set by the media decoder: the frame must not start a seek of its own, and the frame is the
    // first of a run after a seek (decoders mark key pictures so).
    void SetNoSeek(bool value) { noSeek = value; }
    bool GetNoSeek() const { return noSeek; }
    void SetAfterSeek(bool value) { afterSeek = value; }
    bool GetAfterSeek() const { return afterSeek; }

protected:
    bool endMarker = false;
    Rational timebase{0, 0, ValueKey(-1.0)};
    int64_t pts = 0;
    bool flag = false;
    bool direction = false;
    bool noSeek = false;
    bool afterSeek = false;
    std::shared_ptr<TimeKey> time;
    // For the media decoders' frames, which fill themselves from more than one thread.
    std::mutex mutex;
};
