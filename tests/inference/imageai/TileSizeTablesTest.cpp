#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "src/inference/imageai/TileSizeSelection.h"
#include "src/inference/imageai/tilesize_vram_map.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace {

using imageaitest::LogCapture;
using imageaitest::TestCatalogue;

const TileSizeTable& Table(const std::string& name) {
    return tilesize_vram_map::vram_maps().at(name);
}

TEST(TileSizeTables, NamesAndSharedTables) {
    const auto& maps = tilesize_vram_map::vram_maps();
    EXPECT_EQ(maps.size(), 84u);
    std::set<TileSizeTable> distinct;
    for (const auto& [name, table] : maps) distinct.insert(table);
    EXPECT_EQ(distinct.size(), 69u);
    for (const char* prefix : {"onnx", "openvino", "trt"}) {
        for (const char* device : {"cpu", "gpu"}) {
            for (int scale : {1, 2, 4}) {
                const std::string tail = std::string("_v2_") + device + "_x" + std::to_string(scale) + "_map";
                if (maps.count(std::string(prefix) + "_smooth" + tail) == 0)
                    continue;  // trt has no cpu tables
                EXPECT_EQ(Table(std::string(prefix) + "_smooth" + tail),
                          Table(std::string(prefix) + "_moreDetail" + tail));
            }
        }
    }
    EXPECT_NE(Table("coreml_smooth_v2_cpu_x2_map"), Table("coreml_moreDetail_v2_cpu_x2_map"));
    EXPECT_EQ(maps.count("onnx_photo_v2_cpu_x1_map"), 0u);
    EXPECT_EQ(maps.count("onnx_photo_v3_cpu_x4_map"), 0u);
    EXPECT_EQ(maps.count("trt_smooth_v3_cpu_x1_map"), 0u);
    EXPECT_EQ(maps.count("coreml_smooth_v3_gpu_x1_map"), 0u);
}

// The long tables: one row per edge step between the first and the last edge, every measured
// row kept, and memory rising with the edge.
TEST(TileSizeTables, LongTablesKeepTheirMeasuredRows) {
    struct Case {
        const char* name;
        int firstEdge;
        int lastEdge;
        int step;
        std::vector<std::pair<int64_t, int32_t>> rows;
    };
    const Case cases[] = {
        {"onnx_smooth_v2_gpu_x1_map",
         128,
         4096,
         32,
         {{187, 128}, {489, 512}, {1462, 1024}, {5352, 2048}, {20891, 4096}}},
        {"onnx_smooth_v2_gpu_x2_map", 128, 2048, 16, {{252, 128}, {1441, 512}, {5266, 1024}, {20570, 2048}}},
        {"onnx_smooth_v2_gpu_x4_map", 64, 1024, 8, {{248, 64}, {5245, 512}, {20485, 1024}}},
        {"onnx_smooth_v2_cpu_x1_map",
         288,
         3584,
         32,
         {{265, 288}, {664, 512}, {2274, 1024}, {7654, 2048}, {33362, 3584}}},
        {"onnx_smooth_v2_cpu_x2_map",
         144,
         1968,
         16,
         {{262, 144}, {394, 176}, {661, 256}, {5459, 768}, {33276, 1968}}},
        {"onnx_smooth_v2_cpu_x4_map", 64, 1016, 8, {{263, 64}, {10780, 512}, {33252, 1016}}},
        {"openvino_moreDetail_v2_cpu_x1_map",
         64,
         4096,
         32,
         {{592, 64}, {740, 512}, {1207, 1024}, {3077, 2048}, {10554, 4096}}},
        {"openvino_moreDetail_v2_cpu_x2_map",
         64,
         2064,
         16,
         {{597, 64}, {1176, 512}, {2959, 1024}, {10087, 2048}, {10241, 2064}}},
        {"openvino_moreDetail_v2_cpu_x4_map",
         64,
         1440,
         8,
         {{624, 64}, {2928, 512}, {9968, 1024}, {19141, 1440}}},
        {"openvino_moreDetail_v2_gpu_x1_map",
         64,
         3264,
         32,
         {{894, 64}, {1098, 512}, {1902, 1024}, {5147, 2048}, {11676, 3264}}},
        {"openvino_moreDetail_v2_gpu_x2_map",
         64,
         2032,
         16,
         {{194, 64}, {1171, 512}, {4235, 1024}, {15572, 2032}}},
        {"openvino_moreDetail_v2_gpu_x4_map", 64, 1016, 8, {{242, 64}, {4145, 512}, {15697, 1016}}},
    };
    for (const Case& c : cases) {
        const TileSizeTable& table = Table(c.name);
        for (const auto& [memory, edge] : c.rows) {
            ASSERT_EQ(table.count(memory), 1u) << c.name << " " << memory;
            EXPECT_EQ(table.at(memory), edge) << c.name << " " << memory;
        }
        EXPECT_EQ(table.begin()->second, c.firstEdge) << c.name;
        EXPECT_EQ(table.rbegin()->second, c.lastEdge) << c.name;
        std::set<int32_t> edges;
        int32_t previous = 0;
        for (const auto& [memory, edge] : table) {
            EXPECT_GT(edge, previous) << c.name << " " << memory;
            EXPECT_EQ((edge - c.firstEdge) % c.step, 0) << c.name;
            previous = edge;
            edges.insert(edge);
        }
        const size_t steps = static_cast<size_t>((c.lastEdge - c.firstEdge) / c.step + 1);
        // Only the given duplicate key (394 -> 176, 192) drops a row.
        EXPECT_EQ(edges.size() + (std::string(c.name) == "onnx_smooth_v2_cpu_x2_map" ? 1 : 0), steps)
            << c.name;
    }
}

