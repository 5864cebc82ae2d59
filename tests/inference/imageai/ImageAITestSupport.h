#pragma once
// Helpers of the inference host tests: captured log lines and fatal-check messages, model files
// held in memory, and catalogues parsed from JSON text that hand out those files.

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/inference/modelmanager/ModelFile.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

namespace imageaitest {

using LogCapture = testsupport::LogCapture;

// A model package held in memory: entries of (name, bytes).
class MemoryModelFile : public ModelFile {
public:
    MemoryModelFile(std::string key, std::vector<std::pair<std::string, std::string>> entries);
    int getFileCount() override;
    std::vector<std::string> getFileNames() override;
    ModelFileData getFileDataAt(int index) override;
    ModelFileData getFileData(const std::string& fileName) override;

private:
    std::vector<std::pair<std::string, std::string>> entries;
};

// A catalogue read from JSON text whose models are generated ONNX files: requestModel gives the
// file named by the model's entry (its file name plus ".onnx" in the test model folder).
class TestCatalogue : public ModelInfoJson {
public:
    explicit TestCatalogue(const std::string& json);
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override;
};

// The logged message of the fatal check `call` runs into, "(not logged)" when it logged no error,
// or "(no failure)" when it ran through.
template <typename Call>
std::string FatalMessage(Call call) {
    LogCapture log;
    try {
        call();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CHECK_FATAL");
        const auto errors = log.Messages(LOGLEVEL_ERROR);
        return errors.empty() ? "(not logged)" : errors.back();
    }
    return "(no failure)";
}

std::string ReadFileBytes(const std::string& path);
std::string ModelPath(const std::string& name);

}  // namespace imageaitest
