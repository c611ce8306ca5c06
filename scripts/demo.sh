#!/usr/bin/env bash
# Runs the simulated printer and prints a sample page.
set -euo pipefail
echo "demo: not yet available - the end-to-end print over the simulated mechanism is still being built." >&2
echo "demo: 'bash scripts/test.sh' builds everything there is and runs its tests." >&2
exit 1