TEST(TileSizeTables, ReadingRule) {
    struct Case {
        const char* name;
        int64_t memory;
        int32_t edge;
    };
    const Case cases[] = {
        {"trt_smooth_v2_gpu_x1_map", 1, 768},
        {"trt_smooth_v2_gpu_x1_map", 100000, 768},
        {"coreml_moreDetail_v2_cpu_x2_map", 1000, 576},
        {"coreml_moreDetail_v2_cpu_x2_map", 2048, 576},
        {"coreml_moreDetail_v2_cpu_x2_map", 3072, 576},
        {"coreml_moreDetail_v2_cpu_x2_map", 3073, 768},
        {"coreml_moreDetail_v2_cpu_x2_map", 5120, 768},
        {"coreml_moreDetail_v2_cpu_x2_map", 5121, 1152},
        {"trt_smooth_v2_gpu_x4_map", 8630, 1280},
        {"trt_smooth_v2_gpu_x4_map", 9200, 1280},
        {"trt_smooth_v2_gpu_x4_map", 9201, 1024},
        {"onnx_moreDetail_v3_cpu_x1_map", 623, 128},  // repeated keys: the first edge listed wins
        {"onnx_moreDetail_v3_cpu_x1_map", 624, 160},
        {"onnx_moreDetail_v3_cpu_x1_map", 1055, 544},  // 1054 -> 544 is below, 1056 -> 608 above
    };
    for (const Case& c : cases)
        EXPECT_EQ(tilesize_vram_map::ReadEdge(Table(c.name), c.memory), c.edge) << c.name << " " << c.memory;
    EXPECT_EQ(Table("onnx_smooth_v2_cpu_x2_map").at(394), 176);
    EXPECT_EQ(tilesize_vram_map::ReadEdge(TileSizeTable(), 100), 0);
}

TEST(TileSizeTables, LookupByPlatformStyleDeviceAndScale) {
    LogCapture log;
    EXPECT_EQ(tilesize_vram_map::VRAM(0, "smooth", "gpu", 2),
              tilesize_vram_map::VRAM(0, "moreDetail", "gpu", 2));
    EXPECT_EQ(tilesize_vram_map::VRAM(0, "smooth-v3", "gpu", 2),
              (TileSizeTable{{1393, 384}, {2452, 576}, {4574, 768}}));
    EXPECT_EQ(tilesize_vram_map::VRAM(0, "photo", "gpu", 2), Table("onnx_photo_v3_gpu_x2_map"));
    EXPECT_EQ(tilesize_vram_map::VRAM(3, "moreDetail-v3", "gpu", 4), Table("trt_moreDetail_v3_gpu_x4_map"));
    EXPECT_EQ(tilesize_vram_map::VRAM(2, "moreDetail", "cpu", 1), Table("openvino_moreDetail_v2_cpu_x1_map"));
    EXPECT_TRUE(log.Messages(LOGLEVEL_WARN).empty());

    struct Missing {
        int platform;
        const char* style;
        const char* device;
        int scale;
        const char* name;
    };
    const Missing missing[] = {
        {2, "photo", "cpu", 4, "openvino_photo_v3_cpu_x4_map"},
        {4, "smooth", "gpu", 1, "coreml_smooth_v2_gpu_x1_map"},
        {0, "Smooth", "gpu", 1, "onnx_Smooth_v2_gpu_x1_map"},
        {0, "", "gpu", 1, "onnx__v2_gpu_x1_map"},
        {0, "smooth", "npu", 1, "onnx_smooth_v2_npu_x1_map"},
        {1, "smooth", "gpu", 1, "platform1_smooth_v2_gpu_x1_map"},
    };
    const TileSizeTable& fallback = Table("onnx_smooth_v2_cpu_x4_map");
    for (const Missing& m : missing) {
        log.Clear();
        EXPECT_EQ(tilesize_vram_map::VRAM(m.platform, m.style, m.device, m.scale), fallback) << m.name;
        EXPECT_EQ(log.Messages(LOGLEVEL_WARN),
                  std::vector<std::string>{std::string("[tilesize_vram_map]VRAM Specified map not found(") +
                                           m.name + ")"});
    }
}

