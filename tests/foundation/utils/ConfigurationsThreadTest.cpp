// The settings store shared between threads; also built and run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/Serialization.h"

namespace {

using testsupport::TempFolder;

std::string Key(int thread, int i) {
    // Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "t" + std::to_string(t).
    std::string key = "t";
    key.append(std::to_string(thread)).append("/k").append(std::to_string(i));
    return key;
}

TEST(ConfigurationsThreads, ThreadsShareOneStore) {
    TempFolder temp;
    const std::string file = temp / "config.json";
    auto store = CJsonConfigurations::Create();
    store->Load(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([store, t] {
            for (int i = 0; i < 200; ++i) {
                store->SetInt(Key(t, i), i);
                store->GetInt(Key(t, i), -1);
                if (i % 50 == 0) store->Save();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(store->Save());
    auto again = CJsonConfigurations::Create();
    again->Load(file);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(again->GetInt(Key(t, 199), -1), 199);
}

// The JSON methods every stored object has (text, parse, copy out, copy in) run beside a writer
// that keeps growing the document.
TEST(ConfigurationsThreads, JsonReadersAndParsersBesideAWriter) {
    TempFolder temp;
    auto store = CJsonConfigurations::Create();
    store->Load(temp / "config.json");
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            store->SetInt(Key(0, i), i);
            store->SetString(Key(1, i), std::string(40, 'x'));
        }
        writing = false;
    });
    std::atomic<int> unreadable{0};
    std::thread reader([&] {
        do {
            rapidjson::Document parsed;
            if (!ParseJson(store->ToJsonString().c_str(), parsed) || !parsed.IsObject()) ++unreadable;
            rapidjson::Document target;
            if (!store->Serialize(target).IsObject()) ++unreadable;
        } while (writing);
    });
    std::thread parser([&] {
        int round = 0;
        do {
            // Puts a copy of the document back, as a caller restoring settings would.
            rapidjson::Document copy;
            rapidjson::Value value = store->Serialize(copy);
            store->Unserialize(value);
            store->Parse(R"({"parsed":)" + std::to_string(round++) + "}");
        } while (writing);
    });
    writer.join();
    reader.join();
    parser.join();
    EXPECT_EQ(unreadable, 0);
    EXPECT_TRUE(store->SetInt("after", 1));
    EXPECT_EQ(store->GetInt("after", 0), 1);
    EXPECT_TRUE(store->Save());
}

}  // namespace
