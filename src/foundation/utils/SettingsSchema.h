#pragma once
// Every declared user setting of config.json, once: key, kind, default and what it takes (see
// SettingKey). Code reads and writes these settings only through these declarations (SettingsAccess,
// or ConfigWin and CGlobal above it), never by spelling a key; the keys are the ones stored files
// already hold. Adding a setting: one line in SettingsSchema.cpp and one accessor here.

#include <string_view>
#include <vector>

#include "src/foundation/utils/SettingKey.h"

class SettingsSchema {
public:
    // Every declaration, in the order of the list.
    static const std::vector<const SettingKey*>& All();
    // The declaration of a key, or null.
    static const SettingKey* Find(std::string_view name);

    // Models, devices and the AI panel.
    static const SettingKey& AiDeviceName();
    static const SettingKey& ModelPath();
    static const SettingKey& ModelsBaseUrls();
    static const SettingKey& ModelsBaseUrlsNext();
    static const SettingKey& UseLocalModelOnly();
    // A style of the catalogue, e.g. "moreDetail-v3" (the windows take only "<style>-<version>").
    static const SettingKey& UseModel1();
    // -1 custom size, 1/2/4/8 times, 1000..4000 a resolution class.
    static const SettingKey& UseScale();
    static const SettingKey& UseTwoPass();
    // -1 (not set) or a size in pixels.
    static const SettingKey& CustomScaleW();
    static const SettingKey& CustomScaleH();
    static const SettingKey& ShowV2Model();
    static const SettingKey& FirChangModel();
    static const SettingKey& FaceEnhanEnabled();
    static const SettingKey& FaceEnhanBlend();
    static const SettingKey& HardwareList();
    // Seconds since the epoch of the first start.
    static const SettingKey& BuildDate();
    // MiB.
    static const SettingKey& ModelCacheBudget();

    // Export.
    static const SettingKey& ExpPath();
    static const SettingKey& ExpFormat();
    static const SettingKey& ExpQuality();
    static const SettingKey& ExpLeven();
    static const SettingKey& ExpExif();
    static const SettingKey& ExpOpenFolder();
    static const SettingKey& ExpShutdown();
    static const SettingKey& FastExportImg();

    // Folders, cache and logging.
    static const SettingKey& StoragedImagePath();
    static const SettingKey& SaveCache();
    static const SettingKey& SaveLog();
    static const SettingKey& LoadResPath();
    static const SettingKey& NoLoadExamplePictures();
    static const SettingKey& DefaultPreviewKeepScale();
    static const SettingKey& NextImageAutoRand();
    static const SettingKey& LoadPreResource();
    static const SettingKey& LoadPreResTip();

    // Network proxy.
    static const SettingKey& UserProxy();
    static const SettingKey& ProxyType();
    static const SettingKey& ProxyAddress();
    static const SettingKey& ProxyPort();
    static const SettingKey& ProxyUsername();
    static const SettingKey& ProxyPassword();

    // Windows and the image list.
    static const SettingKey& PlayTwoWin();
    static const SettingKey& ResHScale();
    static const SettingKey& ResVScale();
    static const SettingKey& ResVerModel();
    static const SettingKey& ResWidth();
    static const SettingKey& ResMode();
    static const SettingKey& ResSort();
    static const SettingKey& ResSortType();

    // News popup and the daily server fetch.
    static const SettingKey& PopShowDate();
    static const SettingKey& PopZeroDate();
    static const SettingKey& PopShowCount();
    static const SettingKey& PopNextRate();
    static const SettingKey& FetchDate();
    static const SettingKey& FetchLang();
    static const SettingKey& FetchVersion();
    static const SettingKey& LogUrls();
    static const SettingKey& PromotionUrls();

    // The export formats ExpFormat takes, in the order the export panel lists them.
    static const std::vector<std::string>& ExportFormats();
};
