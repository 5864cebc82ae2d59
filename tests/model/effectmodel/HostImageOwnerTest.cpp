// A host image tells the resource that owns it when its picture changes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/HostImage.h"

namespace {

// Keeps the images it is notified about, in call order. CreateEffect hands back an empty pointer,
// as this test needs no effect.
class ObservingResource : public EffectResource {
public:
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override { return {}; }
    void OnHostImageUpdated(const std::shared_ptr<HostImage>& image) override { updates.push_back(image); }
    std::vector<std::shared_ptr<HostImage>> updates;
};

}  // namespace

TEST(HostImageOwnerTest, NotifyOwnerReachesTheOwningResource) {
    auto resource = std::make_shared<ObservingResource>();
    // The image takes its owner as a raw pointer, so resource must outlive the NotifyOwner call.
    auto image = HostImage::Create(resource.get(), "/a.png");
    image->NotifyOwner();
    ASSERT_EQ(resource->updates.size(), 1u);
    EXPECT_EQ(resource->updates[0], image);
}
