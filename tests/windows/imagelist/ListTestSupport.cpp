/*
 * The data root is built on first use and the same shared pointer goes to every later caller; the
 * picture writer and the wait helper don't depend on it.
 */
#include "tests/windows/imagelist/ListTestSupport.h"

#include <chrono>

#include <gtest/gtest.h>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/host/plugins/CNuvrelData.h"

namespace listtest {

std::shared_ptr<CNuvrelData> DataRoot() {
    static const std::shared_ptr<CNuvrelData> root = [] {
        auto data = std::make_shared<CNuvrelData>();
        data->SetStaticPluginLibraries({{"OpenCVDecoderPlugin", "OpenCV Decoder",
                                         StaticPluginLibrary::Decoder, OpenCVDecoderPluginInit}});
        data->initPluginEnvironment(nullptr, nullptr);
        // Plugin loading is waited for here, so the root is published as the instance after the
        // wait has ended.
        EXPECT_TRUE(data->WaitLoadingFinished(std::chrono::seconds(20)));
        CNuvrelData::SetInstance(data);
        return data;
    }();
    return root;
}

QString WritePicture(const QString& path, int w, int h, const QColor& colour) {
    // OpenCV takes rows before columns and keeps channels as blue, green, red.
    cv::Mat image(h, w, CV_8UC3, cv::Scalar(colour.blue(), colour.green(), colour.red()));
    cv::imwrite(path.toStdString(), image);
    return path;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace listtest
