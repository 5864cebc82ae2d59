/*
 * Turns one macro list into the accessor functions and the table of all settings. PM_SETTINGS
 * passes an accessor name and its declaration to the macro given as X: the first pass defines the
 * functions, the second collects their addresses, so the two cannot drift apart. Find searches
 * that table by stored key, and ExportFormats reads the allowed texts of one row. The header's
 * accessors are written by hand: a row without one there does not compile, and an accessor there
 * without a row fails to link once it is used.
 */
#include "src/foundation/utils/SettingsSchema.h"

#include <algorithm>

namespace {

// A custom size's longest side: what the image writers take (the decoders' side limit), not the
// graphics device's texture side, since pictures beyond it are enlarged on the host.
constexpr int kLongestSide = 65500;

// Every declaration, once: accessor name, then the declaration with the key stored files use.
#define PM_SETTINGS(X)                                                                                 \
    X(AiDeviceName, SettingKey::String("AI_DEVICE_NAME"))                                              \
    X(ModelPath, SettingKey::String("MODEL_PATH"))                                                     \
    X(ModelsBaseUrls, SettingKey::StringList("MODELS_BASE_URLS"))                                      \
    X(ModelsBaseUrlsNext, SettingKey::StringList("MODELS_BASE_URLS_NEXT"))                             \
    X(UseLocalModelOnly, SettingKey::Bool("UseLocalModelOnly", true))                                  \
    X(UseModel1, SettingKey::String("useModel1", "moreDetail-v3"))                                     \
    X(UseScale, SettingKey::IntOneOf("useScale", 2, {-1, 1, 2, 4, 8, 1000, 2000, 3000, 4000}))         \
    X(UseTwoPass, SettingKey::Bool("useTwoPass", false))                                               \
    X(CustomScaleW, SettingKey::Int("customScaleW", -1, 32, kLongestSide, {-1}))                       \
    X(CustomScaleH, SettingKey::Int("customScaleH", -1, 32, kLongestSide, {-1}))                       \
    X(ShowV2Model, SettingKey::Bool("showV2Model", true))                                              \
    X(FirChangModel, SettingKey::Bool("FirChangModel", false))                                         \
    X(FaceEnhanEnabled, SettingKey::Bool("FaceEnhanEnabled", false))                                   \
    X(FaceEnhanBlend, SettingKey::Int("FaceEnhanBlend", 1, 0, 2))                                      \
    X(HardwareList, SettingKey::StringList("HardwareList"))                                            \
    X(BuildDate, SettingKey::Int("BULIDDATA", 0, 0, INT_MAX))                                          \
    X(ModelCacheBudget, SettingKey::Int("MODEL_CACHE_BUDGET", 4096, 64, 1 << 20))                      \
    X(ExpPath, SettingKey::String("ExpPath"))                                                          \
    X(ExpFormat, SettingKey::String("ExpFormat", "PNG   [8 bits]",                                     \
                                    {"PNG   [8 bits]", "PNG   [16 bits]", "JPG", "WebP", "WebP [lossless]",    \
                                     "TIFF   [8 bits]", "TIFF   [16 bits]"}))                                \
    X(ExpQuality, SettingKey::Int("ExpQuality", 100, 1, 100))                                          \
    X(ExpLeven, SettingKey::Int("ExpLeven", 3, 0, 9))                                                  \
    X(ExpExif, SettingKey::Bool("ExpExif", false))                                                     \
    X(ExpOpenFolder, SettingKey::Bool("ExpOpenFolder", true))                                          \
    X(ExpShutdown, SettingKey::Bool("ExpShutdown", false))                                             \
    X(FastExportImg, SettingKey::Bool("FastExportImg", false))                                         \
    X(StoragedImagePath, SettingKey::String("STORAGED_IMAGE_PATH"))                                    \
    X(SaveCache, SettingKey::Bool("SaveCache", true))                                                  \
    X(SaveLog, SettingKey::String("saveLog"))                                                          \
    X(LoadResPath, SettingKey::String("loadResPath"))                                                  \
    X(NoLoadExamplePictures, SettingKey::StringList("NoLoadExamplePictures"))                          \
    X(DefaultPreviewKeepScale, SettingKey::Bool("DEFAULT_PREVIEW_KEEP_SCALE", true))                   \
    X(NextImageAutoRand, SettingKey::Bool("NextImageAutoRand", true))                                  \
    X(LoadPreResource, SettingKey::Bool("loadPreResource", true))                                      \
    X(LoadPreResTip, SettingKey::Bool("loadPreResTip", true))                                          \
    X(UserProxy, SettingKey::Bool("userProxy", false))                                                 \
    X(ProxyType, SettingKey::IntOneOf("ProxyType", 2, {0, 1, 2, 3, 4}))                                \
    X(ProxyAddress, SettingKey::String("ProxyAddress", "127.0.0.1"))                                   \
    X(ProxyPort, SettingKey::Int("ProxyPort", 1080, 1, 65535, {-1}))                                   \
    X(ProxyUsername, SettingKey::String("ProxyUsername"))                                              \
    X(ProxyPassword, SettingKey::String("ProxyPassword"))                                              \
    X(PlayTwoWin, SettingKey::Bool("playTwoWin", true))                                                \
    X(ResHScale, SettingKey::Double("ResHScale", 0.2, 0.0, 1.0))                                       \
    X(ResVScale, SettingKey::Double("ResVScale", 0.2, 0.0, 1.0))                                       \
    X(ResVerModel, SettingKey::Bool("resVerModel", true))                                              \
    X(ResWidth, SettingKey::Int("ResWidth", 60, 60, 140))                                              \
    X(ResMode, SettingKey::Int("ResMode", 0, 0, 1))                                                    \
    X(ResSort, SettingKey::Bool("ResSort", false))                                                     \
    X(ResSortType, SettingKey::Int("ResSortType", 0, 0, 2))                                            \
    X(PopShowDate, SettingKey::String("popShowDate", "2017-01-01"))                                    \
    X(PopZeroDate, SettingKey::String("popZeroDate"))                                                  \
    X(PopShowCount, SettingKey::Int("popShowCount", 0, 0, INT_MAX))                                    \
    X(PopNextRate, SettingKey::Bool("popNextRate", false))                                             \
    X(FetchDate, SettingKey::String("FetchDate"))                                                      \
    X(FetchLang, SettingKey::String("FetchLang", "en"))                                                \
    X(FetchVersion, SettingKey::String("FetchVersion"))                                                \
    X(LogUrls, SettingKey::StringList("LogUrls"))                                                      \
    X(PromotionUrls, SettingKey::StringList("PromotionUrls"))

}  // namespace

