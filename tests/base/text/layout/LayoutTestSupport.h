#pragma once
// Fills the process-wide font list once from a fixture folder of real Debian fonts, and finds
// its faces by file name. The folder lives until the program ends: layouts open faces by path.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "tests/base/text/TextTestSupport.h"
#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"

namespace texttest {

inline const std::string& LayoutFontFolder() {
    static std::once_flag once;
    static std::unique_ptr<TempFolder> folder;
    std::call_once(once, [] {
        folder = std::make_unique<TempFolder>();
        for (const FontFile* font : {&kDejaVuSans, &kDejaVuSansBold, &kDejaVuSansOblique, &kDejaVuSerif,
                                     &kNotoCjk, &kNotoEmoji, &kTerminus}) {
            folder->Add(*font);
        }
        brevanti::FontList::Instance().Scan("en", {folder->path}, [](const brevanti::ICharFont*) {});
    });
    return folder->path;
}

// The face of the fixture file (first face of a collection).
inline brevanti::ICharFont* LayoutFont(const std::string& fileName) {
    LayoutFontFolder();
    for (const auto& font : brevanti::FontList::Instance().Fonts()) {
        if (font->openIndex == 0 && font->path.size() > fileName.size() &&
            font->path.compare(font->path.size() - fileName.size(), fileName.size(), fileName) == 0) {
            return font.get();
        }
    }
    ADD_FAILURE() << fileName << " is not in the font list";
    return nullptr;
}

inline brevanti::StyledText Styled(const std::u32string& codes, brevanti::ICharFont* font, int size = 64) {
    return brevanti::MakeStyledChars(codes, font, size, 0xFFFFFFFF, false, 5);
}

}  // namespace texttest
