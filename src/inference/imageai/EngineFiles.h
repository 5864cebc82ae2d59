#pragma once
// The files in the program's folder that make up each inference engine. One table: the inference
// host loads the plug-ins it names, and the start-up detection tests every file of it before an
// engine is allowed. An empty file name is carried by another file on this platform: our
// OpenVINO runtime layer is linked into its engine, so the OpenVINO engine library stands for
// the runtime, front-end, TBB and device plug-in files.

#include <map>
#include <string>
#include <vector>

struct EngineFiles {
    std::vector<std::string> tensorRt;     // engine, CUDA runtime, TensorRT
    std::vector<std::string> onnxRuntime;  // engine, ONNX Runtime
    std::string directMl;                  // DirectML
    std::string openVinoEngine;
    std::string openVinoRuntime;
    std::string openVinoOnnxFrontend;
    std::string openVinoTbb;
    std::string openVinoCpuPlugin;
    std::string openVinoGpuPlugin;
    std::string openVinoNpuPlugin;
    // Platform id to engine plug-in (0 ONNX Runtime, 1 ONNX Runtime on CUDA, 2 OpenVINO, 3 TensorRT).
    std::map<int, std::string> plugins;

    // This platform's table.
    static const EngineFiles& platform();
};
