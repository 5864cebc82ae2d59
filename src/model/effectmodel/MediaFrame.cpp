#include "src/model/effectmodel/MediaFrame.h"

MediaFrame::~MediaFrame() = default;

TimeKey MediaFrame::GetTime(bool fromPts) const {
    if (time && !fromPts) return *time;
    // Through the rational's value, so a time base without a fraction (only an exact value, or none
    // yet) gives a time instead of a division by zero.
    const double unit = static_cast<double>(RationalToValueKey(timebase));
    return TimeKey(unit * static_cast<double>(pts) * 1000.0);
}

std::shared_ptr<MediaFrame> MediaFrame::Create() {
    auto frame = std::make_shared<MediaFrame>();
    frame->endMarker = true;
    return frame;
}