// The shipped models' own tables: one row per alignment step from 64 to the cap, the measured
// anchors kept, memory rising with the edge, the OpenVINO names sharing the rows.
TEST(TileSizeTables, ShippedModelTables) {
    struct Case {
        const char* file;
        int step;
        int lastEdge;
        std::vector<std::pair<int64_t, int32_t>> anchors;
    };
    const Case cases[] = {
        {"sr_x1", 32, 1152, {{28, 64}, {45, 256}, {101, 512}, {142, 576}, {327, 1024}, {491, 1152}}},
        {"sr_x2", 16, 608, {{31, 64}, {83, 256}, {250, 512}, {301, 576}, {389, 592}, {408, 608}}},
        {"sr_x4", 8, 640, {{35, 64}, {110, 256}, {285, 384}, {348, 512}, {602, 576}, {744, 640}}},
        {"sr_x2_jpeg", 16, 608, {{36, 64}, {102, 256}, {314, 512}, {476, 576}, {503, 592}, {530, 608}}},
        {"sr_x4_jpeg", 8, 640, {{35, 64}, {110, 256}, {285, 384}, {348, 512}, {602, 576}, {744, 640}}},
        // The light networks hold less than the network of their scale: its rows bound theirs.
        {"sr_x2_light", 16, 608, {{31, 64}, {83, 256}, {250, 512}, {301, 576}, {389, 592}, {408, 608}}},
        {"sr_x2_jpeg_light", 16, 608, {{31, 64}, {83, 256}, {250, 512}, {301, 576}, {389, 592}, {408, 608}}},
        {"sr_x4_light", 8, 640, {{35, 64}, {110, 256}, {285, 384}, {348, 512}, {602, 576}, {744, 640}}},
        {"sr_x4_jpeg_light", 8, 640, {{35, 64}, {110, 256}, {285, 384}, {348, 512}, {602, 576}, {744, 640}}},
    };
    const auto& models = tilesize_vram_map::model_maps();
    EXPECT_EQ(models.size(), 18u);
    for (const Case& c : cases) {
        const std::string onnxName = tilesize_vram_map::ModelTableName(0, c.file, "cpu");
        EXPECT_EQ(onnxName, std::string("onnx_") + c.file + "_cpu_map");
        ASSERT_EQ(models.count(onnxName), 1u) << onnxName;
        const TileSizeTable& table = models.at(onnxName);
        EXPECT_EQ(models.at(tilesize_vram_map::ModelTableName(2, c.file, "cpu")), table) << c.file;
        EXPECT_EQ(models.count(tilesize_vram_map::ModelTableName(0, c.file, "gpu")), 0u) << c.file;
        for (const auto& [memory, edge] : c.anchors) {
            ASSERT_EQ(table.count(memory), 1u) << c.file << " " << memory;
            EXPECT_EQ(table.at(memory), edge) << c.file << " " << memory;
        }
        EXPECT_EQ(table.begin()->second, 64) << c.file;
        EXPECT_EQ(table.rbegin()->second, c.lastEdge) << c.file;
        int32_t previous = 0;
        for (const auto& [memory, edge] : table) {
            EXPECT_GT(edge, previous) << c.file << " " << memory;
            EXPECT_EQ(edge % c.step, 0) << c.file << " " << edge;
            previous = edge;
        }
        // The style tables are not touched by the model tables.
        EXPECT_EQ(tilesize_vram_map::vram_maps().count(onnxName), 0u);
    }
}

