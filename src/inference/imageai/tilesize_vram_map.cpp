#include "src/inference/imageai/tilesize_vram_map.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "src/inference/imageai/ModelText.h"
#include "src/foundation/utils/Logging.h"

namespace {

using Row = std::pair<int64_t, int32_t>;  // memory -> edge

const char* const kFallbackTable = "onnx_smooth_v2_cpu_x4_map";

// Rows inserted in the listed order: the first row of a repeated memory key wins.
TileSizeTable FromRows(std::initializer_list<Row> rows) {
    TileSizeTable table;
    for (const Row& row : rows) table.emplace(row.first, row.second);
    return table;
}

// A table listing the edges first, first + 32, ... with the given memory figures in that order.
TileSizeTable FromEdgeSteps(int32_t firstEdge, std::initializer_list<int64_t> memories) {
    TileSizeTable table;
    int32_t edge = firstEdge;
    for (int64_t memory : memories) {
        table.emplace(memory, edge);
        edge += 32;
    }
    return table;
}

// A long table with one row per `step` of edge between measured anchor rows (edge, memory).
// Memory needed by a tile grows with its area, so rows between two anchors are interpolated
// linearly in edge squared; the anchors themselves are kept exactly.
TileSizeTable FromAnchors(int32_t step, std::initializer_list<std::pair<int32_t, int64_t>> anchorList) {
    const std::vector<std::pair<int32_t, int64_t>> anchors(anchorList);
    TileSizeTable table;
    for (size_t i = 0; i + 1 < anchors.size(); ++i) {
        const auto [e0, m0] = anchors[i];
        const auto [e1, m1] = anchors[i + 1];
        const double a0 = static_cast<double>(e0) * e0;
        const double a1 = static_cast<double>(e1) * e1;
        for (int32_t edge = e0; edge < e1; edge += step) {
            const double area = static_cast<double>(edge) * edge;
            const double memory = static_cast<double>(m0) + (m1 - m0) * (area - a0) / (a1 - a0);
            table.emplace(static_cast<int64_t>(std::llround(memory)), edge);
        }
    }
    table.emplace(anchors.back().second, anchors.back().first);
    return table;
}

std::unordered_map<std::string, TileSizeTable> BuildTables() {
    std::unordered_map<std::string, TileSizeTable> maps;
    auto twin = [&maps](const std::string& prefix, const std::string& device, int scale,
                        TileSizeTable table) {
        const std::string tail = "_v2_" + device + "_x" + std::to_string(scale) + "_map";
        maps[prefix + "_smooth" + tail] = table;
        maps[prefix + "_moreDetail" + tail] = std::move(table);
    };

    // ONNX Runtime, version 2 (shared by smooth and moreDetail).
    twin("onnx", "gpu", 1,
         FromAnchors(32, {{128, 187}, {512, 489}, {1024, 1462}, {2048, 5352}, {4096, 20891}}));
    twin("onnx", "gpu", 2, FromAnchors(16, {{128, 252}, {512, 1441}, {1024, 5266}, {2048, 20570}}));
    twin("onnx", "gpu", 4, FromAnchors(8, {{64, 248}, {512, 5245}, {1024, 20485}}));
    twin("onnx", "cpu", 1,
         FromAnchors(32, {{288, 265}, {512, 664}, {1024, 2274}, {2048, 7654}, {3584, 33362}}));
    twin("onnx", "cpu", 2,
         FromAnchors(16, {{144, 262}, {176, 394}, {192, 394}, {256, 661}, {768, 5459}, {1968, 33276}}));
    twin("onnx", "cpu", 4, FromAnchors(8, {{64, 263}, {512, 10780}, {1016, 33252}}));
    // OpenVINO, version 2.
    twin("openvino", "cpu", 1,
         FromAnchors(32, {{64, 592}, {512, 740}, {1024, 1207}, {2048, 3077}, {4096, 10554}}));
    twin("openvino", "cpu", 2,
         FromAnchors(16, {{64, 597}, {512, 1176}, {1024, 2959}, {2048, 10087}, {2064, 10241}}));
    twin("openvino", "cpu", 4, FromAnchors(8, {{64, 624}, {512, 2928}, {1024, 9968}, {1440, 19141}}));
    twin("openvino", "gpu", 1,
         FromAnchors(32, {{64, 894}, {512, 1098}, {1024, 1902}, {2048, 5147}, {3264, 11676}}));
    twin("openvino", "gpu", 2, FromAnchors(16, {{64, 194}, {512, 1171}, {1024, 4235}, {2032, 15572}}));
    twin("openvino", "gpu", 4, FromAnchors(8, {{64, 242}, {512, 4145}, {1016, 15697}}));
    // TensorRT, version 2.
    twin("trt", "gpu", 1, FromRows({{639, 768}}));
    twin("trt", "gpu", 2, FromRows({{1675, 768}, {3309, 1152}, {5667, 1536}}));
    twin("trt", "gpu", 4, FromRows({{1643, 384}, {3295, 576}, {5634, 768}, {8629, 1280}, {9200, 1024}}));

    maps["onnx_photo_v3_cpu_x1_map"] = FromRows({{1253, 768}, {4448, 1152}, {5535, 1536}});
    maps["onnx_photo_v3_cpu_x2_map"] = FromRows({{2312, 512}, {5509, 768}, {18259, 1152}});
    maps["onnx_photo_v3_gpu_x1_map"] = FromRows({{1403, 768}, {2481, 1152}, {4623, 1536}});
    maps["onnx_photo_v3_gpu_x2_map"] = FromRows({{2448, 512}, {4557, 768}, {8618, 1152}});
    maps["onnx_smooth_v3_cpu_x1_map"] = FromRows({{1143, 768}});
    maps["onnx_smooth_v3_cpu_x2_map"] = FromRows({{1457, 384}, {2976, 576}, {5393, 768}});
    maps["onnx_smooth_v3_cpu_x4_map"] = FromRows({{2100, 320}, {3825, 384}, {9404, 576}});
    maps["onnx_smooth_v3_gpu_x1_map"] = FromRows({{1345, 768}});
    maps["onnx_smooth_v3_gpu_x2_map"] = FromRows({{1393, 384}, {2452, 576}, {4574, 768}});
    maps["onnx_smooth_v3_gpu_x4_map"] = FromRows({{2387, 320}, {4450, 384}, {8702, 576}});
    maps["openvino_photo_v3_cpu_x1_map"] = FromRows({{1207, 768}, {1737, 1152}, {2477, 1536}});
    maps["openvino_photo_v3_cpu_x2_map"] = FromRows({{1506, 512}, {2409, 768}, {4440, 1152}});
    maps["openvino_photo_v3_gpu_x1_map"] = FromRows({{1108, 768}, {1973, 1152}, {3199, 1536}});
    maps["openvino_photo_v3_gpu_x2_map"] = FromRows({{1618, 512}, {2639, 768}, {6608, 1152}});
    maps["openvino_smooth_v3_cpu_x1_map"] = FromRows({{903, 768}});
    maps["openvino_smooth_v3_cpu_x2_map"] = FromRows({{1099, 384}, {1787, 576}, {2751, 768}});
    maps["openvino_smooth_v3_cpu_x4_map"] = FromRows({{1406, 320}, {1853, 384}, {3699, 576}});
    maps["openvino_smooth_v3_gpu_x1_map"] = FromRows({{842, 768}});
    maps["openvino_smooth_v3_gpu_x2_map"] = FromRows({{926, 384}, {1948, 576}, {3301, 768}});
    maps["openvino_smooth_v3_gpu_x4_map"] = FromRows({{1622, 320}, {2282, 384}, {4921, 576}});
    maps["trt_smooth_v3_gpu_x1_map"] = FromRows({{739, 768}});
    maps["trt_smooth_v3_gpu_x2_map"] = FromRows({{835, 384}, {1451, 576}, {2337, 768}});
    maps["trt_smooth_v3_gpu_x4_map"] = FromRows({{1227, 320}, {1647, 384}, {3360, 576}});
    maps["trt_moreDetail_v3_gpu_x1_map"] = FromRows({{669, 576}, {895, 768}});
    maps["trt_moreDetail_v3_gpu_x2_map"] = FromRows({{1281, 576}, {2009, 768}, {4172, 1152}});
    maps["trt_moreDetail_v3_gpu_x4_map"] =
        FromRows({{1645, 384}, {3297, 576}, {5687, 768}, {8657, 1280}, {9783, 1024}});
    maps["trt_photo_v3_gpu_x1_map"] = FromRows({{753, 768}, {1267, 1152}, {2011, 1536}});
    maps["trt_photo_v3_gpu_x2_map"] = FromRows({{1075, 512}, {2002, 768}, {4076, 1152}});
    maps["coreml_smooth_v2_cpu_x1_map"] = FromRows({{1024, 768}});
    maps["coreml_smooth_v2_cpu_x2_map"] = FromRows({{2400, 576}, {4000, 768}});
    maps["coreml_smooth_v2_cpu_x4_map"] = FromRows({{3584, 384}, {7168, 576}, {20480, 768}});
    maps["coreml_moreDetail_v2_cpu_x1_map"] = FromRows({{2048, 1152}});
    maps["coreml_moreDetail_v2_cpu_x2_map"] = FromRows({{2048, 576}, {3072, 768}, {5120, 1152}});
    maps["coreml_moreDetail_v2_cpu_x4_map"] =
        FromRows({{2867, 384}, {4915, 512}, {6656, 576}, {14336, 768}, {20480, 1024}, {30000, 1280}});
    maps["coreml_photo_v3_cpu_x1_map"] = FromRows({{1700, 768}, {3580, 1152}, {6144, 1536}});
    maps["coreml_photo_v3_cpu_x2_map"] = FromRows({{2867, 512}, {6144, 768}, {13312, 1152}});
    maps["coreml_smooth_v3_cpu_x1_map"] = FromRows({{1500, 768}});
    maps["coreml_smooth_v3_cpu_x2_map"] = FromRows({{6000, 768}});
    maps["coreml_smooth_v3_cpu_x4_map"] = FromRows({{11000, 576}});
    maps["coreml_moreDetail_v3_cpu_x1_map"] = FromRows({{1000, 384}, {1300, 576}, {3000, 768}});
    maps["coreml_moreDetail_v3_cpu_x2_map"] = FromRows({{4000, 576}, {6200, 768}, {11000, 1152}});
    maps["coreml_moreDetail_v3_cpu_x4_map"] =
        FromRows({{4400, 384}, {8000, 576}, {21000, 768}, {28000, 1280}, {30000, 1024}});

    // moreDetail version 3: edges 128, 160, ... in steps of 32.
    maps["onnx_moreDetail_v3_cpu_x1_map"] =
        FromEdgeSteps(128, {622,  623,  623,  623,  625,  625,  624,  653,  671,  708,  710,
                            748,  795,  1054, 1117, 1056, 1085, 1147, 1215, 1272, 1587, 1666,
                            1764, 1760, 1892, 1942, 2034, 2127, 2233, 2220, 2816, 2997, 3139});
    maps["onnx_moreDetail_v3_cpu_x2_map"] =
        FromEdgeSteps(128, {393,  407,  447,  624,  646,  726,  928,  1024, 1119, 1458, 1628,
                            1607, 1767, 2033, 2086, 2788, 3047, 3518, 3798, 4094, 4611, 4758,
                            5196, 5503, 5864, 6511, 6918, 7334, 7769, 8186, 8551, 9003, 10282});
    maps["onnx_moreDetail_v3_cpu_x4_map"] =
        FromEdgeSteps(128, {532,   652,   924,   1089,  1616,  1852,  2011,  2905,  3597,  4138,  4733,
                            5401,  6078,  7038,  7810,  8528,  10074, 11057, 12058, 12968, 13866, 14955,
                            16106, 17087, 20604, 22102, 23810, 24846, 26393, 27022, 27940, 27910, 28250});
    maps["onnx_moreDetail_v3_gpu_x1_map"] =
        FromEdgeSteps(128, {282,  351,  379,  369,  367,  408,  521,  517,  566,  565,  717,
                            719,  724,  880,  881,  1183, 1190, 1187, 1187, 1512, 1515, 1514,
                            1514, 2130, 2161, 2135, 2139, 2138, 2142, 2781, 2781, 2782, 2783});
    maps["onnx_moreDetail_v3_gpu_x2_map"] =
        FromEdgeSteps(128, {329,  354,  426,  509,  656,  804,  831,  1115, 1120, 1438, 1473,
                            2048, 2057, 2056, 2697, 2770, 2770, 3915, 3916, 3917, 3917, 5202,
                            5200, 5346, 5354, 7481, 7655, 7656, 7633, 7640, 7660, 7659, 10210});
    maps["onnx_moreDetail_v3_gpu_x4_map"] =
        FromEdgeSteps(128, {487,   803,   1090,  1431,  1447,  2011,  2715,  2719,  3869,  3865,  5270,
                            5272,  5285,  7571,  7572,  7765,  10393, 10441, 10401, 14975, 14973, 15004,
                            14994, 15425, 20646, 20663, 20663, 20664, 20668, 29820, 29832, 29824, 29820});
    maps["openvino_moreDetail_v3_cpu_x1_map"] =
        FromEdgeSteps(128, {968,  969,  969,  969,  969,  970,  971,  983,  1006, 1033, 1061,
                            1101, 1126, 1173, 1208, 1248, 1289, 1332, 1384, 1432, 1480, 1537,
                            1586, 1648, 1704, 1768, 1832, 1899, 1969, 2037, 2117, 2188, 2264});
    maps["openvino_moreDetail_v3_cpu_x2_map"] =
        FromEdgeSteps(128, {633,  665,  701,  749,  809,  875,  945,  1020, 1100, 1195, 1286,
                            1396, 1511, 1630, 1755, 1893, 2035, 2181, 2340, 2506, 2674, 2857,
                            3036, 3227, 3438, 3644, 3851, 4080, 4303, 4541, 4786, 5033, 5291});
    maps["openvino_moreDetail_v3_cpu_x4_map"] =
        FromEdgeSteps(128, {641,  753,  885,  1035,  1214,  1417,  1648,  1895,  2163,  2464,  2785,
                            3127, 3500, 3895, 4310,  4752,  5212,  5701,  6212,  6748,  7303,  7881,
                            8496, 9119, 9770, 10448, 11148, 11874, 12621, 13388, 14190, 15011, 15846});
    maps["openvino_moreDetail_v3_gpu_x1_map"] =
        FromEdgeSteps(128, {517,  535,  557,  588,  613,  650,  691,  736,  779,  832,  892,
                            997,  1018, 1087, 1164, 1243, 1317, 1409, 1494, 1579, 1681, 1776,
                            1887, 1991, 2102, 2221, 2342, 2464, 2595, 2733, 2871, 3013, 3156});
    maps["openvino_moreDetail_v3_gpu_x2_map"] =
        FromEdgeSteps(128, {454,  516,  591,  682,  781,  898,  1027, 1172, 1330, 1500, 1682,
                            1882, 2092, 2318, 2556, 2808, 3074, 3354, 3647, 3954, 4273, 4609,
                            4956, 5317, 5694, 6081, 6480, 6900, 7328, 7823, 8229, 8698, 9182});
    maps["openvino_moreDetail_v3_gpu_x4_map"] =
        FromEdgeSteps(128, {636,  842,  1093, 1390, 1730, 2118, 2549,  3027,  3550,  4119, 4734,
                            5429, 6139, 6849, 7697, 8486, 9372, 10377, 11361, 12392, 13468});
    return maps;
}

// The shipped super-resolution models (models/sr_x1, sr_x2, sr_x4 and the x2/x4 networks for
// compressed sources), from `model_memory` on an 8-thread machine with the engine's CPU session
// settings (the 8-block x4 rows on two threads of it, where the 4-block rows read within 2 MB; the
// 8-block x2 rows on four, where the 6-block rows read within 1 MB).
// Each anchor is the peak of one run at a square edge, the float planes of input and output
// included; where the runtime's arena made a larger edge read lower, the larger edge keeps the
// smaller one's bytes per pixel. Rows between anchors follow edge squared.
// Where the rows stop: a run of the model alone takes the same time per pixel from about 450
// pixels up.
// - x2 and x4 run windows that overlap by only twice the model's reach (ModelReach), so smaller
//   tiles cost little beyond the picture's own pixels (the 8-block networks' reach of 19 costs more
//   than the 11 of the 4-block x4 start: at 1920x1080 model input 1.116 of the picture in 3 x 3
//   windows of 666x386 against 1.066 in 655x375, 1.197 in the 5 x 4 of 415x299 they run two at a
//   time). x4
//   stops at 640: a 1920x1080 pass runs 4 x 3 windows of 509x386 two at a time (model input 1.137
//   of the picture against 1.197 in the 5 x 4 of 415x299 the rows stopping at 512 gave) in 0.92-0.98
//   of one whole-picture call's time (1.00-1.06 before) and holds 0.25-0.30 of that call's memory
//   (`bench_super_resolution`: +529 to +643 MB against +2113 to +2177; before +340 to +431). A row at
//   704 would give 5 x 2 of 415x559 (1.119) at +667 MB. x2 stops at 608: at 1920x1080
//   the windows two at a time (as the program runs them) are 7 x 2 of 307x559 (model input 1.159 of
//   the picture) where 576 allows 4 x 4 of 509x299 (1.174). The row was set for the 6-block
//   networks' reach of 15, for which it allowed one at a time 3 x 2 windows of 660x555 (1.060; 576
//   4 x 2, 1.077); with the 8-block networks' reach of 19 those would be 666x559, past 608 x 608
//   pixels, so one at a time both rows give 4 x 2 of 509x559 (1.098). A row at 624 would bring the
//   3 x 2 back (1.077; the 8-block graph read 427 MB there, in line with 608) but not change the
//   windows two at a time at 1080p, so the rows stay where they were measured to stop.
// - x1 stops at 1152: its gate looks at the whole tile, so its tiles stay framed and blended, and
//   there the pass with two to six large tiles took 1.0-1.4 times one whole-picture run against
//   1.4-2.0 times with tiles capped at 576, at half of that run's memory or less.
std::unordered_map<std::string, TileSizeTable> BuildModelTables() {
    const TileSizeTable x1 = FromAnchors(32, {{64, 28},
                                              {128, 34},
                                              {192, 39},
                                              {256, 45},
                                              {320, 56},
                                              {384, 77},
                                              {448, 85},
                                              {512, 101},
                                              {576, 142},
                                              {640, 147},
                                              {704, 168},
                                              {768, 233},
                                              {832, 267},
                                              {960, 297},
                                              {1024, 327},
                                              {1088, 442},
                                              {1152, 491}});
    // The clean x2 network (sr_x2: 48 channels, 8 residual blocks, 19 convolutions, reach 19):
    // measured twice per edge on four threads (both runs within 1 MB; each row the larger figure; the
    // 6-block network it was before, measured the same way in the same session, read within 1 MB of
    // its rows, which were measured on eight). The 8-block graph holds up to 2 MB more than the
    // 6-block one at every edge, 64 as 608, so not in planes that grow with the window: its four more
    // convolutions' weights (0.3 MB) and the runtime's packed copies of them. As the 6-block graph, it
    // reads more at 592 and 608 than at 576, so those rows are what it read. The last row stays at 608
    // (see above).
    const TileSizeTable x2 = FromAnchors(16, {{64, 31},
                                              {128, 42},
                                              {192, 59},
                                              {256, 83},
                                              {320, 133},
                                              {384, 152},
                                              {448, 233},
                                              {512, 250},
                                              {576, 301},
                                              {592, 389},
                                              {608, 408}});
    // The x2 network for compressed sources (sr_x2_jpeg: 64 channels, the same 8 blocks and reach 19,
    // so the same windows with ample memory): measured the same way, both runs within 3 MB. Its
    // planes are a third wider, so a window holds more from 192 up (476 MB at 576 against 301). It
    // read 414 and 434 MB at 592 and 608, lower than 576's bytes per pixel, so those rows carry 576's.
    const TileSizeTable x2Wide = FromAnchors(16, {{64, 36},
                                                  {128, 50},
                                                  {192, 81},
                                                  {256, 102},
                                                  {320, 143},
                                                  {384, 230},
                                                  {448, 250},
                                                  {512, 314},
                                                  {576, 476},
                                                  {592, 503},
                                                  {608, 530}});
    // The x4 networks (sr_x4 and sr_x4_jpeg: 64 channels, 8 residual blocks, 19 convolutions, reach
    // 19) hold the same graph and share the rows: measured on the clean network twice per edge on two
    // threads (both runs within 1 MB; the 4-block network both were before, measured the same way in
    // the same session, read within 2 MB of its rows, which were measured on eight). The 8-block graph
    // holds 3-4 MB more than the 4-block one at every edge, 64 as 512, so not in planes that grow with
    // the window: about its eight more convolutions' weights (1.2 MB) and the runtime's packed copies
    // of them. It read 276 MB at 448 after 285 at 384 (the arena's steps): the row keeps the smaller
    // edge's figure, one above. Past 512 a run alone reads 1,900 bytes a pixel where below it read
    // 1,390 (576: 602 MB, twice the same); 640 read 532 MB in both runs, lower than 576's bytes per
    // pixel, so its row carries 576's (744 MB). Windows two at a time take half the area each and so
    // stay in the lower regime: two at the 640 row's half hold less than one run at 576.
    const TileSizeTable x4 = FromAnchors(
        8, {{64, 35},
            {128, 50},
            {192, 94},
            {256, 110},
            {320, 156},
            {384, 285},
            {448, 286},
            {512, 348},
            {576, 602},
            {640, 744}});
    std::unordered_map<std::string, TileSizeTable> maps;
    // The OpenVINO layer runs the same sessions on ONNX Runtime here, so it shares the rows.
    for (const char* prefix : {"onnx", "openvino"}) {
        const std::string head = prefix;
        maps[head + "_sr_x1_cpu_map"] = x1;
        maps[head + "_sr_x2_cpu_map"] = x2;
        maps[head + "_sr_x4_cpu_map"] = x4;
        maps[head + "_sr_x2_jpeg_cpu_map"] = x2Wide;
        maps[head + "_sr_x4_jpeg_cpu_map"] = x4;
        // The light networks (sr_x2_light and sr_x2_jpeg_light 32 channels x 6 blocks, sr_x4_light
        // and sr_x4_jpeg_light 48 x 6) are the same graph with narrower planes and fewer layers, so
        // at every edge they hold less than the network of their scale: its rows are their bounds,
        // and they get its windows rather than the fallback's framed tiles (1.35-1.71x one call).
        maps[head + "_sr_x2_light_cpu_map"] = x2;
        maps[head + "_sr_x2_jpeg_light_cpu_map"] = x2;
        maps[head + "_sr_x4_light_cpu_map"] = x4;
        maps[head + "_sr_x4_jpeg_light_cpu_map"] = x4;
    }
    return maps;
}

}  // namespace

