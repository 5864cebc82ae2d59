/*
 * Builds an in-between frame from two frames: dense flow is computed both ways on grey copies,
 * each colour frame is warped along its flow, and the two results are blended by t. The device
 * answers are a separate path, where each call lists the devices afresh and looks for the first
 * supported one; the interpolation never consults them. Two exported C functions create and delete
 * the object.
 */
#include "src/foundation/extension/ExtensionCpu.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <cstdio>
#include <mutex>

#ifdef PM_EXTENSION_WITH_VULKAN
#include <vulkan/vulkan.h>
#endif

namespace {

// Bounds each side, so the largest four-channel frame is 16384 * 16384 * 4 = 2^30 bytes, which
// still fits an int.
constexpr int kMaxSide = 16384;

void SayProcessorOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fprintf(
            stderr, "INFO [extension]frame interpolation computes on the processor for every device index\n");
    });
}

#ifdef PM_EXTENSION_WITH_VULKAN
// The instance lives only for this call, and the entries hold copied values, so nothing refers to
// it afterwards. A failed step gives an empty list, never null, which lets callers dereference the
// result unchecked.
std::shared_ptr<VkDeviceInfoList> ListDevices() {
    auto list = std::make_shared<VkDeviceInfoList>();
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "extension";
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) return list;
    uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
        std::vector<VkPhysicalDevice> devices(count);
        // This call rewrites count with the number of handles filled in. VK_INCOMPLETE, as when a
        // device appears between the two calls, counts as failure and leaves the list empty.
        if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) == VK_SUCCESS) {
            for (uint32_t i = 0; i < count; ++i) {
                VkPhysicalDeviceProperties props{};
                vkGetPhysicalDeviceProperties(devices[i], &props);
                VkDeviceInfo device;
                device.index = static_cast<int32_t>(i);
                device.name = props.deviceName;
                device.apiVersion = props.apiVersion;
                device.driverVersion = props.driverVersion;
                device.vendorId = props.vendorID;
                device.deviceId = props.deviceID;
                device.supported = props.apiVersion >= VK_API_VERSION_1_2;
                device.deviceType = static_cast<uint32_t>(props.deviceType);
                list->push_back(device);
            }
        }
    }
    vkDestroyInstance(instance, nullptr);
    return list;
}
#else
std::shared_ptr<VkDeviceInfoList> ListDevices() {
    return std::make_shared<VkDeviceInfoList>();
}
#endif

// Gives a position in the list, which equals the entry's index field because ListDevices adds
// devices in order without gaps.
int FirstSupported(const VkDeviceInfoList& devices) {
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].supported) return static_cast<int>(i);
    return -1;
}

// Where each pixel of `from` moves in the other frame, on grey copies.
cv::Mat Flow(const cv::Mat& from, const cv::Mat& to) {
    cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
    cv::Mat flow;
    dis->calc(from, to, flow);
    return flow;
}

// `image` sampled at x + scale * flow(x).
cv::Mat Warp(const cv::Mat& image, const cv::Mat& flow, float scale) {
    cv::Mat map(flow.size(), CV_32FC2);
    for (int y = 0; y < flow.rows; ++y) {
        const auto* f = flow.ptr<cv::Vec2f>(y);
        auto* m = map.ptr<cv::Vec2f>(y);
        // The flow holds displacements while remap wants absolute positions, so the pixel's own
        // place is added. At x = 10 with a flow of 4 and scale 0.25, the sample comes from x = 11.
        for (int x = 0; x < flow.cols; ++x) m[x] = cv::Vec2f(x + scale * f[x][0], y + scale * f[x][1]);
    }
    cv::Mat warped;
    // Positions outside the image take the nearest edge pixel, so motion across the border brings
    // in no black.
    cv::remap(image, warped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return warped;
}

}  // namespace

int ExtensionCpu::CreateVulkanContext() {
    // Nothing is created here; the 1 or 0 of CheckDevice is only turned into 0 or -1.
    return CheckDevice() == 1 ? 0 : -1;
}

int ExtensionCpu::MEMC_Load(const char*, int) {
    // No network to load: the interpolation needs no model files.
    SayProcessorOnce();
    return 0;
}

int ExtensionCpu::MEMC_Process(int width, int height, int channels, const uint8_t* first,
                               const uint8_t* second, float t, uint8_t* output, int) {
    if (first == nullptr || second == nullptr || output == nullptr) return -1;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return -1;
    if (channels != 3 && channels != 4) return -1;
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(t >= 0.0f && t <= 1.0f)) return -1;
    SayProcessorOnce();
    try {
        const int type = CV_8UC(channels);
        // The three matrices wrap the caller's buffers without copying, so the rows must have no
        // padding. The cast only satisfies the constructor; both inputs are just read.
        const cv::Mat a(height, width, type, const_cast<uint8_t*>(first));
        const cv::Mat b(height, width, type, const_cast<uint8_t*>(second));
        cv::Mat out(height, width, type, output);
        const int toGrey = channels == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY;
        cv::Mat greyA, greyB;
        cv::cvtColor(a, greyA, toGrey);
        cv::cvtColor(b, greyB, toGrey);
        // Flow of the in-between frame toward each input: the frame at t looks back t of the way
        // along the second frame's flow to the first, and ahead 1 - t along the first's.
        const cv::Mat flowBA = Flow(greyB, greyA);
        const cv::Mat flowAB = Flow(greyA, greyB);
        const cv::Mat fromA = Warp(a, flowBA, t);
        const cv::Mat fromB = Warp(b, flowAB, 1.0f - t);
        // The nearer frame weighs more: at t = 0.25 the first is warped by a quarter of its flow
        // and weighs 0.75. Since out already has the result's size and type, OpenCV writes
        // straight into the caller's buffer instead of allocating another.
        cv::addWeighted(fromA, 1.0 - t, fromB, t, 0.0, out);
        return 0;
    } catch (const cv::Exception&) {
        return -1;
    }
}

int ExtensionCpu::CheckDevice() {
    const auto devices = ListDevices();
    return FirstSupported(*devices) >= 0 ? 1 : 0;
}

std::shared_ptr<VkDeviceInfoList> ExtensionCpu::GetVkDeviceInfos() {
    return ListDevices();
}

int ExtensionCpu::QueryDevice() {
    return FirstSupported(*ListDevices());
}

// The binding finds this function by its text name, so it must stay equal to
// PM_EXTENSION_ENTRY_NAME. The caller owns the object until it passes it to ExtensionRelease.
extern "C" __attribute__((visibility("default"))) IExtension* Tm7rWq4ZeLs9NbYc2FoKd6GhUv5XaRt8M() {
    return new ExtensionCpu();
}

extern "C" __attribute__((visibility("default"))) void ExtensionRelease(IExtension* extension) {
    // The interface's destructor is protected and not virtual, so the delete has to go through the
    // concrete type.
    delete static_cast<ExtensionCpu*>(extension);
}