// A model file's table wins over the style's; any other file, no file, a device without rows for
// the file or an unknown platform gets what the style's lookup gives, under the name it used.
TEST(TileSizeTables, ModelFileTableOrStyleTable) {
    struct Case {
        int platform;
        const char* style;
        const char* file;
        const char* device;
        int scale;
        const char* used;
        bool warning;
    };
    const Case cases[] = {
        {0, "smooth", "sr_x4", "cpu", 4, "onnx_sr_x4_cpu_map", false},
        {0, "moreDetail", "sr_x2", "cpu", 2, "onnx_sr_x2_cpu_map", false},
        {2, "smooth", "sr_x1", "cpu", 1, "openvino_sr_x1_cpu_map", false},
        // The light styles' files have tables of their own, not the fallback's framed tiles.
        {0, "photo-v2", "sr_x2_light", "cpu", 2, "onnx_sr_x2_light_cpu_map", false},
        {0, "photo-v2", "sr_x4_light", "cpu", 4, "onnx_sr_x4_light_cpu_map", false},
        {0, "smooth-v2", "sr_x2_jpeg_light", "cpu", 2, "onnx_sr_x2_jpeg_light_cpu_map", false},
        {0, "smooth-v2", "sr_x4_jpeg_light", "cpu", 4, "onnx_sr_x4_jpeg_light_cpu_map", false},
        // A downloaded "smooth" model of another file keeps the style's table.
        {0, "smooth", "realesr_x4", "cpu", 4, "onnx_smooth_v2_cpu_x4_map", false},
        {0, "smooth-v3", "SR_X4", "cpu", 4, "onnx_smooth_v3_cpu_x4_map", false},
        {0, "smooth", "", "cpu", 2, "onnx_smooth_v2_cpu_x2_map", false},
        {0, "smooth", "sr_x4", "gpu", 4, "onnx_smooth_v2_gpu_x4_map", false},
        {1, "smooth", "sr_x4", "gpu", 4, "onnx_smooth_v2_cpu_x4_map", true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::string used = "unset";
        const TileSizeTable table =
            tilesize_vram_map::ForModel(c.platform, c.style, c.file, c.device, c.scale, &used);
        EXPECT_EQ(used, c.used) << c.file << " " << c.style;
        const auto& all = std::string(c.used).find("_sr_") != std::string::npos ? tilesize_vram_map::model_maps()
                                                                                : tilesize_vram_map::vram_maps();
        EXPECT_EQ(table, all.at(c.used)) << c.used;
        EXPECT_EQ(log.Messages(LOGLEVEL_WARN).empty(), !c.warning) << c.used;
    }
}

// The file a catalogue names for a model: the shipped catalogue's keys name the shipped files; a
// catalogue listing models per input size has no file for the options alone.
TEST(TileSizeTables, ModelFileFromTheCatalogue) {
    const std::string shippedText =
        imageaitest::ReadFileBytes(std::string(PM_TEST_DATA_DIR) + "/../../models/catalogues/super_resolution.json");
    ASSERT_FALSE(shippedText.empty());
    TestCatalogue shipped(shippedText);
    ModelParams params;
    params.category = "super_resolution";
    for (const char* scale : {"x1", "x2", "x4"}) {
        params.options = {{"style", "photo"}, {"scale", scale}};
        EXPECT_EQ(TileSizeSelection::ModelFileOf(&shipped, params), std::string("sr_") + scale);
    }
    // "smooth" runs the networks for degraded sources, which "photo-jpeg" shares; their light
    // styles run the light files of the same families.
    struct Case {
        const char* style;
        const char* scale;
        const char* file;
    };
    for (const Case& c : {Case{"smooth", "x4", "sr_x4_jpeg"}, Case{"photo-jpeg", "x4", "sr_x4_jpeg"},
                          Case{"photo-v2", "x1", "sr_x1"}, Case{"photo-v2", "x2", "sr_x2_light"},
                          Case{"photo-v2", "x4", "sr_x4_light"}, Case{"photo-v2-jpeg", "x2", "sr_x2_jpeg_light"},
                          Case{"photo-v2-jpeg", "x4", "sr_x4_jpeg_light"}, Case{"smooth-v2", "x1", "sr_x1"},
                          Case{"smooth-v2", "x2", "sr_x2_jpeg_light"}, Case{"smooth-v2", "x4", "sr_x4_jpeg_light"}}) {
        params.options = {{"style", c.style}, {"scale", c.scale}};
        EXPECT_EQ(TileSizeSelection::ModelFileOf(&shipped, params), c.file) << c.style << " " << c.scale;
    }
    // Listed in the catalogue before its network exists (the packing leaves it out until then).
    params.options = {{"style", "moreDetail"}, {"scale", "x4"}};
    EXPECT_EQ(TileSizeSelection::ModelFileOf(&shipped, params), "sr_x4_detail");
    params.options = {{"style", "moreDetail"}, {"scale", "x1"}};
    EXPECT_EQ(TileSizeSelection::ModelFileOf(&shipped, params), "");

    TestCatalogue sized(R"({
      "arguments": {"options": ["style", "scale", "resolution"], "style": ["smooth"], "scale": ["x4"],
                    "resolution": ["512x512"]},
      "models": {"smooth_x4_512x512": ["sr_x4_512", "1"]}})");
    params.options = {{"style", "smooth"}, {"scale", "x4"}};
    EXPECT_EQ(TileSizeSelection::ModelFileOf(&sized, params), "");
    EXPECT_EQ(TileSizeSelection::ModelFileOf(&sized, params, "smooth_x4_512x512"), "sr_x4_512");
    EXPECT_EQ(TileSizeSelection::ModelFileOf(&sized, params, "smooth_x4_768x768"), "");
    EXPECT_EQ(TileSizeSelection::ModelFileOf(nullptr, params, "smooth_x4_512x512"), "");
}

