#!/usr/bin/env bash
# Keeps every include of the game's sources to the layer order, top to bottom:
#   pilot, core, stage, actors, then draw / input / sound / music (which do not use one another),
#   platform, common.
# A source may include its own folder and the layers below it. A back end is a folder of the
# platform layer's own (platform/sdl: SDL2 and FluidSynth); its libraries are named only there,
# and the back end only there and in the program files at the top of src (main.cpp picks it). A
# back end uses nothing above the platform layer and no other back end. A folder that is in
# none of the layers fails too, so a new one gets its place here.
#
#   tests/layers_check.sh SRC            check the tree (exit 1 on the first list of faults)
#   tests/layers_check.sh --plants SRC   plant a bad include in a copy of the tree, one at a
#                                        time, and fail unless each is caught and the tree as it
#                                        is passes
set -u

# Sets layer to the layer of a path below src (a rank: higher may use lower; "backend", "main"
# or "" for none) and folder to its folder.
classify() {
  case "$1" in
    platform/*/*) layer=backend ;;
    common/*) layer=0 ;;
    platform/*) layer=1 ;;
    draw/* | input/* | sound/* | music/*) layer=2 ;;
    actors/*) layer=3 ;;
    stage/*) layer=4 ;;
    core/*) layer=5 ;;
    pilot/*) layer=6 ;;
    */*) layer="" ;;
    *) layer=main ;;
  esac
  case "$1" in
    platform/*/*)
      folder=${1#platform/}
      folder=platform/${folder%%/*}
      ;;
    */*) folder=${1%%/*} ;;
    *) folder=. ;;
  esac
}

# Prints one line per fault; returns 1 when there was any.
check() {
  local src=$1 faults=0 file rel line text target from to here layer folder
  while IFS= read -r file; do
    rel=${file#"$src"/}
    classify "$rel"
    if [ -z "$layer" ]; then
      echo "src/$rel: in no layer (place its folder in tests/layers_check.sh)"
      faults=1
    fi
  done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' -o -name '*.hpp' \) | sort)
  while IFS=: read -r file line text; do
    rel=${file#"$src"/}
    classify "$rel"
    from=$layer here=$folder
    [ -n "$from" ] || continue
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]*)\> ]]; then
      target=${BASH_REMATCH[1]}
      case "$target" in
        SDL* | SDL2/* | fluidsynth*)
          if [ "$from" != backend ]; then
            echo "src/$rel:$line: <$target> outside a back end (src/platform/*/)"
            faults=1
          fi
          ;;
      esac
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      target=${BASH_REMATCH[1]}
      classify "$target"
      to=$layer
      if [ -z "$to" ] || [ "$to" = main ]; then
        echo "src/$rel:$line: \"$target\" names no layer (include it as \"layer/File.h\")"
        faults=1
      elif [ "$from" = main ]; then
        :
      elif [ "$to" = backend ]; then
        if [ "$from" != backend ]; then
          echo "src/$rel:$line: \"$target\" is a back end; the game reaches it through" \
            "platform/ interfaces only"
          faults=1
        elif [ "$here" != "$folder" ]; then
          echo "src/$rel:$line: $here includes \"$target\" of another back end"
          faults=1
        fi
      elif [ "$from" = backend ]; then
        if [ "$to" -gt 1 ]; then
          echo "src/$rel:$line: the back end includes \"$target\", above the platform layer"
          faults=1
        fi
      elif [ "$to" -gt "$from" ]; then
        echo "src/$rel:$line: $here includes \"$target\", a layer above it"
        faults=1
      elif [ "$to" -eq "$from" ] && [ "$here" != "$folder" ]; then
        echo "src/$rel:$line: $here includes \"$target\" of a layer beside it"
        faults=1
      fi
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' --include='*.cc' --include='*.hpp' \
    '^[[:space:]]*#[[:space:]]*include' "$src" | sort)
  return $faults
}

if [ "${1:-}" = --plants ]; then
  src=${2:?usage: layers_check.sh --plants SRC}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if ! out=$(check "$src"); then
    echo "FAIL: the tree itself does not pass:"
    echo "$out"
    exit 1
  fi
  # folder|line planted at the end of the folder's first source|what the message must say
  plants=(
    'actors|#include "stage/Stage.h"|a layer above'
    'stage|#include "core/Game.h"|a layer above'
    'platform|#include "draw/Chdraw.h"|a layer above'
    'common|#include "platform/Clock.h"|a layer above'
    'draw|#include "input/Chinput.h"|beside it'
    'music|#include "sound/Chsound.h"|beside it'
    'core|#include <SDL.h>|outside a back end'
    'music|#include <fluidsynth.h>|outside a back end'
    'platform|  #  include <SDL2/SDL_audio.h>|outside a back end'
    'core|#include "platform/sdl/SdlPlatform.h"|is a back end'
    'platform/sdl|#include "music/Chmidi.h"|above the platform layer'
    'platform/other|#include "platform/sdl/SdlAudio.h"|another back end'
    'draw|#include "Chdraw.h"|names no layer'
    'extra|#include "common/Random.h"|in no layer'
  )
  failed=0
  for plant in "${plants[@]}"; do
    IFS='|' read -r folder text expect <<<"$plant"
    rm -rf "$work/src"
    cp -r "$src" "$work/src"
    mkdir -p "$work/src/$folder"
    victim=$(find "$work/src/$folder" -maxdepth 1 -name '*.cpp' | sort | head -1)
    [ -n "$victim" ] || victim=$work/src/$folder/Planted.cpp
    printf '%s\n' "$text" >>"$victim"
    if out=$(check "$work/src"); then
      echo "FAIL: not caught: $text in src/${victim#"$work"/src/}"
      failed=1
    elif ! grep -q -- "$expect" <<<"$out"; then
      echo "FAIL: $text in src/${victim#"$work"/src/} caught with the wrong reason: $out"
      failed=1
    else
      echo "caught: $out"
    fi
  done
  exit $failed
fi

src=${1:?usage: layers_check.sh SRC}
check "$src" || exit 1
echo "every include of $src keeps to the layer order"
