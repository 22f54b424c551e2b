#!/usr/bin/env bash
# Under Xvfb and openbox, a kex script opens the export dialog; a file name
# typed into its name field and Alt+C, both through the X server, confirm it.
# The screenshot (export_alt_c.png) shows the dialog with the name typed.
# Usage: export_alt_c.sh KEX ARTEFACT_DIR
# shellcheck source=tests/ui/x11/x_session.sh
. "$(dirname "$0")/x_session.sh"
kex=$1 out=$2
start_x_session
cd "$x_work" || exit 1
timeout 60 "$kex" run "$x11_dir/export_alt_c.kex" >answers 2>errors &
x_pids+=($!)
kex_pid=$!
dialog=$(window_named '^Exportación a un archivo$')
activate "$dialog"
xdotool type --delay 20 ventas
read -r x y w h < <(geometry "$dialog")
dialog_drawn() {
  screenshot "$out/export_alt_c.png"
  python3 "$x11_dir/screen_pixels.py" painted "$out/export_alt_c.png" "$x" "$y" "$w" "$h" >/dev/null 2>&1
}
retry 50 dialog_drawn || true
python3 "$x11_dir/screen_pixels.py" painted "$out/export_alt_c.png" "$x" "$y" "$w" "$h" ||
  fail "see $out/export_alt_c.png"
xdotool key alt+c
wait "$kex_pid" || fail "kex ended with $?: $(cat errors)"
echo "kex printed: $(tr '\n' '|' <answers)"
[ "$(sed -n 1p answers)" = ".T." ] || fail "the dialog was not confirmed: $(cat answers) $(cat errors)"
sed -n 2p answers | grep -qi '^ventas\.xls *$' || fail "the file name came back as '$(sed -n 2p answers)'"
echo "PASS"
