// The resource list used from several threads at once (built with ThreadSanitizer too): the cell
// tree, the manager's loads against removals and checks, and the load manager's pool. Needs no
// data root: decoders are handed to the manager directly.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/decoders/image/IDecoderPlugin.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LoadManager.h"
#include "src/host/resources/LoadTask.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/EventManager.h"

namespace {

using namespace std::chrono_literals;

// The least a concrete cell needs. Clone goes through the copy constructor, so cloning the root in
// the first test exercises Cell's own copying while other threads change the tree.
class Node : public Cell {
public:
    explicit Node(const std::string& title) : Cell("") { SetTitle(title, false); }
    Node(const Node& source) : Cell(source) {}
    std::string GetType() const override { return "Node"; }
    CellPtr Clone(CellPtr& out) override {
        out = std::make_shared<Node>(*this);
        return out;
    }
    // Makes nothing from the string: the caller gets back the pointer it passed in, unchanged.
    CellPtr CreateCell(const std::string&, CellPtr& out) override { return out; }
};

class Stream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// A still image of 32x32 with no file behind it.
class Picture : public Resource {
public:
    // The title is what follows the last slash, so "/tmp/pics/p5.png" gives "p5.png". Without a
    // slash, rfind returns npos, adding 1 wraps to 0 and the whole path becomes the title.
    explicit Picture(const std::string& file) {
        SetType(kResourceImage);
        SetPath(file);
        SetTitle(file.substr(file.rfind('/') + 1));
        stream->width = 32;
        stream->height = 32;
    }
    bool Load(const std::string&) override { return true; }
    bool IsCompatibleWith(const std::shared_ptr<Resource>&) override { return false; }
    bool HasVideo() override { return true; }
    bool HasAudio() override { return false; }
    bool HasText() override { return false; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override { return stream; }
    std::shared_ptr<AudioStream> GetAudioStream() override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t) override { return {}; }
    std::shared_ptr<IDecoder> CreateDecoder() override { return {}; }
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override {
        return current;
    }
    void OnHostImageUpdated(const std::shared_ptr<HostImage>&) override {}

    // Created before the constructor body runs, which writes the size through it. GetVideoStream
    // shares this one object instead of making a new one.
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
};

class PictureDecoder : public IDecoderPlugin {
public:
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override { return formats; }
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value&) override { return {}; }
    // The sleep stretches a load so that other threads get a chance to overlap it. The path is
    // never opened, so a file that does not exist loads too, and no member is touched, so
    // concurrent calls share nothing here.
    std::shared_ptr<Resource> OpenResource(std::string path) override {
        std::this_thread::sleep_for(1ms);
        return std::make_shared<Picture>(path);
    }
    // GetSupportedExtensions returns a reference to this, so it has to live as long as the
    // decoder.
    std::vector<SupportedExtensionEntry> formats{
        SupportedExtensionEntry{2, {ExtensionGroup{"image", {".png"}}}}};
};

struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, hence a writable string and not a
        // literal. The unique name keeps parallel runs apart.
        std::string pattern = (std::filesystem::temp_directory_path() / "pm-res-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error, which would
        // terminate the program if it left a destructor.
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

TEST(ResourceThreads, OneTreeFromThreeThreads) {
    auto root = std::make_shared<Node>("root");
    // Holds a reference to each cell, so a cell taken out of the tree stays alive and can be added
    // again later.
    std::vector<std::shared_ptr<Node>> pool;
    for (int i = 0; i < 40; ++i) pool.push_back(std::make_shared<Node>("n" + std::to_string(i)));
    std::atomic<bool> stop{false};

    std::thread adder([&] {
        for (int round = 0; round < 300; ++round) {
            // 300 rounds over 40 cells offer each one seven or eight times, often while it is
            // still a child, which is when the catch below matters.
            auto& cell = pool[round % pool.size()];
            try {
                if (round % 3 == 0) {
                    uint64_t index = 0;
                    root->Insert(cell, index);
                } else {
                    root->Append(cell);
                }
            } catch (const std::exception&) {
                // Already in the list.
            }
            // Runs whether or not the cell was added, so titles change while the reader serializes
            // and reads them.
            cell->SetTitle("t" + std::to_string(round), round % 2 == 0);
        }
    });
    std::thread remover([&] {
        for (int round = 0; round < 300; ++round) {
            // 7 and 40 share no factor, so the steps 0, 7, 14, ... 35, 2 reach all 40 cells before
            // repeating, in a different order from the adder's. Some removals therefore meet cells
            // that are not in the tree.
            auto& cell = pool[(round * 7) % pool.size()];
            root->Remove(cell);
            if (auto first = root->At(0)) {
                try {
                    root->MoveToBack(first);
                } catch (const std::exception&) {
                    // Removed meanwhile.
                }
            }
            // Like Remove above, this stands outside the try: an exception leaving a thread
            // function would end the whole process.
            root->MoveUp(pool[round % pool.size()]);
        }
    });
    std::thread reader([&] {
        while (!stop.load()) {
            root->ToJsonString();
            root->ForEach([](const Cell::CellPtr& child) { return !child->GetTitle().empty(); });
            for (const auto& child : root->GetCells()) child->GetIndex();
            Cell::CellPtr copy;
            root->Clone(copy);
        }
    });
    adder.join();
    remover.join();
    // Set only after both writers are joined, so the reader can overlap all of their work. Joining
    // the reader before this would wait forever.
    stop = true;
    reader.join();

    const auto children = root->GetCells();
    // The interleaving differs from run to run, so only what must hold for any order is checked:
    // children name the root as owner, and there are no more of them than cells in the pool.
    for (const auto& child : children) EXPECT_EQ(child->GetOwner(), root);
    EXPECT_LE(children.size(), pool.size());
}

TEST(ResourceThreads, LoadsRemovalsAndChecksShareTheTree) {
    TempFolder temp;
    const std::string folder = temp.path + "/pics";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < 30; ++i) {
        files.push_back(folder + "/p" + std::to_string(i) + ".png");
        // The temporary stream closes at the end of the statement, so each file is complete before
        // the load starts.
        std::ofstream(files.back()) << i;
    }
    // Declared before the manager, and so destroyed after it, because the manager is given raw
    // pointers to it.
    PictureDecoder decoder;
    LocalResourceManager manager(nullptr, nullptr,
                                 [&](const std::string&) { return std::vector<IDecoderPlugin*>{&decoder}; });
    std::atomic<int> finished{0};
    auto done = [&](const ProgressBase* progress, void*) {
        // Counts only the two final states; other progress reports pass by. An exception counts as
        // well, so the wait below ends on a failed load too.
        if (progress->GetStatus() == ProgressBase::DONE || progress->GetStatus() == ProgressBase::EXCEPTION)
            ++finished;
        return true;
    };
    manager.LoadFiles({folder}, 8000, 8000, nullptr, false, done, nullptr);

    // The GUI thread removes what it sees and saves while the load adds.
    auto root = manager.GetRootFolder();
    // Bounds the wait: a load that never reports an end leaves the count at 0 and fails the
    // assertion after the loop instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (finished.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        if (auto sub = root->FindFolder(folder)) {
            auto cells = sub->GetCells();
            // With three cells the front one goes and two stay, so this loop never empties the
            // folder itself.
            if (cells.size() > 2) manager.RemoveResources({cells.front()}, sub);
        }
        manager.ToJsonString();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(finished.load(), 1);
    // Both files exist on disk, but the loop above may already have removed their cells from the
    // tree.
    manager.CheckMissingResources({files[5], files[6]}, false, nullptr, nullptr);
    manager.RemoveResources(root->GetCells(), nullptr);
    // Comes before the IsLoading check and Clear, so both run once the worker has gone idle.
    ASSERT_TRUE(manager.WaitWorkerIdle(20s));
    EXPECT_FALSE(manager.IsLoading());
    manager.Clear();
    EXPECT_EQ(manager.GetPackCount(), 0u);
}

TEST(ResourceThreads, WaitersFollowThePool) {
    TempFolder temp;
    PictureDecoder decoder;
    LoadManager loader([&](const std::string&) { return std::vector<IDecoderPlugin*>{&decoder}; });
    for (int i = 0; i < 12; ++i) {
        // These files are never created; the decoder makes a picture from the path alone.
        loader.AddTask(std::make_unique<LoadTask>(temp.path + "/t" + std::to_string(i) + ".png", "", ""));
    }
    ASSERT_TRUE(loader.Start());
    std::atomic<bool> stopped{false};
    for (const auto& task : loader.GetTasks()) {
        // Once stopped is set, a false return ends the loop, so tasks after the sixth need not
        // finish. One that does report finishing must still have succeeded.
        if (!task->WaitFinished([&] { return stopped.load(); })) break;
        EXPECT_EQ(task->GetState(), LoadTask::Succeed);
        EXPECT_NE(task->GetPack(), nullptr);
        if (task == loader.GetTasks()[5]) {
            // Set before Stop, so a wait that asks the predicate from here on already sees true.
            stopped = true;
            loader.Stop();
        }
    }
    // Also runs after the Stop inside the loop, so a second call has to be harmless.
    loader.Stop();
}
