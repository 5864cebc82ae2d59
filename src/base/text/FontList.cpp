/*
 * Builds the font catalogue once and answers lookups from it. Scan and ScanInBackground collect
 * faces folder by folder in ScanFolders and hand them to BuildList, where Build enters directly
 * with ready faces. BuildList removes duplicates, sorts, names and indexes the faces, then derives
 * the fallback order and the families, which hold plain pointers into the owned list. Public entry
 * points first call WaitScanned, so they see either no scan or a finished one; the private steps
 * must not, since they also run on the scan thread.
 */
#include "src/base/text/FontList.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>

#include "src/base/text/CharFontFT.h"
#include "src/base/text/ICharFont.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SecureThread.h"

namespace brevanti {

namespace {

bool ByDisplayName(const ICharFont* a, const ICharFont* b) {
    return a->displayName < b->displayName;
}

std::string LanguageBase(const std::string& tag) {
    // "zh-cn" gives "zh"; a tag without a dash comes back whole, because substr accepts npos as
    // its length.
    return tag.substr(0, tag.find('-'));
}

}  // namespace

FontList& FontList::Instance() {
    static FontList list;
    return list;
}

FontList::~FontList() {
    // Destroying a thread that is still joinable would end the program, and the scan writes to
    // this object's members.
    if (scanThread.joinable()) scanThread.join();
}

void FontList::WaitScanned() const {
    // The acquire load pairs with the release store at the end of the scan: a reader that sees
    // false here also sees the finished lists, without taking the mutex.
    if (!scanPending.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(scanMutex);
    scanEnded.wait(lock, [this] { return !scanPending.load(std::memory_order_acquire); });
}

void FontList::Scan(const std::string& languageTag, const std::vector<std::string>& folders,
                    const Callback& callback) {
    WaitScanned();
    ScanFolders(languageTag, folders, callback);
}

void FontList::ScanInBackground(const std::string& languageTag, std::vector<std::string> folders) {
    WaitScanned();
    // A finished thread stays joinable until joined, and assigning a new thread over a joinable
    // one would end the program.
    if (scanThread.joinable()) scanThread.join();
    // Set before the thread starts, so a lookup made right after this call returns already waits.
    scanPending.store(true, std::memory_order_release);
    scanThread = std::thread([this, languageTag, folders = std::move(folders)] {
        SetThreadName("font-scan");
        // Behind start-up, not beside it: the scan (a third of a second of processor time) begins
        // while the GL set-up makes the main context and the window is shown and painted, and on a
        // machine with few free cores it took their time; nothing on that path waits for it.
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) != 0)
            LOG_INFO("the font scan keeps the normal priority");
        ScanFolders(languageTag, folders, [](const ICharFont*) {});
        // The flag changes under the mutex, so a reader cannot test it, miss the notification and
        // then sleep for good.
        std::lock_guard<std::mutex> lock(scanMutex);
        scanPending.store(false, std::memory_order_release);
        scanEnded.notify_all();
    });
}

void FontList::Build(const std::string& languageTag, std::vector<std::unique_ptr<ICharFont>> faces) {
    WaitScanned();
    BuildList(languageTag, std::move(faces));
}

void FontList::ScanFolders(const std::string& languageTag, const std::vector<std::string>& folders,
                           const Callback& callback) {
    if (scanned) {
        LOG_WARN("font list already built; a further scan changes nothing");
        return;
    }
    // Held during the walk as well, so a Scan started from the callback is refused.
    scanned = true;
    // The system font folder is not read: the program uses only the folders it is given.
    LOG_INFO("scan windows fonts:%ld", 0L);
    std::vector<std::unique_ptr<ICharFont>> collected;
    for (const std::string& folder : folders) {
        FontArray found;
        try {
            // When the walk throws, nothing is assigned: `found` stays empty and the next folder
            // is tried.
            found = ScanFontFolder(folder, callback);
        } catch (const std::exception& e) {
            LOG_WARN("font folder '%s' could not be read: %s", folder.c_str(), e.what());
        }
        LOG_INFO("scan extra fonts:%ld,%s", static_cast<long>(found.size()), folder.c_str());
        for (auto& font : found) collected.push_back(std::move(font));
    }
    // BuildList refuses to run while the flag is set, so it is cleared just before the hand-over
    // and set again there.
    scanned = false;
    BuildList(languageTag, std::move(collected));
}

