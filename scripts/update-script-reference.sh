#!/bin/sh
# Writes docs/script-reference.md from the tables that register the natives and the framework's
# table (the test ScriptReferenceTest.CommittedCopyIsWhatTheGeneratorWrites compares the two).
# Usage: scripts/update-script-reference.sh [build directory, default build]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target engine
# --script-reference writes no log file, so it can run from any directory.
"$build/engine" --script-reference > "$root/docs/script-reference.md"
echo "Wrote $root/docs/script-reference.md"