// Plans with the shipped models' tables (no settings store: no user tile settings).
class ShippedModelPlans : public ::testing::Test {
protected:
    struct Plan {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<TileRect> tiles;
        TileInfo grid;
        int64_t availableMB = 0;
    };
    static Plan Make(const std::string& file, int scale, int w, int h, int64_t freeMB,
                     const std::vector<std::pair<int32_t, int32_t>>& keyed = {}, int runsAtOnce = 1) {
        ModelParams params;
        params.category = "super_resolution";
        params.options = {{"style", "smooth"}, {"scale", "x" + std::to_string(scale)}};
        DeviceMemoryInfo memory;
        memory.hostTotal = 65536LL << 20;
        memory.hostUsed = memory.hostTotal - (freeMB << 20);
        Plan plan;
        bool warmUp = true;
        EXPECT_TRUE(TileSizeSelection::CalculateTileSize(params, PairF(w, h), keyed, 0, -1, memory,
                                                         plan.width, plan.height, plan.tiles, plan.grid,
                                                         warmUp, file, kDefaultMaxTextureSize, runsAtOnce));
        const int64_t imageBytes = static_cast<int64_t>(scale + 1) * w * h * 4;
        plan.availableMB = TileSizeSelection::AvailableMemoryMB(0, -1, memory, imageBytes);
        return plan;
    }
    // The model's input over the picture's pixels.
    static double InputOverPicture(const Plan& plan, int w, int h) {
        double pixels = 0;
        for (const TileRect& tile : plan.tiles) pixels += static_cast<double>(tile.width) * tile.height;
        return pixels / (static_cast<double>(w) * h);
    }
    // Bytes the pass holds per model input pixel with the shipped clean x4 and x2 models (runtime and
    // float planes: `model_memory` at the windows' cap, the 8-block x4 348 MB at 512, the 8-block x2
    // 408 MB at 608).
    static double BytesPerInputPixel(int scale) { return scale == 4 ? 1392.0 : 1157.0; }
    // One whole-picture run of the same networks at 1920x1080's pixel count (`model_memory` at 1440 x
    // 1440): the 8-block x4 +2546 MB, the 8-block x2 +1786 MB.
    static double OneCallMB(int scale) { return scale == 4 ? 2546.0 : 1786.0; }
};

// 1920x1080 with ample memory, x4 and x2: windows laid for the model's reach, so the model sees
// little more than the picture (the 8-block networks' windows overlap by 38 pixels: x2 a tenth more,
// x4 a thirteenth in 3 x 2 windows of 666x559, within its rows' 640 x 640 pixels; x2's rows stop at
// 608 x 608, so one at a time it runs 4 x 2), and small enough that the pass stays under a quarter of one whole-picture run,
// where the style's table chooses tiles that would not.
TEST_F(ShippedModelPlans, AmpleMemoryKeepsAQuarterOfOneRunAt1080p) {
    struct Case {
        int scale;
        int edge;
        int reach;
        const char* windows;
        PairF count, size;
        double inputBound;
    };
    for (const Case& c : {Case{4, 640, 19, "3 x 2 of 666x559", PairF(3, 2), PairF(666, 559), 1.078},
                          Case{2, 608, 19, "4 x 2 of 509x559", PairF(4, 2), PairF(509, 559), 1.098}}) {
        const int scale = c.scale;
        SCOPED_TRACE(scale);
        const std::string file = "sr_x" + std::to_string(scale);
        LogCapture log;
        const Plan plan = Make(file, scale, 1920, 1080, 20000);
        EXPECT_TRUE(log.Contains("[ImageAI]CalculateTileSize table onnx_" + file + "_cpu_map (model file \"" +
                                 file + "\"): edge " + std::to_string(c.edge)));
        EXPECT_TRUE(log.Contains(std::string("[ImageAI]CalculateTileSize windows for the model's reach of ") +
                                 std::to_string(c.reach) + " pixels: " + c.windows))
            << log.All();
        EXPECT_EQ(plan.grid.reach, c.reach);
        EXPECT_EQ(plan.grid.count, c.count);
        EXPECT_EQ(plan.grid.size, c.size);
        EXPECT_LE(InputOverPicture(plan, 1920, 1080), c.inputBound);
        const double outputMB = 1920.0 * scale * 1080 * scale * 3 / 1048576.0;
        EXPECT_LE(
            static_cast<double>(plan.width) * plan.height * BytesPerInputPixel(scale) / 1048576.0 + outputMB,
            OneCallMB(scale) / 4);
        // Planned again with the window the model was keyed with, as the pass does: the same windows.
        const Plan again = Make(file, scale, 1920, 1080, 20000, {{plan.width, plan.height}});
        EXPECT_EQ(again.tiles, plan.tiles);
    }
    const Plan style = Make("", 4, 1920, 1080, 20000);
    EXPECT_EQ(style.grid.reach, -1);
    EXPECT_GT(style.width * style.height, 600 * 600);
}

