#!/usr/bin/env bash
# A long check, not part of scripts/test.sh: plants single-line faults in the named sources
# (default src/core src/actors src/stage src/draw src/music), one at a time in copies of the
# tree under build-mutate/, and lists those the unit tests let through. At lowest priority.
# Usage: scripts/mutate.sh [--max-per-file N] [--seed S] [-j N] [--mutants FILE] [PATH...]
# (--help lists every option; the report is build-mutate/report.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh python3 ninja-build git
exec nice -n 19 python3 tools/mutate/mutate.py "$@"