const std::map<int32_t, std::string>& tilesize_vram_map::platform_prefix() {
    static const std::map<int32_t, std::string> prefixes = {
        {0, "onnx"}, {2, "openvino"}, {3, "trt"}, {4, "coreml"}};
    return prefixes;
}

const std::unordered_map<std::string, TileSizeTable>& tilesize_vram_map::vram_maps() {
    static const std::unordered_map<std::string, TileSizeTable> maps = BuildTables();
    return maps;
}

std::string tilesize_vram_map::TableName(int32_t platform, const std::string& style,
                                         const std::string& device, int32_t scale) {
    auto prefix = platform_prefix().find(platform);
    // A platform without tables gets a name no table has, so the lookup falls back like any other.
    const std::string head =
        prefix == platform_prefix().end() ? "platform" + std::to_string(platform) : prefix->second;
    std::string styleVersion;
    if (style.find('-') != std::string::npos)
        styleVersion = ReplaceAllCopy(style, "-", "_");
    else
        styleVersion = style + (style.find("photo") != std::string::npos ? "_v3" : "_v2");
    return head + "_" + styleVersion + "_" + device + "_x" + std::to_string(scale) + "_map";
}

TileSizeTable tilesize_vram_map::VRAM(int32_t platform, const std::string& style, const std::string& device,
                                      int32_t scale) {
    const std::string name = TableName(platform, style, device, scale);
    auto found = vram_maps().find(name);
    if (found != vram_maps().end()) return found->second;
    LOG_WARN("[tilesize_vram_map]VRAM Specified map not found(%s)", name.c_str());
    return vram_maps().at(kFallbackTable);
}