// Windows planned to run two at once get at most half the table's area each, so the two runs
// together hold what one window of the table's area held: at 1080p still within a quarter of one
// whole-picture run. Tiles without a reach (the 1x model) run one at a time as before.
TEST_F(ShippedModelPlans, TwoRunsAtOnceShareTheTablesArea) {
    struct Case {
        const char* file;
        int scale;
        int w, h;
        int edge;
        double inputBound;
    };
    // Smaller windows overlap more: the 8-block networks' windows, overlapping by 38 pixels, x2 16-18%
    // more input (10-12% one at a time), x4 14-17% (8-11% one at a time).
    const Case cases[] = {{"sr_x2", 2, 1920, 1080, 608, 1.16},      {"sr_x4", 4, 1920, 1080, 640, 1.14},
                          {"sr_x2_jpeg", 2, 1920, 1080, 608, 1.16}, {"sr_x4_jpeg", 4, 1920, 1080, 640, 1.14},
                          {"sr_x2", 2, 3840, 2160, 608, 1.18},      {"sr_x4", 4, 3840, 2160, 640, 1.18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.w << "x" << c.h);
        LogCapture log;
        const Plan one = Make(c.file, c.scale, c.w, c.h, 20000);
        const Plan two = Make(c.file, c.scale, c.w, c.h, 20000, {}, 2);
        EXPECT_TRUE(log.Contains(", 2 at a time, model input ")) << log.All();
        EXPECT_EQ(one.grid.runsAtOnce, 1);
        EXPECT_EQ(two.grid.runsAtOnce, 2);
        EXPECT_EQ(two.grid.reach, tilesize_vram_map::ModelReach(c.file));
        const int64_t area = static_cast<int64_t>(two.width) * two.height;
        EXPECT_LE(2 * area, static_cast<int64_t>(c.edge) * c.edge);
        // Not merely smaller: one window of the table's area would break the halving.
        EXPECT_GT(2 * static_cast<int64_t>(one.width) * one.height, static_cast<int64_t>(c.edge) * c.edge);
        EXPECT_LE(InputOverPicture(two, c.w, c.h), c.inputBound);
        // An even count: neither lane ends the pass with a window of its own.
        EXPECT_EQ(two.tiles.size() % 2, 0u);
        const TileRect& last = two.tiles.back();
        EXPECT_EQ(last.x + last.width, c.w);
        EXPECT_EQ(last.y + last.height, c.h);
        if (c.w == 1920) {
            const double outputMB = 1920.0 * c.scale * 1080 * c.scale * 3 / 1048576.0;
            EXPECT_LE(2.0 * static_cast<double>(area) * BytesPerInputPixel(c.scale) / 1048576.0 + outputMB,
                      OneCallMB(c.scale) / 4);
        }
    }
    const Plan framed = Make("sr_x1", 1, 1920, 1080, 20000, {}, 2);
    EXPECT_EQ(framed.grid.reach, -1);
    EXPECT_EQ(framed.grid.runsAtOnce, 1);
}

