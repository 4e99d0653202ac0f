#!/usr/bin/env bash
# Shows that the widget-free build links no Qt Widgets or Qt Gui: every executable
# built there is checked for its dynamic dependencies.
set -euo pipefail
dir=${1:?build folder}
status=0
found=0
while IFS= read -r exe; do
  found=1
  if readelf -d "$exe" | grep -E 'NEEDED.*libQt6(Widgets|Gui)' >/dev/null; then
    echo "widget-free: $exe links Qt Widgets or Qt Gui"
    status=1
  else
    echo "widget-free: $(basename "$exe") links neither Qt Widgets nor Qt Gui"
  fi
done < <(find "$dir" -maxdepth 3 -type f -executable -name '*' \( -path '*/server/*' -o -path '*/tools/*' \) ! -name '*.sh' ! -name '*.so*' | while read -r f; do file "$f" | grep -q ELF && echo "$f"; done)
if [ "$found" -eq 0 ]; then
  echo "widget-free: no executable found in $dir"
  status=1
fi
exit "$status"
