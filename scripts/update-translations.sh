#!/usr/bin/env bash
# Brings the interface catalogues (src/app/app/translations/GUI_NuvrelUI_<code>.ts) up to the texts of the
# source tree with Qt's lupdate: new texts come in as unfinished, texts no longer in the code go.
# Translate the unfinished ones (Qt Linguist, or by hand) before committing: the catalogue test
# (test_app_translations) fails on any text without a finished translation.
#   scripts/update-translations.sh            update every catalogue in place
#   scripts/update-translations.sh --list     print the folders that are scanned
# The scanned folders are every top-level folder of the tree except those that ship no window
# text; the catalogue test applies the same rule (tests/app/settings/TranslationCatalogueTest.cpp).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}

folders=()
for dir in */; do
  dir=${dir%/}
  case "$dir" in
    tests | bench | tools | docs | scripts | models | cmake | build*) continue ;;
  esac
  folders+=("$dir")
done
if [[ "${1:-}" == "--list" ]]; then
  printf '%s\n' "${folders[@]}"
  exit 0
fi

# The TS language of each catalogue sets its plural forms (the file name keeps the program's code).
declare -A language=([de]=de [en]=en [es]=es [fr]=fr [it]=it [ja]=ja [ko]=ko [pt]=pt [zh-hans]=zh_CN
                     [zh-hant]=zh_TW)
for code in "${!language[@]}"; do
  "$lupdate" -silent -recursive -extensions cpp,h -locations none -no-obsolete -I . \
    -source-language en -target-language "${language[$code]}" "${folders[@]}" \
    -ts "src/app/app/translations/GUI_NuvrelUI_${code}.ts"
done