// Larger pictures get more windows of the same bounded pixel count at x2 and x4 (a wide picture of
// few rows runs as wide windows), an eighth of extra input at most (the 8-block networks' reach of 19),
// and pictures within one window run whole; the 1x model (no reach: its gate sees the whole tile)
// keeps its framed plan over the padded picture with its larger tiles.
TEST_F(ShippedModelPlans, WindowsStayCappedForLargePicturesAndTheOneTimesModelKeepsItsTiles) {
    struct Case {
        const char* file;
        int scale;
        int w, h;
        int cap;
        PairF count;
    };
    const Case cases[] = {
        {"sr_x4", 4, 3840, 2160, 640, PairF(6, 4)},      {"sr_x2", 2, 3840, 2160, 608, PairF(7, 4)},
        {"sr_x4", 4, 500, 375, 640, PairF(1, 1)},        {"sr_x2", 2, 2000, 300, 608, PairF(2, 1)},
        {"sr_x1", 1, 1920, 1080, 1152, PairF(2, 1)},     {"sr_x1", 1, 3840, 2160, 1152, PairF(4, 3)},
        {"sr_x4_jpeg", 4, 3840, 2160, 640, PairF(6, 4)}, {"sr_x2_jpeg", 2, 3840, 2160, 608, PairF(7, 4)},
        {"sr_x4_jpeg", 4, 500, 375, 640, PairF(1, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.w << "x" << c.h);
        const Plan plan = Make(c.file, c.scale, c.w, c.h, 20000);
        EXPECT_EQ(plan.grid.count, c.count);
        const TileRect& last = plan.tiles.back();
        if (c.scale == 1) {
            EXPECT_LE(plan.width, c.cap);
            EXPECT_LE(plan.height, c.cap);
            EXPECT_EQ(plan.grid.reach, -1);
            EXPECT_GE(plan.width, c.cap * 3 / 4);  // not cut smaller than the memory needs
            EXPECT_GE(last.x + last.width, c.w + 64);
            EXPECT_GE(last.y + last.height, c.h + 64);
        } else {
            // A window's memory follows its pixels: any shape within the table's edge squared.
            EXPECT_LE(static_cast<int64_t>(plan.width) * plan.height, static_cast<int64_t>(c.cap) * c.cap);
            EXPECT_EQ(plan.grid.reach, tilesize_vram_map::ModelReach(c.file));
            // The 8-block networks' 38 pixels of overlap cost 4K an eighth more input at x4, a ninth at x2.
            EXPECT_LE(InputOverPicture(plan, c.w, c.h), c.scale == 4 ? 1.15 : 1.12);
            EXPECT_EQ(last.x + last.width, c.w);
            EXPECT_EQ(last.y + last.height, c.h);
        }
    }
}

// The x2 networks' windows with their table's last row at 608: where memory allows that row, a
// picture gets the grid of the fewest model pixels within 608 x 608 pixels a window (two at a time,
// as the program runs them, half that each: at 1920x1080 7 x 2 windows of 307x559); with memory for
// the 576 row but not the 592 one, within 576 x 576 (two at a time 4 x 4 of 509x299, a seventh more
// input where 7 x 2 gave 1.159 of the picture). One at a time, the 8-block networks' reach of 19
// leaves 1080p no grid between the two rows: 3 x 2 windows would need 666x559 pixels, so both give
// 4 x 2 of 509x559; a picture whose best grid already fits 576 keeps it.
TEST_F(ShippedModelPlans, X2WindowsFollowTheRowMemoryAllows) {
    struct Case {
        const char* file;
        int w, h;
        int64_t freeMB;
        int lanes;
        int edge;
        PairF count, size;
    };
    const Case cases[] = {
        {"sr_x2", 1920, 1080, 20000, 2, 608, PairF(7, 2), PairF(307, 559)},
        {"sr_x2_jpeg", 1920, 1080, 20000, 2, 608, PairF(7, 2), PairF(307, 559)},
        {"sr_x2", 1920, 1080, 360, 2, 576, PairF(4, 4), PairF(509, 299)},
        {"sr_x2", 1920, 1080, 20000, 1, 608, PairF(4, 2), PairF(509, 559)},
        {"sr_x2", 1920, 1080, 360, 1, 576, PairF(4, 2), PairF(509, 559)},
        {"sr_x2", 3840, 2160, 20000, 1, 608, PairF(7, 4), PairF(582, 569)},
        {"sr_x2", 1280, 720, 20000, 1, 608, PairF(3, 1), PairF(452, 720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.w << "x" << c.h << " " << c.freeMB << " MB, "
                                        << c.lanes << " at a time");
        LogCapture log;
        const Plan plan = Make(c.file, 2, c.w, c.h, c.freeMB, {}, c.lanes);
        ASSERT_TRUE(log.Contains("): edge " + std::to_string(c.edge) + " for " +
                                 std::to_string(plan.availableMB) + "MB."))
            << log.All();
        EXPECT_EQ(plan.grid.reach, 19);
        EXPECT_EQ(plan.grid.runsAtOnce, c.lanes);
        EXPECT_EQ(plan.grid.count, c.count);
        EXPECT_EQ(plan.grid.size, c.size);
        EXPECT_LE(static_cast<int64_t>(plan.width) * plan.height * c.lanes,
                  static_cast<int64_t>(c.edge) * c.edge);
    }
}

// Less memory gives smaller windows, each within what its table says the memory allows (the two x4
// networks share their rows; the x2 network for compressed sources is wider than the clean one, so
// its windows are smaller for the same memory).
TEST_F(ShippedModelPlans, LowMemoryGivesSmallerWindows) {
    struct Case {
        const char* file;
        int scale;
        int cap;  // the table's last edge
    };
    for (const Case& c : {Case{"sr_x4", 4, 640}, Case{"sr_x4_jpeg", 4, 640}, Case{"sr_x2", 2, 608},
                          Case{"sr_x2_jpeg", 2, 608}}) {
        SCOPED_TRACE(c.file);
        const TileSizeTable& table =
            tilesize_vram_map::model_maps().at(std::string("onnx_") + c.file + "_cpu_map");
        int64_t previous = static_cast<int64_t>(c.cap) * c.cap;
        for (int64_t freeMB : {400, 330, 250, 200, 150}) {
            const Plan plan = Make(c.file, c.scale, 1920, 1080, freeMB);
            EXPECT_EQ(plan.grid.reach, tilesize_vram_map::ModelReach(c.file)) << freeMB;
            const int64_t area = static_cast<int64_t>(plan.width) * plan.height;
            EXPECT_LE(area, previous) << freeMB;
            previous = area;
            // The row of the table for a square window of as many pixels asks for no more than the
            // memory given.
            const int32_t edge = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(area))));
            auto row =
                std::find_if(table.begin(), table.end(), [edge](const auto& r) { return r.second >= edge; });
            ASSERT_NE(row, table.end()) << freeMB;
            EXPECT_LT(row->first, plan.availableMB) << freeMB << " MB free, edge " << edge;
        }
        EXPECT_LT(previous, 400 * 400);
    }
    // The two x4 networks hold the same graph and get the same windows; the wider x2 network for
    // compressed sources gets smaller ones than the clean x2 network where memory is short.
    const auto area = [](const Plan& plan) { return static_cast<int64_t>(plan.width) * plan.height; };
    EXPECT_EQ(area(Make("sr_x4_jpeg", 4, 1920, 1080, 250)), area(Make("sr_x4", 4, 1920, 1080, 250)));
    EXPECT_LT(area(Make("sr_x2_jpeg", 2, 1920, 1080, 250)), area(Make("sr_x2", 2, 1920, 1080, 250)));
}

