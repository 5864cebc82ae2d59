#pragma once
// The keyframe store of every keyed value: records ordered by time, each filed under the whole
// number of microseconds of its time (TimeKey::ToMicroseconds) with the exact time kept beside it.
// Two times that round to one key are one keyframe, and the first one stored stays. Both maps
// always hold the same keys; the store has no lock of its own (its owner guards it).

#include <cstdint>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

#include "src/foundation/utils/TimeKey.h"

template <typename V>
class KeyframeMap {
public:
    using Records = std::map<int64_t, V>;
    using iterator = typename Records::iterator;
    using const_iterator = typename Records::const_iterator;

    static int64_t KeyOf(const TimeKey& time) { return time.ToMicroseconds(); }

    bool empty() const { return keyframes.empty(); }
    std::size_t size() const { return keyframes.size(); }
    void clear() {
        keyframes.clear();
        keyTimes.clear();
    }
    iterator begin() { return keyframes.begin(); }
    iterator end() { return keyframes.end(); }
    const_iterator begin() const { return keyframes.begin(); }
    const_iterator end() const { return keyframes.end(); }

    // The keyframe filed under the time's key, or end().
    iterator find(const TimeKey& time) { return keyframes.find(KeyOf(time)); }
    const_iterator find(const TimeKey& time) const { return keyframes.find(KeyOf(time)); }
    bool contains(const TimeKey& time) const { return keyframes.count(KeyOf(time)) != 0; }
    // The first keyframe filed strictly after the time's key; the one before it is the keyframe
    // in effect at the time.
    iterator upper_bound(const TimeKey& time) { return keyframes.upper_bound(KeyOf(time)); }
    const_iterator upper_bound(const TimeKey& time) const { return keyframes.upper_bound(KeyOf(time)); }

    // Files a copy of `record` at `time` unless a keyframe is already filed under that key, which
    // then keeps its record and exact time. Returns the keyframe filed there.
    iterator TryEmplace(const TimeKey& time, const V& record) {
        const int64_t key = KeyOf(time);
        auto [position, inserted] = keyframes.try_emplace(key, record);
        if (inserted) keyTimes.try_emplace(key, TimeKey(time.value));
        return position;
    }

    // Removes the keyframe at `position` (not end()) from both maps.
    void Erase(const_iterator position) {
        if (position == keyframes.end()) MissingKey();
        auto time = keyTimes.find(position->first);
        if (time == keyTimes.end()) MissingKey();
        keyTimes.erase(time);
        keyframes.erase(position);
    }

    // The exact time of the keyframe at `position`.
    TimeKey ExactTime(const_iterator position) const {
        if (position == keyframes.end()) MissingKey();
        return TimeOf(position->first);
    }

    // The exact time of the keyframe just before `position`; for end() that of the last keyframe.
    TimeKey ExactTimeBefore(const_iterator position) const {
        if (position == keyframes.begin()) MissingKey();
        return TimeOf(std::prev(position)->first);
    }

    Records keyframes;
    std::map<int64_t, TimeKey> keyTimes;

private:
    TimeKey TimeOf(int64_t key) const {
        auto time = keyTimes.find(key);
        if (time == keyTimes.end()) MissingKey();
        return time->second;
    }

    // The store's one failure: asked for a keyframe it does not hold (an empty store's first or
    // last keyframe, or a broken store).
    [[noreturn]] static void MissingKey() { throw std::out_of_range("invalid map<K, T> key"); }
};
