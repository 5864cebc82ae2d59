/*
 * Saves a picture from the image pipeline so that it can be looked at. The pixel type picks the
 * format, the path is built from the given or default name and folder, the channels are put into
 * the order OpenCV encodes from, and the encoded bytes are written in one go. Failures end in a
 * false result.
 */
#include "src/model/effectmodel/DebugImage.h"

#include <atomic>
#include <exception>
#include <vector>

#include <QStandardPaths>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/OpenCVCodecs.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Atomic, so that threads saving at the same time get different numbers. It restarts at 0 with the
// process.
std::atomic<int> debugImageCounter{0};

std::string DesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

}  // namespace

std::string MakeDebugImagePath(std::string& name, std::string& folder, bool hdr) {
    const std::string ext = hdr ? "hdr" : "png";
    if (name.empty()) {
        // The number is used up here, and the caller gets the finished name back through the
        // reference.
        name = std::to_string(debugImageCounter++) + "." + ext;
    } else if (FileOperations::GetExtension(name) != ext) {
        // A different extension is kept and the right one added: "shot.jpg" becomes
        // "shot.jpg.png".
        name += "." + ext;
    }
    if (folder.empty()) {
        const std::string desktop = DesktopFolder();
        if (!desktop.empty()) {
            folder = JoinPath(desktop, "NuvrelTest");
            if (!diropt::IsDirectory(folder) && !diropt::CreateDirectories(folder)) {
                // Only a warning: the path is still returned, and the problem shows up when the
                // file is written.
                LOG_WARN("Cannot create the debug image folder %s", folder.c_str());
            }
        }
    }
    if (folder.empty()) return std::string();
    return JoinPath(folder, name);
}

bool SaveMatImage(const cv::Mat& source, const std::string& fileName, const std::string& fileFolder) {
    cv::Mat mat = source;
    // Half floats are widened so that they take the 32-bit path below. The type changes, so
    // convertTo allocates new pixels and the caller's picture is not altered.
    if (mat.depth() == CV_16F && (mat.channels() == 3 || mat.channels() == 4)) mat.convertTo(mat, CV_32F);
    const bool hdr = mat.depth() == CV_32F && (mat.channels() == 3 || mat.channels() == 4);
    std::string name = fileName;
    std::string folder = fileFolder;
    const std::string path = MakeDebugImagePath(name, folder, hdr);
    if (mat.empty() || path.empty()) return false;

    cv::Mat ordered;
    const int depth = mat.depth();
    // A single channel has no order to swap and is used as it is.
    if (mat.type() == CV_8UC1) {
        ordered = mat;
    } else if ((depth == CV_8U || depth == CV_32F) && mat.channels() == 3) {
        cv::cvtColor(mat, ordered, cv::COLOR_RGB2BGR);
    } else if (depth == CV_8U && mat.channels() == 4) {
        cv::cvtColor(mat, ordered, cv::COLOR_RGBA2BGRA);
    } else if (depth == CV_32F && mat.channels() == 4) {
        // Radiance HDR holds three channels only.
        cv::cvtColor(mat, ordered, cv::COLOR_RGBA2BGR);
    } else {
        // Other layouts, such as 16-bit integers or one float channel, are declined without a
        // warning.
        return false;
    }

    try {
        std::vector<uchar> encoded;
        if (!OpenCVCodecs::Encode(hdr ? ".hdr" : ".png", ordered, encoded)) {
            LOG_WARN("Cannot encode the debug image %s", path.c_str());
            return false;
        }
        FileOperations::WriteFileAtomically(path, encoded.data(), encoded.size());
    } catch (const std::exception& e) {
        LOG_WARN("Cannot write the debug image %s: %s", path.c_str(), e.what());
        return false;
    }
    return true;
}
