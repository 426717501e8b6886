#!/usr/bin/env bash
# Installs what is missing, builds and starts CD-Probar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target cd-probar
exec build/bin/cd-probar "$@"
