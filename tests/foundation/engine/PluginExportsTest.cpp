// The engine libraries show the loader nothing but their two entry points (and the ONNX Runtime
// engine its declaration that it takes image runs at once), and find ONNX Runtime beside themselves.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "tests/foundation/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// Names the toolchain may add to any shared library's dynamic symbol table.
const std::set<std::string> kToolchainNames = {"_init", "_fini", "_edata", "_end", "__bss_start"};

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::istringstream lines(RunCommand("nm -D --defined-only '" + path + "'"));
    std::set<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) {
            if (type != "A" && kToolchainNames.count(name) == 0) names.insert(name);
        }
    }
    return names;
}

TEST(PluginExportsTest, OnlyTheEntryPointsAreExported) {
    const std::pair<const char*, std::set<std::string>> libraries[] = {
        {"libDirectMlEngine.so", {"InitModule", "ReleaseModule", "ConcurrentImageRuns"}},
        {"libIntelEngine.so", {"InitModule", "ReleaseModule"}},
    };
    for (const auto& [library, exports] : libraries) {
        SCOPED_TRACE(library);
        std::string path = PM_TEST_BIN_DIR "/";
        path += library;
        EXPECT_EQ(DefinedDynamicSymbols(path), exports);
        const std::string dynamic = RunCommand("readelf -d '" + path + "'");
        EXPECT_NE(dynamic.find("(RUNPATH)            Library runpath: [$ORIGIN]"), std::string::npos)
            << dynamic;
    }
}

TEST(PluginExportsTest, LibrariesLoadByAbsolutePathWithTheirExports) {
    for (const char* library : {"libDirectMlEngine.so", "libIntelEngine.so"}) {
        SCOPED_TRACE(library);
        EngineLibrary loaded(library);
        ASSERT_NE(loaded.Init(), nullptr);
        ASSERT_NE(loaded.Release(), nullptr);
        IImageAIInference* engine = loaded.Init()();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->GetLastMessage(), "");
        loaded.Release()(engine);
        loaded.Release()(nullptr);
    }
}

}  // namespace