const std::unordered_map<std::string, TileSizeTable>& tilesize_vram_map::model_maps() {
    static const std::unordered_map<std::string, TileSizeTable> maps = BuildModelTables();
    return maps;
}

std::string tilesize_vram_map::ModelTableName(int32_t platform, const std::string& modelFile,
                                              const std::string& device) {
    auto prefix = platform_prefix().find(platform);
    const std::string head =
        prefix == platform_prefix().end() ? "platform" + std::to_string(platform) : prefix->second;
    return head + "_" + modelFile + "_" + device + "_map";
}

int32_t tilesize_vram_map::ModelReach(const std::string& modelFile) {
    // How far a change of an input pixel can change output bytes, in input pixels. sr_x1 is not here:
    // its gate is computed from the whole input, so any pixel of a window may change every output byte.
    // The x2 and x4 networks reach by their convolutions (3x3 layers: head, two per residual block,
    // fuse, tail; the skip branch's 5x5 reaches 2): all four networks 8 blocks, 19. The table holds
    // those bounds rather than what the probe measures on photographs (the 6-block x2 files the 8-block
    // ones grew from 13-14 of their 15), so no picture can show a seam where the probe's pictures
    // changed no byte; a copy of each graph whose every layer passes a change on measures the bound
    // exactly (ModelReachTest). The light networks have 6 blocks: 15.
    static const std::map<std::string, int32_t> reaches = {
        {"sr_x2", 19},       {"sr_x4", 19},       {"sr_x2_jpeg", 19},       {"sr_x4_jpeg", 19},
        {"sr_x2_light", 15}, {"sr_x4_light", 15}, {"sr_x2_jpeg_light", 15}, {"sr_x4_jpeg_light", 15}};
    auto found = reaches.find(modelFile);
    return found == reaches.end() ? -1 : found->second;
}

TileSizeTable tilesize_vram_map::ForModel(int32_t platform, const std::string& style, const std::string& modelFile,
                                          const std::string& device, int32_t scale, std::string* used) {
    if (!modelFile.empty()) {
        const std::string name = ModelTableName(platform, modelFile, device);
        auto found = model_maps().find(name);
        if (found != model_maps().end()) {
            if (used) *used = name;
            return found->second;
        }
    }
    if (used) {
        const std::string name = TableName(platform, style, device, scale);
        *used = vram_maps().count(name) != 0 ? name : kFallbackTable;
    }
    return VRAM(platform, style, device, scale);
}

int32_t tilesize_vram_map::ReadEdge(const TileSizeTable& table, int64_t memoryMB) {
    if (table.empty()) return 0;
    auto row = table.lower_bound(memoryMB);
    if (row != table.begin()) --row;
    return row->second;
}
