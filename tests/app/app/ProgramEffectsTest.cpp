// The program's own wiring against the media resources' default effect chains: every effect
// resource a chain asks for has a maker in the program, so no effect is left out of a block.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/EffectResourceMakers.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"

namespace {

std::string Fixture(const char* name) {
    std::string path(PM_MEDIA_FIXTURE_DIR);
    path += '/';
    path += name;
    return path;
}

// The uuids of the effects' resources in every attribute of the block.
std::vector<std::string> EffectResourceIds(const std::shared_ptr<BlockAttribute>& block) {
    std::vector<std::string> ids;
    if (!block) return ids;
    for (const auto& attribute : block->GetMediaAttributes()) {
        for (const auto& [group, effects] : attribute->GetEffectGroups()) {
            for (const auto& effect : effects) {
                std::shared_ptr<Resource> resource = effect ? effect->GetResource() : nullptr;
                ids.push_back(resource ? resource->GetUuid() : std::string("(none)"));
            }
        }
    }
    return ids;
}

}  // namespace

TEST(ProgramEffects, EveryEffectADefaultChainAsksForHasAMaker) {
    WireProgram();
    // A moving video asks for the whole chain (frame interpolation and stabilisation included), a
    // still picture for the rest, a subtitle file for its text chain.
    std::set<std::string> made;
    for (const char* name : {"clip2s.mp4", "one.png", "subs.lrc"}) {
        SCOPED_TRACE(name);
        auto media = std::make_shared<FFmpegResource>();
        ASSERT_TRUE(media->Load(Fixture(name)));
        for (const auto& block :
             {media->CreateDefaultVideoBlock(nullptr), media->CreateDefaultTextBlock(nullptr)}) {
            for (const std::string& id : EffectResourceIds(block)) {
                EXPECT_NE(id, "(none)");
                made.insert(id);
            }
        }
    }
    const std::vector<std::string> missed = EffectResourceMakers::Missed();
    std::string list;
    for (const std::string& name : missed) list += name + " ";
    EXPECT_TRUE(missed.empty()) << "left out of the default chains: " << list;
    // The effects the program once lacked are in the blocks it makes.
    for (const char* uuid : {"VideoLUT", "Mask", "MemcAI", "Blender"})
        EXPECT_EQ(made.count(uuid), 1u) << uuid;
}