// Each declaration is made on first use, so no other file's static start-up depends on the order.
#define PM_SETTING_ACCESSOR(Accessor, declaration) \
    const SettingKey& SettingsSchema::Accessor() { \
        static const SettingKey key = declaration; \
        return key;                                \
    }
// The row for ResWidth becomes a function holding a static key with default 60 and range 60 to
// 140. C++ initialises such a local once, even with several threads calling, and later calls
// return the same object. The commas inside a declaration do no harm, as the parentheses of the
// SettingKey call keep it one macro argument. Accessor and stored key may differ, as with
// BuildDate and "BULIDDATA"; respelling the stored key would leave a user's existing value unread.
// Limits apply on access: UseScale reads a stored 3 as 2, and CustomScaleW turns 0 into 32 but
// keeps -1.
PM_SETTINGS(PM_SETTING_ACCESSOR)
#undef PM_SETTING_ACCESSOR

const std::vector<const SettingKey*>& SettingsSchema::All() {
// The call comes first, so this is the address of the key the accessor returns, not of the
// accessor itself. The comma at the end separates the rows, and the one after the last row is
// allowed in a braced list.
#define PM_SETTING_ADDRESS(Accessor, declaration) &Accessor(),
    // The first call to All runs all the accessors and so creates any declaration not yet made.
    // Storing plain pointers works because the keys are function statics, which are not moved or
    // copied afterwards; the vector owns none of them.
    static const std::vector<const SettingKey*> all = {PM_SETTINGS(PM_SETTING_ADDRESS)};
#undef PM_SETTING_ADDRESS
    return all;
}

// Goes by the stored key, not the accessor name: "BULIDDATA" finds a declaration and "BuildDate"
// gives null. The comparison covers the whole text and minds case, so "useScale" is found and
// "UseScale" is not. The scan stops at the first match, so two rows must not share a key.
const SettingKey* SettingsSchema::Find(std::string_view name) {
    for (const SettingKey* key : All())
        if (name == key->name) return key;
    // An undeclared key is an ordinary result here and is not logged; the caller has to test for
    // null before using the pointer.
    return nullptr;
}

const std::vector<std::string>& SettingsSchema::ExportFormats() {
    // Returns the very list that acceptsString checks, so a format taken from here is one
    // SetString will write. The reference stays valid because the vector belongs to the static
    // ExpFormat key. These texts are also the stored values, so changing one, even the three
    // spaces in "PNG   [8 bits]", makes a file holding the old text read as the default.
    return ExpFormat().stringAllowed;
}
