#!/usr/bin/env bash
# Installs what is missing, builds the application (Release) and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"

app=build/bin/Pixelmend
if [[ -x "$app" ]]; then
  exec "$app" "$@"
fi
echo "The application is not built yet. What can be run now:"
echo "  ./test.sh              builds and runs every test"
find build/bin build/tests -maxdepth 1 -type f -executable 2>/dev/null | sort | sed 's/^/  /'
