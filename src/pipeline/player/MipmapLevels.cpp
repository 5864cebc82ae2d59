/*
 * Holds a map from ratio to frame in which a null frame marks a level that can be made but has not
 * been yet. The constructor enters the ratios, Get makes the one level a scale needs, and Make
 * works through a list of them with progress. The private helpers and MakeLevel take no lock
 * themselves, so the public methods lock the mutex first; since it is not recursive, a method
 * holding it must not call another one that locks.
 */
#include "src/pipeline/player/MipmapLevels.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::shared_ptr<cv::Mat> MatOf(const std::shared_ptr<VideoFrame>& frame) {
    auto host = std::dynamic_pointer_cast<CVFrame>(frame);
    return host && host->HasMat() ? host->GetMat() : nullptr;
}

}  // namespace

MipmapLevels::MipmapLevels(const std::shared_ptr<VideoFrame>& picture) {
    auto mat = MatOf(picture);
    if (!mat) return;
    size = PairF(mat->cols, mat->rows);
    levels[ValueKey(1.0)] = picture;
    for (const ValueKey& ratio : Ratios(size)) levels[ratio] = nullptr;
}

MipmapLevels::MipmapLevels(MipmapSet given) {
    // Null entries are dropped because a null would mean a level still to be made, and a given set
    // must stay as it is.
    for (auto it = given.begin(); it != given.end();) it = it->second ? std::next(it) : given.erase(it);
    levels = std::move(given);
    if (!levels.empty()) size = levels.rbegin()->second->GetSize();
}

std::vector<ValueKey> MipmapLevels::Ratios(const PairF& size) {
    ValueKey m = size.x > size.y ? size.x : size.y;
    ValueKey ratio(1.0);
    std::vector<ValueKey> ratios;
    // For a longer side of 1920 the halves 960, 480 and 240 pass and 120 does not, which gives the
    // ratios 0.5, 0.25 and 0.125.
    while (m * ValueKey(0.5) > ValueKey(180.0)) {
        ratio = ratio * ValueKey(0.5);
        ratios.push_back(ratio);
        m = m * ValueKey(0.5);
    }
    std::ostringstream text;
    for (const ValueKey& r : ratios) text << r.value << "   ";
    LOG_INFO("Mipmap Ratios: %s", text.str().c_str());
    return ratios;
}

bool MipmapLevels::Pick(const MipmapSet& set, const ValueKey& s, ValueKey& key,
                        std::shared_ptr<VideoFrame>& frame) {
    if (set.empty()) return false;
    auto chosen = std::prev(set.end());
    if (s < ValueKey(1.0)) {
        for (auto it = set.begin(); it != set.end(); ++it) {
            // The map runs from small to large, so the first larger key is the closest one. With
            // 0.25, 0.5 and 1, a scale of 0.3 takes 0.5, and a scale of exactly 0.5 takes 1.
            if (it->first > s) {
                chosen = it;
                break;
            }
        }
    }
    key = chosen->first;
    frame = chosen->second;
    return true;
}

bool MipmapLevels::Empty() const {
    std::lock_guard<std::mutex> lock(mutex);
    return levels.empty();
}

std::shared_ptr<VideoFrame> MipmapLevels::Picture() const {
    std::lock_guard<std::mutex> lock(mutex);
    return levels.empty() ? nullptr : levels.rbegin()->second;
}

bool MipmapLevels::LevelFor(const ValueKey& s, ValueKey& ratio) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<VideoFrame> frame;
    return Pick(levels, s, ratio, frame);
}

bool MipmapLevels::Get(const ValueKey& s, ValueKey& key, std::shared_ptr<VideoFrame>& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Pick(levels, s, key, frame)) return false;
    // When the level cannot be made the result is still true with a null frame, so callers have to
    // check the frame too.
    if (!frame && MakeLevel(key)) frame = levels[key];
    return true;
}

int MipmapLevels::Width(const ValueKey& ratio) const {
    // At least one pixel, because cv::resize rejects an empty size: a side of 3 at ratio 0.125
    // would otherwise become 0.
    return std::max(1, (size.x * ratio).ToInt());
}

int MipmapLevels::Height(const ValueKey& ratio) const {
    return std::max(1, (size.y * ratio).ToInt());
}

