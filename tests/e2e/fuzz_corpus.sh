#!/usr/bin/env bash
# Replays the saved fuzzing corpus of every gfx parser under AddressSanitizer and
# UndefinedBehaviorSanitizer: each saved input (valid files, broken files and what earlier fuzzing
# runs found) must go through its harness without a crash, leak or undefined behaviour.
#
#   bash tests/e2e/fuzz_corpus.sh [WIN_BUILD]    (the argument is not used)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/tools/fuzz.sh" build
"$root/tools/fuzz.sh" corpus
