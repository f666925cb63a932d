#!/usr/bin/env bash
# Fuzzing of the gfx parsers and the audio module loaders (with the player behind them) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer. Each harness
# (<folder>/fuzz/<name>_fuzz.cpp, folder gfx or audio) feeds arbitrary bytes to one front end; its
# saved corpus lives in <folder>/fuzz/corpus/<name>/. Everything built or found goes under
# build/fuzz/; nothing is written into the repository except by `seeds` and `merge`, which are
# run by hand.
#
#   tools/fuzz.sh build            build every harness into build/fuzz/ (only what changed)
#   tools/fuzz.sh run [SECONDS]    fuzz each harness for SECONDS (default 60), starting from a
#                                  scratch copy of its saved corpus; new inputs are kept in
#                                  build/fuzz/new-corpus/<name>/, crashes in build/fuzz/artifacts/
#   tools/fuzz.sh corpus           run each harness once over every file of its saved corpus
#   tools/fuzz.sh seeds            build gfx/ and audio/fuzz/make_seeds.cpp, rewrite seed-* files
#   tools/fuzz.sh merge            add to the saved corpus the new inputs that reach code it does
#                                  not (edges only, without hit counts, so the corpus stays small)
#
# Prints one line per harness and exits non-zero when any harness fails (crash, leak, undefined
# behaviour, timeout, out of memory) or does not build. FUZZ_JOBS sets how many harnesses run at
# once (default: the number of processors).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
jobs=${FUZZ_JOBS:-$(nproc)}
cxx=${CXX_FUZZ:-clang++}

common_flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Werror
              -fsanitize=address,undefined -fno-sanitize-recover=undefined
              -I"$root" -isystem /usr/include/stb)

harnesses=(dds bmp xfile mszip shader_assembler module)

# The folder a harness (or seed maker) belongs to: its sources are <folder>/fuzz/<name>_fuzz.cpp
# and its corpus <folder>/fuzz/corpus/<name>/.
folder_of() {
    case $1 in
        module | audio_seeds) echo audio ;;
        *) echo gfx ;;
    esac
}
corpus_of() { echo "$root/$(folder_of "$1")/fuzz/corpus/$1"; }

