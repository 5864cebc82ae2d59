// The service's address document, a device table and the two model-folder files.

#include <gtest/gtest.h>

#include "src/base/update/DeviceModelUrl.h"
#include "src/base/update/ModelSizeInfo.h"
#include "src/base/update/ModelUpdateInfo.h"
#include "src/base/update/ModuleUrlControl.h"
#include "src/base/update/UpdateLogUrlControl.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using Texts = std::vector<std::string>;

// One text for two readers, each of which must skip what belongs to the other. It mixes usable
// lists with an empty list, a member without "urls", plain text and a number among the addresses.
const char* const kAddressDocument = R"({
  "models": {"urls": ["http://m1/", "http://m2/"], "other": 1},
  "upgrade_exe": {"urls": ["http://u1/", 7]},
  "empty": {"urls": []},
  "nourls": {"x": ["http://n/"]},
  "plain": "text",
  "upgradelog": {"en": ["http://log/en"], "fr": [], "ja": "no"},
  "curversionNum": "2.3.1",
  "promotion1": {"en": ["http://promo/en"], "de": ["http://promo/de1", "http://promo/de2"]}
})";

TEST(ServiceDocumentsTest, OneAddressDocumentFillsBothReaders) {
    ModuleUrlControl modules;
    modules.Parse(kAddressDocument);
    // The number 7 is dropped from "upgrade_exe" while its text neighbour stays. Members without a
    // usable "urls" list, such as "empty", "nourls" and "plain", get no entry at all.
    EXPECT_EQ(modules.mUrls, (std::map<std::string, Texts>{{"models", {"http://m1/", "http://m2/"}},
                                                           {"upgrade_exe", {"http://u1/"}}}));
    EXPECT_EQ(modules.GetModelUrls(), (Texts{"http://m1/", "http://m2/"}));

    UpdateLogUrlControl logs;
    logs.Parse(kAddressDocument);
    EXPECT_EQ(logs.mCurVersionNum, "2.3.1");
    // Of the three languages only "en" is kept: "fr" has an empty list and "ja" is no list.
    EXPECT_EQ(logs.mUpgradeLogUrls.size(), 1u);
    // A language without addresses falls back to "en". That covers both "de", which is absent, and
    // "fr", which is present but empty.
    EXPECT_EQ(logs.GetUpgradeLogUrls("de"), Texts{"http://log/en"});
    EXPECT_EQ(logs.GetUpgradeLogUrls("fr"), Texts{"http://log/en"});
    EXPECT_EQ(logs.GetPromotionUrls("de"), (Texts{"http://promo/de1", "http://promo/de2"}));
    EXPECT_EQ(logs.GetPromotionUrls("zh"), Texts{"http://promo/en"});

    // The fallback goes to "en" and no further: with "ja" alone, asking for "de" yields an empty
    // list.
    UpdateLogUrlControl none;
    none.Parse(R"({"upgradelog":{"ja":["http://log/ja"]}})");
    EXPECT_TRUE(none.GetUpgradeLogUrls("de").empty());
    EXPECT_TRUE(none.GetPromotionUrls("en").empty());

    ModuleUrlControl noModels;
    noModels.Parse(R"({"upgrade_exe":{"urls":["http://u1/"]}})");
    EXPECT_TRUE(noModels.GetModelUrls().empty());
}

TEST(ServiceDocumentsTest, BadRootsAndBadTextFail) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Valid JSON with the wrong root and text that does not parse give different messages: the
    // array and the string are a bad value, the cut-off object a bad file.
    for (const Case& c : {Case{"[1]", "Invalid json value"}, Case{"\"x\"", "Invalid json value"},
                          Case{"{\"a\":", "Invalid json file"}}) {
        SCOPED_TRACE(c.text);
        ModuleUrlControl modules;
        try {
            modules.Parse(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const BvException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        UpdateLogUrlControl logs;
        EXPECT_THROW(logs.Parse(c.text), BvException);
    }
    // These two readers are more lenient: a root that is no object leaves their tables empty and
    // throws nothing.
    DeviceModelUrl devices;
    devices.Parse("[\"default\"]");
    EXPECT_TRUE(devices.mModelUrls.empty());
    ModelSizeInfo sizes;
    sizes.Parse("3");
    EXPECT_TRUE(sizes.mSizes.empty());
}

// "n" is skipped because its value is a number. "default" appears twice and the first value, "v1",
// wins over "later".
TEST(ServiceDocumentsTest, DeviceTableKeepsTextMembers) {
    DeviceModelUrl devices;
    devices.Parse(R"({"default":"v1","nvidia_30":"v2_trt","n":3,"default":"later"})");
    EXPECT_EQ(devices.mModelUrls,
              (std::map<std::string, std::string>{{"default", "v1"}, {"nvidia_30", "v2_trt"}}));
}

TEST(ServiceDocumentsTest, ModelConfigurationKeepsTheFirstTwoTexts) {
    ModelUpdateInfo info;
    info.Parse(R"({"models":{"z":["z.brp","md5z","extra"],"a":["a.brp","md5a"],"one":["only"],
                   "num":["x",2],"obj":{},"a":["again","again"]},"other":1})");
    using Pair = std::pair<std::string, std::string>;
    // Entries need two texts: "one" is too short, "num" has a number in second place and "obj" is
    // no list. The third text of "z" is ignored, and the second "a" does not replace the first.
    EXPECT_EQ(info.mModels,
              (std::map<std::string, Pair>{{"a", {"a.brp", "md5a"}}, {"z", {"z.brp", "md5z"}}}));
    // The list keeps the document's order, z before a, whereas the map sorts by name.
    EXPECT_EQ(info.mModelList, (std::vector<Pair>{{"z.brp", "md5z"}, {"a.brp", "md5a"}}));

    for (const char* text : {R"({"other":{}})", "[]"}) {
        ModelUpdateInfo missing;
        try {
            missing.Parse(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (const SerializationException& e) {
            EXPECT_STREQ(e.what(), "No \"models\" found in json file");
        }
    }
    // A "models" member of the wrong type counts as present but empty; the exception is for
    // documents that lack it.
    ModelUpdateInfo notObject;
    notObject.Parse(R"({"models":[1,2]})");
    EXPECT_TRUE(notObject.mModels.empty());
}

TEST(ServiceDocumentsTest, SizeTableReadsHexadecimalTexts) {
    ModelSizeInfo sizes;
    // The second text is read as hexadecimal: 1f4 is 1*256 + 15*16 + 4 = 500. Text that is not
    // wholly a number of 64 bits gives 0, so "1fzz" does not become 1f, and the 17 digits of "f"
    // and the sign of "h" give 0 too. Without a second text, as in "c", "g" and "i", there is no
    // entry.
    sizes.Parse(R"({"a":["x","1f4"],"b":["x","zz"],"c":["x"],"d":["x","1fzz"],"e":["x","FFFFFFFFFFFFFFFF"],
                    "f":["x","10000000000000000"],"g":["x",500],"h":["x","-1"],"i":"1f4"})");
    EXPECT_EQ(sizes.mSizes, (std::map<std::string, uint64_t>{
                                {"a", 500}, {"b", 0}, {"d", 0}, {"e", UINT64_MAX}, {"f", 0}, {"h", 0}}));
}

TEST(ServiceDocumentsTest, NothingIsWrittenBack) {
    ModuleUrlControl modules;
    modules.Parse(kAddressDocument);
    UpdateLogUrlControl logs;
    logs.Parse(kAddressDocument);
    DeviceModelUrl devices;
    devices.Parse(R"({"default":"v1"})");
    ModelUpdateInfo models;
    models.Parse(R"({"models":{"a":["a","b"]}})");
    ModelSizeInfo sizes;
    sizes.Parse(R"({"a":["a","10"]})");
    // The records are filled first and then written through their common base, so the empty object
    // is not just the result of having no data.
    for (SerializationBase* record :
         std::initializer_list<SerializationBase*>{&modules, &logs, &devices, &models, &sizes})
        EXPECT_EQ(record->ToJsonString(), "{}");
}

}  // namespace
