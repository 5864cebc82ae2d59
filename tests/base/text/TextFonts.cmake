# The Debian font files the text tests use, by path; a test that needs a missing one fails and
# names its package.
function(pm_text_font_definitions target)
  set(dejavu /usr/share/fonts/truetype/dejavu)
  target_compile_definitions(${target} PRIVATE
    PM_FONT_DEJAVU_SANS="${dejavu}/DejaVuSans.ttf"
    PM_FONT_DEJAVU_SANS_BOLD="${dejavu}/DejaVuSans-Bold.ttf"
    PM_FONT_DEJAVU_SANS_OBLIQUE="${dejavu}/DejaVuSans-Oblique.ttf"
    PM_FONT_DEJAVU_SANS_EXTRALIGHT="${dejavu}/DejaVuSans-ExtraLight.ttf"
    PM_FONT_DEJAVU_SERIF="${dejavu}/DejaVuSerif.ttf"
    PM_FONT_NOTO_CJK="/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
    PM_FONT_NOTO_EMOJI="/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
    PM_FONT_TERMINUS="/usr/share/fonts/opentype/terminus/terminus-normal.otb"
    PM_FONT_LOHIT_DEVANAGARI="/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf"
    PM_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/tests/output")
endfunction()