std::vector<ValueKey> MipmapLevels::MadeRatios() const {
    std::vector<ValueKey> made;
    for (const auto& [ratio, frame] : levels)
        if (frame) made.push_back(ratio);
    return made;
}

std::vector<ValueKey> MipmapLevels::Missing(const std::vector<ValueKey>& ratios) const {
    std::vector<ValueKey> missing;
    for (const ValueKey& ratio : ratios) {
        auto it = levels.find(ratio);
        // Ratios outside this set are skipped, as are levels already made.
        if (it == levels.end() || it->second) continue;
        if (std::find(missing.begin(), missing.end(), ratio) == missing.end()) missing.push_back(ratio);
    }
    // Larger levels come first so that the smaller ones can be made from them.
    std::sort(missing.begin(), missing.end(), [](const ValueKey& a, const ValueKey& b) { return b < a; });
    return missing;
}

// Needs `made` in ascending order, since the first match is taken as the smallest. From 1920x1080,
// the 480x270 level can use 960x540. From 1920x1082 the half is 960x541, and 541 is no whole
// multiple of the quarter's height, so the picture is used.
ValueKey MipmapLevels::SourceFor(const ValueKey& ratio, const std::vector<ValueKey>& made) const {
    const int width = Width(ratio), height = Height(ratio);
    // Chaining levels of other sizes would blur edges more than one area step from the picture does.
    for (const ValueKey& above : made) {
        if (!(above > ratio) || above == ValueKey(1.0)) continue;
        if (Width(above) % width == 0 && Height(above) % height == 0) return above;
    }
    return levels.rbegin()->first;
}

double MipmapLevels::WorkFor(const std::vector<ValueKey>& ratios) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<ValueKey> made = MadeRatios();
    double work = 0.0;
    for (const ValueKey& ratio : Missing(ratios)) {
        const ValueKey source = SourceFor(ratio, made);
        work += static_cast<double>(Width(source)) * Height(source);
        // Counts the level as made, just as Make will have it by then. For 1920x1080 with 0.5 and
        // 0.25 missing, the work is 2073600 pixels from the picture plus 518400 from the half
        // level.
        made.push_back(ratio);
        std::sort(made.begin(), made.end());
    }
    return work;
}

void MipmapLevels::Make(const std::vector<ValueKey>& ratios, const std::function<void(double)>& progress) {
    // WorkFor locks the mutex itself, so it is called before any lock is taken here.
    const double total = WorkFor(ratios);
    if (total <= 0.0) return;
    double done = 0.0;
    std::vector<ValueKey> missing;
    {
        std::lock_guard<std::mutex> lock(mutex);
        missing = Missing(ratios);
    }
    for (const ValueKey& ratio : missing) {
        {
            // The lock is held for one level at a time, so Get can be served between two levels,
            // and progress is called without it.
            std::lock_guard<std::mutex> lock(mutex);
            // A screen may have made it meanwhile.
            if (levels[ratio]) continue;
            // The source is looked up before MakeLevel, while the new level is not yet among the
            // made ones.
            const ValueKey source = SourceFor(ratio, MadeRatios());
            // A level that cannot be made (its picture was taken away) ends the work.
            if (!MakeLevel(ratio)) break;
            done += static_cast<double>(Width(source)) * Height(source);
        }
        if (progress) progress(std::min(done / total, 1.0));
    }
}

bool MipmapLevels::MakeLevel(const ValueKey& ratio) {
    auto it = levels.find(ratio);
    if (it == levels.end()) return false;
    if (it->second) return true;
    auto source = MatOf(levels[SourceFor(ratio, MadeRatios())]);
    if (!source) return false;
    // The area filter averages every pixel of the source that a level pixel covers, partly covered
    // ones by the part covered: a box filter, in parallel on OpenCV's threads.
    auto level = std::make_shared<cv::Mat>();
    cv::resize(*source, *level, cv::Size(Width(ratio), Height(ratio)), 0.0, 0.0, cv::INTER_AREA);
    levels[ratio] = CVFrame::Create(level);
    LOG_INFO("Screen level %g made: %dx%d from %dx%d", ratio.value, level->cols, level->rows, source->cols,
             source->rows);
    return true;
}

MipmapSet MipmapLevels::Made() const {
    std::lock_guard<std::mutex> lock(mutex);
    MipmapSet made;
    for (const auto& [ratio, frame] : levels)
        if (frame) made[ratio] = frame;
    return made;
}
