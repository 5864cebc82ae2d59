/*
 * Prepares decoded matrices for use as frames and turns them upright. OrientPicture handles the
 * mirrored orientations itself and leaves plain turns to RotatePicture, with the angle from
 * OrientationDegrees. OrientationOf searches the same two lookup functions in reverse, so they and
 * the cases of OrientPicture must stay in step.
 */
#include "src/decoders/image/StillImagePicture.h"

#include <opencv2/core.hpp>

#include "src/foundation/utils/Logging.h"

void PrepareDecodedPicture(std::shared_ptr<cv::Mat>& picture, const std::string& path) {
    if (!picture->isContinuous()) {
        LOG_INFO("Decode Image, Found it is not continuous, %s", path.c_str());
        // The reference is pointed at a new matrix; other holders of the old one keep it
        // unchanged. The picture must not be null.
        picture = std::make_shared<cv::Mat>(picture->clone());
    }
    LOG_INFO("Decode Image Success, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", picture->cols,
             picture->rows, picture->channels(), picture->type(), picture->depth());
}

void RotatePicture(cv::Mat& picture, int degrees) {
    switch (degrees) {
        case 90:
            cv::rotate(picture, picture, cv::ROTATE_90_CLOCKWISE);
            break;
        case 180:
            cv::rotate(picture, picture, cv::ROTATE_180);
            break;
        case 270:
            cv::rotate(picture, picture, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            break;
    }
}

void OrientPicture(cv::Mat& picture, int orientation) {
    // One pass each where OpenCV has one: a mirror and a turn of 90 is a transposition.
    switch (orientation) {
        case 2:
            cv::flip(picture, picture, 1);
            break;
        case 4:
            // A left-right mirror followed by a half turn equals one top-bottom flip.
            cv::flip(picture, picture, 0);
            break;
        case 5:
            cv::transpose(picture, picture);
            break;
        case 7:
            // In a picture of H rows and W columns, pixel (r, c) must land at (W-1-c, H-1-r). The
            // transposition takes it to (c, r), and flip code -1 then reverses both axes.
            cv::transpose(picture, picture);
            cv::flip(picture, picture, -1);
            break;
        default:
            RotatePicture(picture, OrientationDegrees(orientation));
            break;
    }
}

int OrientationDegrees(int orientation) {
    switch (orientation) {
        case 3:
        case 4:
            return 180;
        case 6:
        case 7:
            return 90;
        case 5:
        case 8:
            return 270;
        default:
            return 0;
    }
}

bool OrientationMirrors(int orientation) {
    return orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
}

int OrientationOf(int degrees, bool mirrored) {
    // Each pair of turn and mirror belongs to one orientation, so the first match is the only one:
    // 270 with a mirror passes over 1 to 4 and gives 5.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        if (OrientationDegrees(orientation) == degrees && OrientationMirrors(orientation) == mirrored) {
            return orientation;
        }
    }
    return 1;
}
