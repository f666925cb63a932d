#!/usr/bin/env bash
# Makes the README's pictures in docs/ from a real run of the show (tools/run-show.sh on the
# virtual display): the last seconds as a small animated GIF, the last screenshot and a loading
# screen as JPEGs; and, from planet_frame.exe, the great storm and the belts round it at full size
# streaming along their flow for one period of it (docs/flow.gif). Run it by hand after a Windows
# build, look at the results, commit them.
#
#   tools/docs-pictures.sh WIN_BUILD [seconds]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
win_build=$(cd "$1" && pwd)
seconds=${2:-64}
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT

env -u DISPLAY QUORVANE_RUN_OUT="$run" QUORVANE_RUN_EARLY_SECONDS=20 QUORVANE_RUN_VIDEO_SECONDS=36 \
    "$root/tools/run-show.sh" "$win_build" "$seconds"
[[ -s "$run/show.mp4" ]] || { echo "docs-pictures: no video was recorded"; exit 1; }

docs="$root/docs"
mkdir -p "$docs"

# The software rasterizer draws about six frames a second, and the show's clock is capped per
# frame, so the run moves several times slower than on a graphics card: the clip is played four
# times faster, which is close to the real pace. 360 x 202 at 5 frames a second, one palette
# fitted to what changes and only the changed rectangle stored per frame, which keeps the star
# field from costing megabytes.
ffmpeg -loglevel error -y -i "$run/show.mp4" \
    -vf "setpts=PTS/4,fps=5,scale=360:-2:flags=lanczos,split[a][b];[a]palettegen=max_colors=64:stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle" \
    "$docs/show.gif"

# The brightest screenshot of the scene (the planet's lit side rather than its night side).
shopt -s nullglob
best="" best_level=-1
for shot in "$run"/shot-*.png; do
    level=$(convert "$shot" -colorspace Gray -format '%[fx:mean]' info:)
    if awk -v a="$level" -v b="$best_level" 'BEGIN { exit !(a > b) }'; then
        best=$shot best_level=$level
    fi
done
convert "$best" -resize 640x360 -quality 88 "$docs/planet-side.jpg"

# The first early screenshot with the splash lit and black beside it (as tests/e2e/show_moves.sh).
for shot in "$run"/early-*.png; do
    splash=$(convert "$shot" -crop 200x190+220+85 +repage -colorspace Gray -format '%[fx:mean]' info:)
    side=$(convert "$shot" -crop 200x360+0+0 +repage -colorspace Gray -format '%[fx:mean]' info:)
    if awk -v s="$splash" -v l="$side" 'BEGIN { exit !(s > 0.08 && l < 0.004) }'; then
        convert "$shot" -resize 640x360 -quality 85 "$docs/loading.jpg"
        break
    fi
done
# The flow at the show's own pace: 25 frames a fifth of a second apart (one period of the two
# copies, so the clip loops without a seam) of a 1280 x 720 view 1.8 radii out, looking at the
# great storm where the simulated weather left it (22 S, 18.5 E on the map) with the sun behind
# the camera, cropped round it at full size.
frames=$(mktemp -d)
trap 'rm -rf "$run" "$frames"' EXIT
# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
quorvane_wine_setup "$win_build/wineprefix"
(cd "$win_build/bin" && "$QUORVANE_WINE" planet_frame.exe 1280 720 1.8 -18.5 -22 108.5 \
    "Z:$frames/flow.bmp" 0 0 0 25 0.2)
ffmpeg -loglevel error -y -framerate 5 -i "$frames/flow-%03d.bmp" \
    -vf "crop=560:315:360:190,split[a][b];[a]palettegen=max_colors=80:stats_mode=full[p];[b][p]paletteuse=dither=bayer:bayer_scale=3" \
    -loop 0 "$docs/flow.gif"
ls -l "$docs"