# The player's sources, once it exists: every pure audio source but the loaders' (listed
# separately), tests and tools. The Windows side lives in audio/win/ and is not picked up.
player_sources() {
    local src
    [[ -f "$root/audio/player.cpp" ]] || return 0
    for src in "$root"/audio/*.cpp; do
        src=${src#"$root"/}
        src=${src%.cpp}
        case $src in
            *_test | audio/render_tool | audio/load | audio/mod_loader | audio/xm_loader) ;;
            *) echo "$src" ;;
        esac
    done
}

# The sources each harness links (paths from the root, without .cpp), and the extra libraries.
sources_of() {
    local src
    case $1 in
        dds | bmp | seeds) echo gfx/image gfx/dds gfx/bmp gfx/jpeg gfx/block_codec ;;
    esac
    case $1 in
        xfile | seeds) echo gfx/xfile gfx/mszip gfx/tangents gfx/matrix gfx/math3d ;;
        mszip) echo gfx/mszip ;;
        shader_assembler) echo gfx/shader_assembler ;;
        module) echo audio/load audio/mod_loader audio/xm_loader $(player_sources) ;;
    esac
}
# Extra compile flags of a harness: the module harness plays what loads once the player exists.
flags_of() {
    case $1 in
        module) [[ -f "$root/audio/player.cpp" ]] && echo -DQUORVANE_FUZZ_PLAYER=1 ;;
    esac
}
libs_of() {
    case $1 in
        xfile | mszip | seeds) echo -lz ;;
    esac
}

# Limits every libFuzzer run shares: a slow or greedy input is a finding too. Modules are larger
# than the gfx inputs (a MOD's pattern data starts at byte 1084), so their harness reads more.
fuzz_limits=(-timeout=10 -rss_limit_mb=2048)
max_len_of() {
    case $1 in
        module) echo -max_len=16384 ;;
        *) echo -max_len=4096 ;;
    esac
}

# True when $1 is missing or older than any of the following files.
stale() {
    local target=$1 dep
    shift
    [[ -e "$target" ]] || return 0
    for dep in "$@"; do
        [[ "$dep" -nt "$target" ]] && return 0
    done
    return 1
}

# Runs the commands given as strings, at most $jobs at a time; fails when any of them failed.
run_parallel() {
    local cmd failed=0 running=0
    for cmd in "$@"; do
        if ((running >= jobs)); then
            wait -n || failed=1
            running=$((running - 1))
        fi
        bash -c "$cmd" &
        running=$((running + 1))
    done
    while ((running > 0)); do
        wait -n || failed=1
        running=$((running - 1))
    done
    return $failed
}

# Compiles the sources the harnesses need, once each, with coverage instrumentation.
build_objects() {
    local headers=("$root"/gfx/*.h "$root"/audio/*.h) cmds=() src obj
    mkdir -p "$out/obj"
    for src in $(for h in "${harnesses[@]}"; do sources_of "$h"; done | tr ' ' '\n' | sort -u); do
        obj="$out/obj/${src//\//_}.o"
        if stale "$obj" "$root/$src.cpp" "${headers[@]}" "$0"; then
            cmds+=("$(printf '%q ' "$cxx" "${common_flags[@]}" -fsanitize=fuzzer-no-link \
                -c "$root/$src.cpp" -o "$obj") || { echo 'fuzz: cannot compile $src.cpp' >&2; exit 1; }")
        fi
    done
    run_parallel "${cmds[@]}"
}

objects_of() {
    local src
    for src in $(sources_of "$1"); do
        echo "$out/obj/${src//\//_}.o"
    done
}

cmd_build() {
    mkdir -p "$out"
    if ! build_objects; then
        echo "fuzz build: FAIL (objects)"
        return 1
    fi
    local name bin objs src cmds=()
    for name in "${harnesses[@]}"; do
        bin="$out/${name}_fuzz"
        src="$root/$(folder_of "$name")/fuzz/${name}_fuzz.cpp"
        mapfile -t objs < <(objects_of "$name")
        if stale "$bin" "$src" "${objs[@]}" "$root/$(folder_of "$name")"/*.h "$0"; then
            cmds+=("$(printf '%q ' "$cxx" "${common_flags[@]}" $(flags_of "$name") \
                -fsanitize=fuzzer "$src" "${objs[@]}" $(libs_of "$name") -o "$bin") \
                && echo 'fuzz build: $name ok' || { echo 'fuzz build: $name FAIL'; exit 1; }")
        else
            echo "fuzz build: $name up to date"
        fi
    done
    run_parallel "${cmds[@]}"
}

require_built() {
    local name
    for name in "${harnesses[@]}"; do
        if [[ ! -x "$out/${name}_fuzz" ]]; then
            echo "fuzz: build/fuzz/${name}_fuzz is missing; run tools/fuzz.sh build first" >&2
            return 1
        fi
    done
}

# One harness for $2 seconds; prints its line and keeps its log in build/fuzz/logs/.
run_one() {
    local name=$1 seconds=$2
    local scratch="$out/scratch/$name" fresh="$out/new-corpus/$name" log="$out/logs/$name-run.log"
    rm -rf "$scratch" "$fresh" "$out/artifacts/$name"
    mkdir -p "$scratch" "$fresh" "$out/artifacts/$name" "$out/logs"
    cp -r "$(corpus_of "$name")/." "$scratch/" 2>/dev/null || true
    if "$out/${name}_fuzz" "${fuzz_limits[@]}" $(max_len_of "$name") -max_total_time="$seconds" \
        -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$name/" $(dict_of "$name") "$fresh" "$scratch" \
        >"$log" 2>&1; then
        local stats new
        stats=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
        new=$(find "$fresh" -type f | wc -l)
        echo "fuzz run: $name ok (${seconds}s, $stats, $new new inputs)"
    else
        echo "fuzz run: $name FAIL (log: ${log#"$root"/}, inputs: build/fuzz/artifacts/$name/)"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -n 5 | sed 's/^/    /'
        return 1
    fi
}

dict_of() {
    local dict="$root/$(folder_of "$1")/fuzz/$1.dict"
    [[ -f "$dict" ]] && echo "-dict=$dict"
}

cmd_run() {
    local seconds=${1:-60} name cmds=()
    require_built || return 1
    for name in "${harnesses[@]}"; do
        cmds+=("$(printf '%q ' "$0" _run_one "$name" "$seconds")")
    done
    run_parallel "${cmds[@]}"
}

# Replays every saved input once: no mutation, so it is quick and deterministic.
corpus_one() {
    local name=$1 log="$out/logs/$1-corpus.log" files
    mkdir -p "$out/logs"
    mapfile -t files < <(find "$(corpus_of "$name")" -type f 2>/dev/null | sort)
    if [[ ${#files[@]} -eq 0 ]]; then
        echo "fuzz corpus: $name FAIL (no saved inputs in $(folder_of "$name")/fuzz/corpus/$name/)"
        return 1
    fi
    if "$out/${name}_fuzz" "${fuzz_limits[@]}" $(max_len_of "$name") "${files[@]}" >"$log" 2>&1; then
        echo "fuzz corpus: $name ok (${#files[@]} inputs)"
    else
        echo "fuzz corpus: $name FAIL (log: ${log#"$root"/})"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|Running: )' "$log" | tail -n 5 |
            sed 's/^/    /'
        return 1
    fi
}

cmd_corpus() {
    local name failed=0
    require_built || return 1
    for name in "${harnesses[@]}"; do
        corpus_one "$name" || failed=1
    done
    return $failed
}

# Builds one seed maker ($1: seeds for gfx, audio_seeds for audio) and runs it on its corpus root.
make_seeds_of() {
    local maker=$1 folder bin objs
    folder=$(folder_of "$maker")
    bin="$out/make_seeds_$folder"
    mapfile -t objs < <(objects_of "$maker")
    if stale "$bin" "$root/$folder/fuzz/make_seeds.cpp" "${objs[@]}" "$root/$folder"/*.h "$0"; then
        "$cxx" "${common_flags[@]}" -fsanitize=fuzzer-no-link "$root/$folder/fuzz/make_seeds.cpp" \
            "${objs[@]}" $(libs_of "$maker") -o "$bin" || return 1
    fi
    "$bin" "$root/$folder/fuzz/corpus"
}

cmd_seeds() {
    local name
    build_objects || return 1
    for name in "${harnesses[@]}"; do
        mkdir -p "$(corpus_of "$name")"
        rm -f "$(corpus_of "$name")"/seed-*
    done
    make_seeds_of seeds || return 1
    make_seeds_of audio_seeds || return 1
    for name in "${harnesses[@]}"; do
        echo "fuzz seeds: $name $(find "$(corpus_of "$name")" -name 'seed-*' | wc -l) seed files"
    done
}

cmd_merge() {
    local name
    require_built || return 1
    for name in "${harnesses[@]}"; do
        [[ -d "$out/new-corpus/$name" ]] || continue
        local before after
        before=$(find "$(corpus_of "$name")" -type f | wc -l)
        "$out/${name}_fuzz" "${fuzz_limits[@]}" $(max_len_of "$name") -merge=1 -use_counters=0 \
            "$(corpus_of "$name")" "$out/new-corpus/$name" >"$out/logs/$name-merge.log" 2>&1 || {
            echo "fuzz merge: $name FAIL (log: build/fuzz/logs/$name-merge.log)"
            return 1
        }
        after=$(find "$(corpus_of "$name")" -type f | wc -l)
        echo "fuzz merge: $name $((after - before)) inputs added"
    done
}

case ${1:-} in
    build) cmd_build ;;
    run) cmd_run "${2:-60}" ;;
    corpus) cmd_corpus ;;
    seeds) cmd_seeds ;;
    merge) cmd_merge ;;
    _run_one) run_one "$2" "$3" ;;
    *)
        sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
esac
