#!/usr/bin/env bash
# Pictures of the moments we look the game over by, at the three window sizes we check (phone
# portrait, small phone, landscape): the tutorial, a level-up, a busy room, the hub, a boss room
# at low health, the offer to revive, the rewarded video, defeat, victory, a fight in the second
# world and an enemy the moment a shot hits it. The bot plays fresh saves with a fixed seed, so the same moments come out every
# time; play goes by undrawn between them.
#   usage: tools/moments.sh [OUTDIR] [SEED]     (default shots/ and seed 1)
# Writes OUTDIR/<size>-<moment>.png. Look at every picture it writes.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${VIALCASTER_BIN:-$here/build/default/vialcaster}
out=${1:-shots} seed=${2:-1}
mkdir -p "$out"
config=$(mktemp --suffix=.json)
trap 'rm -f "$config"' EXIT
cat >"$config" <<JSON
{"screenshot": {"moments": ["tutorial", "levelUp", "busyRoom", "hub", "bossLowHealth", "revive",
                            "video", "defeat", "victory", "secondWorld", "hit"]}}
JSON
status=0
for size in 540x960 390x844 1280x720; do
  (data=$(mktemp -d)
   SDL_VIDEODRIVER=offscreen "$bin" --autoplay --seed "$seed" --config "$config" --data-dir "$data" \
     --window-size "$size" --screenshot "$out/$size.png" --frames 200000 >/dev/null 2>"$out/$size.err"
   code=$?; rm -rf "$data"; exit $code) &
done
for job in $(jobs -p); do wait "$job" || status=1; done
ls "$out"/*.png
for size in 540x960 390x844 1280x720; do
  grep -h "vialcaster:" "$out/$size.err" | sed "s/^/$size: /" || true
done
exit $status
