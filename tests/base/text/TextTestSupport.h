#pragma once
// Fixture folders of real Debian fonts (linked, never the whole system) and a log capture.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

namespace texttest {

struct FontFile {
    const char* path;
    const char* package;
};

inline const FontFile kDejaVuSans{PM_FONT_DEJAVU_SANS, "fonts-dejavu-core"};
inline const FontFile kDejaVuSansBold{PM_FONT_DEJAVU_SANS_BOLD, "fonts-dejavu-core"};
inline const FontFile kDejaVuSansOblique{PM_FONT_DEJAVU_SANS_OBLIQUE, "fonts-dejavu-core"};
inline const FontFile kDejaVuSansExtraLight{PM_FONT_DEJAVU_SANS_EXTRALIGHT, "fonts-dejavu-extra"};
inline const FontFile kDejaVuSerif{PM_FONT_DEJAVU_SERIF, "fonts-dejavu-core"};
inline const FontFile kNotoCjk{PM_FONT_NOTO_CJK, "fonts-noto-cjk"};
inline const FontFile kNotoEmoji{PM_FONT_NOTO_EMOJI, "fonts-noto-color-emoji"};
inline const FontFile kTerminus{PM_FONT_TERMINUS, "fonts-terminus-otb"};
inline const FontFile kLohitDevanagari{PM_FONT_LOHIT_DEVANAGARI, "fonts-lohit-deva"};

// A fresh temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pm_text_XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Links (or copies) the font in under `name` (its own file name by default); fails the test
    // and names the package when the font is not installed.
    std::string Add(const FontFile& font, std::string name = {}, bool copy = false) {
        EXPECT_TRUE(std::filesystem::exists(font.path))
            << font.path << " is missing: install the Debian package " << font.package;
        if (name.empty()) name = std::filesystem::path(font.path).filename().string();
        const std::string target = path + "/" + name;
        std::error_code error;
        if (copy) {
            std::filesystem::copy_file(font.path, target, error);
        } else {
            std::filesystem::create_symlink(font.path, target, error);
        }
        EXPECT_FALSE(error) << target << ": " << error.message();
        return target;
    }

    std::string path;
};

using LogCapture = testsupport::LogCapture;

}  // namespace texttest
