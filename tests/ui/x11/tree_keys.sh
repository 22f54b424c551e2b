#!/usr/bin/env bash
# Under Xvfb and openbox, the window manager activates a tree view and keys
# typed through the X server (XTest) reach its keypress hook: "a" as 97,
# Enter as 13. The screenshot (tree_keys.png) shows the tree drawn.
# Usage: tree_keys.sh TREE_KEYS_PROGRAM ARTEFACT_DIR
# shellcheck source=tests/ui/x11/x_session.sh
. "$(dirname "$0")/x_session.sh"
program=$1 out=$2
start_x_session
cd "$x_work" || exit 1
timeout 60 "$program" >codes 2>errors &
x_pids+=($!)
tree_pid=$!
tree=$(window_named '^Cuentas$')
activate "$tree"
read -r x y w h < <(geometry "$tree")
tree_drawn() {
  screenshot "$out/tree_keys.png"
  python3 "$x11_dir/screen_pixels.py" painted "$out/tree_keys.png" "$x" "$y" "$w" "$h" >/dev/null 2>&1
}
retry 50 tree_drawn || true
python3 "$x11_dir/screen_pixels.py" painted "$out/tree_keys.png" "$x" "$y" "$w" "$h" ||
  fail "see $out/tree_keys.png"
xdotool key a Return
wait "$tree_pid" || fail "the tree ended with $? before Enter: $(cat errors)"
[ "$(tr '\n' ' ' <codes)" = "97 13 " ] || fail "the hook received '$(cat codes)', not 97 and 13"
echo "PASS"
