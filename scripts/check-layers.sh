#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The order, lowest first, is the one
# src/CMakeLists.txt links in; app and ui sit on top, and only a program's main() includes ui.
set -euo pipefail
cd "$(dirname "$0")/../src"
layers=(util sql logging config core tidewell model lims import service app ui)
rank() { local i; for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done; echo -1; }

status=0
for folder in */; do
  folder=${folder%/}
  own=$(rank "$folder")
  if ((own < 0)); then
    echo "src/$folder is not in the layer order of scripts/check-layers.sh" >&2
    status=1
    continue
  fi
  while IFS=: read -r file line included; do
    target=${included#*\"}
    target=${target%%/*}
    other=$(rank "$target")
    ((other < 0)) && continue
    [[ $folder == app && $target == ui && $file == */main_* ]] && continue
    if ((other > own)) || [[ $folder == app && $target == ui ]] || [[ $folder == ui && $target == app ]]; then
      echo "src/$file:$line includes $target/, a folder above $folder/" >&2
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z]+/' "$folder" || true)
done
exit $status