void FontList::BuildList(const std::string& languageTag, std::vector<std::unique_ptr<ICharFont>> faces) {
    if (scanned) {
        LOG_WARN("font list already built; a further scan changes nothing");
        return;
    }
    scanned = true;
    fonts = std::move(faces);
    // The order of the steps matters. Duplicates go first, or a second copy would get a numbered
    // display name. Order indexes are given after the last sort, and the plain pointers in the
    // fallback order and the families are taken only once the set of faces is final.
    RemoveDuplicates();
    SortForLanguage(languageTag);
    language = languageTag;
    MakeDisplayNamesUnique();
    for (size_t i = 0; i < fonts.size(); ++i) {
        ICharFont& font = *fonts[i];
        font.SetOrderIndex(static_cast<int32_t>(i));
        font.Key();
        font.ApplyStyleNameWeight();
        // Computed here, not on first lookup, so lookups from several threads only read.
        font.styleCode = font.StyleCode();
    }
    fallbackOrder.clear();
    for (const auto& font : fonts) fallbackOrder.push_back(font.get());
    // Most glyphs first; faces with equal counts come in no particular order.
    std::sort(fallbackOrder.begin(), fallbackOrder.end(),
              [](const ICharFont* a, const ICharFont* b) { return a->GlyphCount() > b->GlyphCount(); });
    BuildFamilies();
    LOG_INFO("total get %ld font", static_cast<long>(fonts.size()));
}

// Two faces are the same when path text and face index both agree. The earliest is kept, and the
// others are destroyed when the list is replaced.
void FontList::RemoveDuplicates() {
    std::vector<std::unique_ptr<ICharFont>> kept;
    for (auto& font : fonts) {
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&font](const auto& earlier) {
            return earlier->faceIndex == font->faceIndex && earlier->path == font->path;
        });
        if (!duplicate) kept.push_back(std::move(font));
    }
    fonts = std::move(kept);
}

void FontList::SortForLanguage(const std::string& tag) {
    const std::string base = LanguageBase(tag);
    std::vector<std::unique_ptr<ICharFont>> first, second;
    for (auto& font : fonts) {
        // A face goes to the front group when one of its full names is in the interface language
        // or its base language. For "zh-cn" the base "zh" also accepts a name tagged "zh-tw", as
        // HasLang matches by prefix.
        const bool inLanguage =
            font->names && (font->names->HasLang(FontNames::FullNames, tag) ||
                            (base != tag && font->names->HasLang(FontNames::FullNames, base)));
        font->Localize(tag);
        (inLanguage ? first : second).push_back(std::move(font));
    }
    const auto byName = [](const auto& a, const auto& b) { return ByDisplayName(a.get(), b.get()); };
    std::sort(first.begin(), first.end(), byName);
    std::sort(second.begin(), second.end(), byName);
    fonts = std::move(first);
    for (auto& font : second) fonts.push_back(std::move(font));
}

// Only a list of pointers is sorted, so the order of the catalogue stays. Three faces called
// "Sans" become "Sans", "Sans (1)" and "Sans (2)".
void FontList::MakeDisplayNamesUnique() {
    std::vector<ICharFont*> sorted;
    for (const auto& font : fonts) sorted.push_back(font.get());
    // Stable so that the numbers follow the display order among equal names.
    std::stable_sort(sorted.begin(), sorted.end(), ByDisplayName);
    // The names are compared as they were before numbering began.
    size_t runStart = 0;
    std::vector<std::string> names;
    for (ICharFont* font : sorted) names.push_back(font->displayName);
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (names[i] != names[runStart]) runStart = i;
        if (i != runStart) sorted[i]->displayName += " (" + std::to_string(i - runStart) + ")";
    }
}