// The model's input over the picture's pixels with ample memory, for each shipped network at 1080p
// and 4K: the windows' shapes follow the picture, so the overlap the reach costs stays small. Bounds
// a little above the plans' figures, so a plan that gives the model more pixels shows.
TEST_F(ShippedModelPlans, TheModelSeesLittleMoreThanThePicture) {
    struct Case {
        const char* file;
        int scale;
        int w, h;
        double bound;
    };
    const Case cases[] = {
        {"sr_x2", 2, 1920, 1080, 1.098},      {"sr_x2", 2, 3840, 2160, 1.118},
        {"sr_x4", 4, 1920, 1080, 1.116},      {"sr_x4", 4, 3840, 2160, 1.148},
        {"sr_x2_jpeg", 2, 1920, 1080, 1.098}, {"sr_x2_jpeg", 2, 3840, 2160, 1.118},
        {"sr_x4_jpeg", 4, 1920, 1080, 1.116}, {"sr_x4_jpeg", 4, 3840, 2160, 1.148},
        // The light files' windows overlap by their reach of 15: no more than the 8-block ones'.
        {"sr_x2_light", 2, 1920, 1080, 1.098}, {"sr_x4_light", 4, 1920, 1080, 1.116},
        {"sr_x2_jpeg_light", 2, 3840, 2160, 1.118}, {"sr_x4_jpeg_light", 4, 3840, 2160, 1.148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.w << "x" << c.h);
        const Plan plan = Make(c.file, c.scale, c.w, c.h, 20000);
        EXPECT_EQ(plan.grid.reach, tilesize_vram_map::ModelReach(c.file));
        EXPECT_LE(InputOverPicture(plan, c.w, c.h), c.bound);
    }
}

}  // namespace
