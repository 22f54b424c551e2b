#!/usr/bin/env bash
# Under Xvfb and openbox, a kex script draws a chart with a series on the
# secondary axis whose values are a thousand times the others; the
# screenshot (chart_scales.png) must show both series each over its own
# scale. Usage: chart_scales.sh KEX ARTEFACT_DIR
# shellcheck source=tests/ui/x11/x_session.sh
. "$(dirname "$0")/x_session.sh"
kex=$1 out=$2
start_x_session
cd "$x_work" || exit 1
timeout 60 "$kex" run "$x11_dir/chart_scales.kex" >answer 2>errors &
x_pids+=($!)
kex_pid=$!
chart=$(window_named '^Ventas por mes$')
question=$(window_named '^Confirmación de usuario$')
# The question opens over the chart: it goes to the far corner.
xdotool windowmove "$question" 700 600
read -r x y w h < <(geometry "$chart")
chart_drawn() {
  screenshot "$out/chart_scales.png"
  python3 "$x11_dir/screen_pixels.py" series "$out/chart_scales.png" "$x" "$y" "$w" "$h" >/dev/null 2>&1
}
retry 50 chart_drawn || true
python3 "$x11_dir/screen_pixels.py" series "$out/chart_scales.png" "$x" "$y" "$w" "$h" ||
  fail "see $out/chart_scales.png"

activate "$question"
xdotool key Return
wait "$kex_pid" || fail "kex ended with $?: $(cat errors)"
# Enter takes the question's default button, No (7).
[ "$(cat answer)" = 7 ] || fail "the question answered '$(cat answer)', not No (7): $(cat errors)"
echo "PASS"
