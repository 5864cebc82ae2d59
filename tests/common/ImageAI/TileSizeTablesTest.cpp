/*
 * Pins the tables that turn a memory figure into a tile edge, from three sides: their contents,
 * the rule for reading an edge out of one, and the choice of a table by platform, style, device
 * and scale. The content tests fetch tables by name through Table(), and the lookup test compares
 * VRAM() with those same tables. Lookups that miss are recognised by the fallback they return
 * together with the warning they log.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/ImageAI/tilesize_vram_map.h"
#include "tests/common/ImageAI/ImageAITestSupport.h"

namespace {

using imageaitest::LogCapture;

// at() throws for an unknown name, so a misspelt table fails the test instead of passing as an
// empty one.
const TileSizeTable& Table(const std::string& name) {
    return tilesize_vram_map::vram_maps().at(name);
}

TEST(TileSizeTables, NamesAndSharedTables) {
    const auto& maps = tilesize_vram_map::vram_maps();
    EXPECT_EQ(maps.size(), 84u);
    std::set<TileSizeTable> distinct;
    // The set compares tables by content, not by name. 84 names with 69 distinct tables means 15
    // names repeat the content of another; the smooth and moreDetail pairs below are such repeats.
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
    // The coreml styles are left out of the loop above because here the two tables differ.
    EXPECT_NE(Table("coreml_smooth_v2_cpu_x2_map"), Table("coreml_moreDetail_v2_cpu_x2_map"));
    // These combinations have no table, and a lookup that asks for one has to fall back.
    EXPECT_EQ(maps.count("onnx_photo_v2_cpu_x1_map"), 0u);
    EXPECT_EQ(maps.count("onnx_photo_v3_cpu_x4_map"), 0u);
    EXPECT_EQ(maps.count("trt_smooth_v3_cpu_x1_map"), 0u);
    EXPECT_EQ(maps.count("coreml_smooth_v3_gpu_x1_map"), 0u);
}

// The long tables: one row per edge step between the first and the last edge, every measured
// row kept, and memory rising with the edge.
TEST(TileSizeTables, LongTablesKeepTheirMeasuredRows) {
    // The rows are pairs of memory and edge, in the order of the table's key and value.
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
            // Stops the test before at(), which would throw on a missing key and lose the message
            // with the table's name.
            ASSERT_EQ(table.count(memory), 1u) << c.name << " " << memory;
            EXPECT_EQ(table.at(memory), edge) << c.name << " " << memory;
        }
        // The table is ordered by memory, so its two ends are the rows with the least and the most
        // memory.
        EXPECT_EQ(table.begin()->second, c.firstEdge) << c.name;
        EXPECT_EQ(table.rbegin()->second, c.lastEdge) << c.name;
        std::set<int32_t> edges;
        int32_t previous = 0;
        for (const auto& [memory, edge] : table) {
            // Strictly greater, so an edge that repeats or falls as memory rises fails; starting
            // from 0 lets the first row pass.
            EXPECT_GT(edge, previous) << c.name << " " << memory;
            EXPECT_EQ((edge - c.firstEdge) % c.step, 0) << c.name;
            previous = edge;
            edges.insert(edge);
        }
        // Both ends count, hence the 1: from 128 to 4096 in steps of 32 is 3968 / 32 + 1 = 125
        // rows. As the edges are distinct, lie on the step grid and stay between the two ends, a
        // matching count proves that none is missing.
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
    // The pairs one apart hold both sides of a switch: 3072 still reads 576 and 3073 reads 768.
    // Memory outside the rows is no error, as 1 and 100000 both read 768. From 9200 to 9201 the
    // edge drops from 1280 to 1024, so reading must not assume that edges rise with memory in
    // every table.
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
    // An empty table reads as 0, which a caller must not use as a tile edge.
    EXPECT_EQ(tilesize_vram_map::ReadEdge(TileSizeTable(), 100), 0);
}

TEST(TileSizeTables, LookupByPlatformStyleDeviceAndScale) {
    // Has to exist before the first lookup, or a warning from the calls below would go unseen.
    LogCapture log;
    EXPECT_EQ(tilesize_vram_map::VRAM(0, "smooth", "gpu", 2),
              tilesize_vram_map::VRAM(0, "moreDetail", "gpu", 2));
    // The style's "-v3" suffix selects the v3 tables and a plain "smooth" the v2 ones, yet a plain
    // "photo" in the next check already means v3.
    EXPECT_EQ(tilesize_vram_map::VRAM(0, "smooth-v3", "gpu", 2),
              (TileSizeTable{{1393, 384}, {2452, 576}, {4574, 768}}));
    EXPECT_EQ(tilesize_vram_map::VRAM(0, "photo", "gpu", 2), Table("onnx_photo_v3_gpu_x2_map"));
    // The platform number picks the name's prefix: 0 is onnx, 2 openvino, 3 trt and, among the
    // misses below, 4 coreml.
    EXPECT_EQ(tilesize_vram_map::VRAM(3, "moreDetail-v3", "gpu", 4), Table("trt_moreDetail_v3_gpu_x4_map"));
    EXPECT_EQ(tilesize_vram_map::VRAM(2, "moreDetail", "cpu", 1), Table("openvino_moreDetail_v2_cpu_x1_map"));
    // Guards the checks above: a miss on both sides of the first comparison would return the same
    // fallback and pass as equal.
    EXPECT_TRUE(log.Messages(LOGLEVEL_WARN).empty());

    struct Missing {
        int platform;
        const char* style;
        const char* device;
        int scale;
        const char* name;
    };
    // The names show how a request is put together: the style is case-sensitive, an empty one
    // leaves two underscores in a row, and the unknown platform 1 is written as "platform1".
    const Missing missing[] = {
        {2, "photo", "cpu", 4, "openvino_photo_v3_cpu_x4_map"},
        {4, "smooth", "gpu", 1, "coreml_smooth_v2_gpu_x1_map"},
        {0, "Smooth", "gpu", 1, "onnx_Smooth_v2_gpu_x1_map"},
        {0, "", "gpu", 1, "onnx__v2_gpu_x1_map"},
        {0, "smooth", "npu", 1, "onnx_smooth_v2_npu_x1_map"},
        {1, "smooth", "gpu", 1, "platform1_smooth_v2_gpu_x1_map"},
    };
    // The same table serves every miss, whatever platform, device or scale was asked for, so a gpu
    // request at scale 1 also gets this cpu table for scale 4.
    const TileSizeTable& fallback = Table("onnx_smooth_v2_cpu_x4_map");
    for (const Missing& m : missing) {
        // Leaves just this lookup's records, so the comparison of the whole list below demands
        // exactly one warning.
        log.Clear();
        EXPECT_EQ(tilesize_vram_map::VRAM(m.platform, m.style, m.device, m.scale), fallback) << m.name;
        EXPECT_EQ(log.Messages(LOGLEVEL_WARN),
                  std::vector<std::string>{std::string("[tilesize_vram_map]VRAM Specified map not found(") +
                                           m.name + ")"});
    }
}

}  // namespace
