#pragma once
// The process-wide catalogue of the fonts text can use. It owns its faces for the life of the
// process and answers lookups by face key, by family and style and by character (fallback);
// before it is filled every lookup finds nothing and answers null. It is built once; afterwards
// it is only read, from any thread. A scan may run on a thread of its own: every reader waits for
// it to end.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/base/text/FontFamily.h"

namespace brevanti {

class ICharFont;

class FontList {
public:
    using Callback = std::function<void(const ICharFont*)>;

    // The one list the program's text uses.
    static FontList& Instance();

    // Separate lists exist only for tools and tests; the program uses Instance().
    FontList() = default;
    ~FontList();
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    // Builds the list from the fonts directly in each folder, for the user-interface language.
    // A folder that cannot be walked is logged and skipped. Only the first call builds; later
    // calls log a warning and change nothing, so the faces text points at stay alive.
    void Scan(const std::string& language, const std::vector<std::string>& folders, const Callback& callback);
    // Scan on a thread of its own, so a start-up need not wait for reading every font file; the
    // readers below wait for it instead.
    void ScanInBackground(const std::string& language, std::vector<std::string> folders);
    // The steps of Scan after the faces are collected: duplicates, order for the language,
    // unique display names, keys, fallback order and families. Once only, like Scan.
    void Build(const std::string& language, std::vector<std::unique_ptr<ICharFont>> faces);

    const std::vector<std::unique_ptr<ICharFont>>& Fonts() const {
        WaitScanned();
        return fonts;
    }
    const std::vector<std::unique_ptr<FontFamily>>& Families() const {
        WaitScanned();
        return families;
    }
    const std::string& Language() const {
        WaitScanned();
        return language;
    }
    // Whether a background scan is still reading the font files (asks without waiting). The scan
    // reads the process environment for every face (fontconfig, FreeType): a setenv meanwhile may
    // free the array it walks.
    bool ScanRunning() const { return scanPending.load(std::memory_order_acquire); }
    // The first font of the fallback order (most glyphs first); null when there are no fonts.
    ICharFont* DefaultFont() const;
    // The first font whose face key equals `key` exactly, else the default font.
    ICharFont* FindByKey(const std::string& key) const;
    // The first font whose family name contains `family` and, when `style` is not empty, whose
    // style name contains `style`, both ignoring case; else the default font.
    ICharFont* FindByFamilyStyle(const std::string& family, const std::string& style) const;
    // A font that has `code`, nearest in slant and then weight to `reference`. Without a
    // reference, the first of the fallback order that has it, or null; with one, the default
    // font when no font has it.
    ICharFont* FindFallback(const ICharFont* reference, uint32_t code) const;

private:
    // Returns at once unless a background scan runs; then when it has ended.
    void WaitScanned() const;
    void ScanFolders(const std::string& language, const std::vector<std::string>& folders,
                     const Callback& callback);
    void BuildList(const std::string& language, std::vector<std::unique_ptr<ICharFont>> faces);
    void RemoveDuplicates();
    void SortForLanguage(const std::string& tag);
    void MakeDisplayNamesUnique();
    void BuildFamilies();

    bool scanned = false;
    std::string language;
    std::vector<std::unique_ptr<ICharFont>> fonts;
    std::vector<ICharFont*> fallbackOrder;
    std::vector<std::unique_ptr<FontFamily>> families;
    mutable std::mutex scanMutex;
    mutable std::condition_variable scanEnded;
    std::atomic<bool> scanPending{false};
    std::thread scanThread;
};

// Whether `needle` occurs in `haystack`, comparing bytes after upper-casing both in the global
// locale. An empty needle is contained in every text.
bool ContainsNoCase(const std::string& haystack, const std::string& needle);

}  // namespace brevanti