// The first face not yet placed opens a family and collects all later ones with the same local
// name, so families follow the order of their first members. The inner loop can start at i because
// earlier faces are already placed.
void FontList::BuildFamilies() {
    families.clear();
    std::vector<bool> placed(fonts.size(), false);
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (placed[i]) continue;
        auto family = std::make_unique<FontFamily>();
        family->name = fonts[i]->localFamily;
        for (size_t j = i; j < fonts.size(); ++j) {
            if (placed[j] || fonts[j]->localFamily != family->name) continue;
            placed[j] = true;
            family->fonts.push_back(fonts[j].get());
            // Anything heavier than 400 counts as bold here, so 500 does too.
            family->hasBold = family->hasBold || fonts[j]->weight > 400;
            family->hasItalic = family->hasItalic || fonts[j]->slant > 0;
        }
        std::sort(family->fonts.begin(), family->fonts.end(), [](const ICharFont* a, const ICharFont* b) {
            // Weight decides and slant breaks ties: 400 upright is 400000, 400 with slant 110 is
            // 400110, 700 upright is 700000.
            return a->weight * 1000 + a->slant < b->weight * 1000 + b->slant;
        });
        // The family lives on the heap, so this pointer stays valid when its owner moves into the
        // list below.
        for (ICharFont* font : family->fonts) font->family = family.get();
        families.push_back(std::move(family));
    }
}

ICharFont* FontList::DefaultFont() const {
    WaitScanned();
    return fallbackOrder.empty() ? nullptr : fallbackOrder.front();
}

ICharFont* FontList::FindByKey(const std::string& key) const {
    WaitScanned();
    for (const std::unique_ptr<ICharFont>& font : fonts) {
        if (font->faceKey == key) return font.get();
    }
    return DefaultFont();
}

ICharFont* FontList::FindByFamilyStyle(const std::string& family, const std::string& style) const {
    WaitScanned();
    for (const std::unique_ptr<ICharFont>& font : fonts) {
        // The family name is matched in part, and the first hit in catalogue order wins. An empty
        // family fits every font, leaving the choice to the style.
        if (ContainsNoCase(font->familyName, family) &&
            (style.empty() || ContainsNoCase(font->styleName, style))) {
            return font.get();
        }
    }
    return DefaultFont();
}

ICharFont* FontList::FindFallback(const ICharFont* reference, uint32_t code) const {
    WaitScanned();
    if (!reference) {
        for (ICharFont* font : fallbackOrder) {
            if (font->HasChar(code)) return font;
        }
        return nullptr;
    }
    // Faces of this list carry their style code from the scan; a foreign reference is computed.
    const int32_t wanted = reference->styleCode >= 0 ? reference->styleCode : reference->StyleCode();
    // Keeps the candidate with the smallest difference in style code. The comparison is strict, so
    // among equals the one earlier in the fallback order, with at least as many glyphs, stays:
    // distances 300, 100, 100 pick the second. An exact match ends the search.
    ICharFont* best = nullptr;
    int32_t bestDistance = 0;
    for (ICharFont* font : fallbackOrder) {
        if (!font->HasChar(code)) continue;
        const int32_t distance = std::abs(font->styleCode - wanted);
        if (distance == 0) return font;
        if (!best || distance < bestDistance) {
            best = font;
            bestDistance = distance;
        }
    }
    // The default font returned here lacks the character too, so a result does not prove that the
    // character can be drawn.
    return best ? best : DefaultFont();
}

bool ContainsNoCase(const std::string& haystack, const std::string& needle) {
    if (needle.empty()) return true;
    if (needle.size() > haystack.size()) return false;
    for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        size_t i = 0;
        // toupper is undefined for negative values other than EOF, so bytes above 127 must pass
        // through unsigned char. "ITALIC" is found in "Bold Italic" at start 5.
        while (i < needle.size() && std::toupper(static_cast<unsigned char>(haystack[start + i])) ==
                                        std::toupper(static_cast<unsigned char>(needle[i]))) {
            ++i;
        }
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace brevanti
