#!/usr/bin/env bash
# Screenshots of appTavolin on a 1024x600x24 virtual display.
#
#   scripts/screenshot-panel.sh [OPTIONS] [OUT.png] [BUILD_DIR]
#
# The printer the panel talks to:
#   (default)          the fake print server with a healthy printer (ready,
#                      ink 80/35/57 %, Wi-Fi station)
#   --error            the same server reporting a printer in error (cover
#                      open, no cartridge, no paper)
#   --error-bits BITS  the same server reporting error state with these error
#                      bits (0x7bf: every named error at once)
#   --uncalibrated     the same server reporting no label length, so that a
#                      label calibration fails
#   --printcored       the real printcored under an empty test root, on its
#                      private block
#   --lose-link        the fake server, gone a few seconds after the panel
#                      connected: the shot shows the panel without it
#   --take-over        the fake server, telling the panel a few seconds after
#                      it connected that another panel took the port over
# The screen, reached by clicks as a user reaches it (xdotool):
#   (default)          the main screen
#   --keyboard         ten presses in the hidden corner, then a tap on the
#                      access-code field: the on-screen keyboard, with a code
#                      typed on its keys
#   --open SCREEN      the screen a main-screen button opens: image (Image
#                      Print), demo (Bespoke Menu), menu (MENU); factory is the
#                      factory test hub, reached through the hidden corner and
#                      the developer code typed on the keyboard
# The modes that shoot many screens, one PNG each, into build/screenshots/
# (or the folder of OUT.png); each shot is a line of its table (see "the
# shots of each mode" below):
#   --dialogs          the system menu and its dialogs (MENU_DIALOGS), the
#                      factory test hub, the image print screen, the demo menu
#                      and what it opens, the main and image screens after
#                      the print server went or gave the port to another
#                      panel (DIALOG_SESSIONS), and the dialogs no
#                      screen opens yet, drawn by the shot programs
#                      (DIALOG_PROGRAMS)
#   --dialog NAME      one of the sessions into OUT.png
#   --ukt              the Ukt edition's main screen (APPCONFIG/VENDOR 2): one
#                      PNG per tab, each reached by a click on its icon (the
#                      offsets and alignment tabs show values stored in the
#                      settings); the image tab's content screens, reached by
#                      Load Image with a USB stick and pictures in the root;
#                      the system tab's shots; and, against the fake server,
#                      the status strip with the printer in error, the media
#                      tab after its calibration button (in English when it
#                      succeeded, in German with a custom width when it
#                      failed), the media tab and the strip in Korean with the
#                      printer in error, and the box a pattern print gets from
#                      a printer in error (UKT_SESSIONS, UKT_FAKE_SERVER_SESSIONS)
#   --ukt-tab N, --ukt-content NAME, --ukt-system NAME, --ukt-media NAME
#                      one of them into OUT.png
#   --ballot           the ballot edition (APPCONFIG/VENDOR 5): its screen
#                      healthy and with error bits 0x81, its menu opened by a
#                      click on its menu button, and the VYXTA logo as the
#                      standard screen shows it at start
#                      (APPCONFIG/VENDORFUNCTION 3) (BALLOT_SESSIONS)
#   --ballot-shot NAME one of them into OUT.png
#   --classic          appUkt, the older build (any edition opens its classic
#                      main screen): one PNG per tab (0 to 6, each reached by
#                      a click on its icon), the image tab with the printer in
#                      error, the media tab in Korean (APPCONFIG/LANGUAGE 1),
#                      the image tab once against printcored, the system menu
#                      with the dialogs it opens, the picture path, the
#                      access-code dialog from ten presses in the hidden
#                      corner (CLASSIC_SESSIONS); the image print screen,
#                      which no screen of appUkt opens, as a program builds
#                      it; and the factory hub, the serial dialog, the ballot
#                      window (Korean status) and its menu, likewise
#                      (CLASSIC_PROGRAMS)
#   --classic-tab N    tab N of the classic screen into OUT.png (with
#                      --korean: in Korean)
#   --korean           Korean chosen (APPCONFIG/LANGUAGE 1): with --classic-tab
#                      the classic tab, else appTavolin's screen or dialog
#   --classic-picture NAME  one of the picture path's shots into OUT.png
# Everything runs under a temporary TAVOLIN_ROOT, so nothing on this machine
# is touched. OUT.png defaults to build/screenshots/panel-main.png; BUILD_DIR
# (absolute or relative) to build (it must hold appTavolin, panel_demo_server,
# the screen check plugin and, with --printcored, printcored).
#
# Every shot is also checked as it is taken (tests/support/screen_check.h):
# a caption that does not fit its widget or a control with a hit area below
# 40 x 40 px is named on standard error and fails the shot, unless
# SHOT_FAULTS_LOG names a file that collects the faults.
set -euo pipefail

# ---- the shot programs ---------------------------------------------------------
# Programs that draw their screens themselves, each into the folder it is
# given, as 1024x600 PNGs named PREFIX-NAME.png. A line: the program, how it
# runs, the prefix and the names of what it draws. How it runs:
#   display     on a virtual display under a temporary TAVOLIN_ROOT
#   wlan        the same, where network namespaces are available in one whose
#               "wlan0" has an address and the MAC 00:1a:2b:3c:4d:5e (which
#               names the hotspot); the machine's own network is not touched
#   wlan-route  the same with a default route through "wlan0", so that the
#               Wi-Fi status window has something to show
#   demo        on a virtual display with the demo data copied into the root,
#               which is its working directory
#   offscreen   on the offscreen platform against printcored over mechsim,
#               in a network namespace of its own where there is one
# What they draw:
# - panel_dialog_shots: the panel core's dialogs that no screen opens (page
#   chooser on page 2 of 3, loading at "Configuring...3", a two-line message
#   box, printing at "Printing... (5 s)", paper edit);
# - upgrade_print_client_shots: the firmware upgrade dialog, its failure box,
#   and the WebSocket print client after an image from a scripted peer on
#   port 8080;
# - service_screen_shots: the live sensor screen with values, the mechanism
#   check at its first touch target and at a failure caption, the QA editor
#   and the serial dialog; the replies the screens show are handed to the
#   printer link directly;
# - demo_screen_shots: the pharmacy label and price tag demos after the
#   scanner typed "vorel test image 3", and the ID card dialog after a code
#   (the demo menu opens the first two; no screen opens the ID card dialog);
# - network_dialog_shots: the interface test with its USB box (two sticks'
#   reports in the root), the Wi-Fi dialog over it with a fake scanner's
#   networks and its status window;
# - network_settings_shots: the network settings screen for the cached
#   adaptors "none", "eth0" with static addresses, "wlan0" as a station and
#   "wlan0" as a hotspot, and the Wi-Fi connect dialog alone;
# - alignment_developer_shots: the head alignment dialog (English, the ballot
#   edition, the ballot edition in factory mode), the booting check and the
#   developer menu's tabs with the plot of a simulated carriage move.
DIALOG_PROGRAMS="
panel_dialog_shots          display     panel-dialog page-chooser loading message printing paperedit
upgrade_print_client_shots  display     panel-dialog fwupgrade fwupgrade-failed websocket
service_screen_shots        display     panel-dialog sensor lcdtest-target lcdtest-failure qa serial
demo_screen_shots           demo        panel-demo   pharmacy pricetag idcard
network_dialog_shots        wlan-route  panel-dialog interface-test wifi wifi-status
network_settings_shots      wlan        panel-dialog network-none network-eth0 network-wlan0-station network-wlan0-ap wifi-connect
alignment_developer_shots   offscreen   panel-dialog align align-ed5 align-ed5-factory booting developer-cartridge developer-motor developer-plot
"

# Runs shot program $1 (in the build folder) as $2 says into the folder $3,
# and names the PNGs it wrote: $4-NAME.png for each further NAME.
run_shot_program() {
  local program="$1" how="$2" outdir="$3" prefix="$4" shots root cwd status=0 setup netns=() name
  shift 4
  shots="$(find "$build" -type f -name "$program" -perm -u+x 2>/dev/null | head -n 1)"
  [ -n "$shots" ] || { echo "screenshot-panel: $program not built in $build" >&2; return 1; }
  shots="$(cd "$(dirname "$shots")" && pwd)/$program"
  outdir="$(cd "$outdir" && pwd)"
  root="$(mktemp -d /tmp/tavolin-shot.XXXXXX)"
  cwd="$PWD"
  setup='ip link set lo up'
  case "$how" in
    wlan|wlan-route)
      setup="$setup && ip link add eth0 type veth peer name wlan0 &&
        ip link set wlan0 address 00:1a:2b:3c:4d:5e && ip addr add 198.51.100.7/24 dev wlan0 &&
        ip link set eth0 up && ip link set wlan0 up"
      [ "$how" = wlan-route ] && setup="$setup && ip route add default via 198.51.100.1 dev wlan0"
      ;;
    demo)
      cp -r "$(dirname "$0")/../panel/content/demo_data/." "$root/"
      cwd="$root"
      ;;
  esac
  case "$how" in
    wlan|wlan-route|offscreen)
      if command -v ip >/dev/null && unshare -n true 2>/dev/null; then
        netns=(unshare -n sh -c "$setup && exec \"\$@\"" sh)
      fi
      ;;
  esac
  if [ "$how" = offscreen ]; then
    SHOT_OUT_DIR="$outdir" TMPDIR="$root" QT_QPA_PLATFORM=offscreen "${netns[@]}" "$shots" >"$root/shots.log" 2>&1 ||
      { tail -n 40 "$root/shots.log" >&2; status=1; }
  else
    mkdir -p "$root/runtime"
    chmod 700 "$root/runtime"
    (cd "$cwd" && TAVOLIN_ROOT="$root" TMPDIR="$root" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=xcb \
      "${netns[@]}" xvfb-run -a -s "-screen 0 1024x600x24" "$shots" "$outdir") || status=1
  fi
  rm -rf "$root"
  [ "$status" = 0 ] || return 1
  for name; do
    echo "screenshot-panel: $outdir/$prefix-$name.png"
  done
}

# Every program of the table $2, in its order, into the folder $1.
run_shot_programs() {
  local dir="$1" line
  local -a words lines
  mapfile -t lines <<<"$2"
  for line in "${lines[@]}"; do
    read -r -a words <<<"$line"
    [ "${#words[@]}" -gt 0 ] || continue
    run_shot_program "${words[0]}" "${words[1]}" "$dir" "${words[@]:2}" </dev/null || return 1
  done
}

# Every session of the table $2 into the folder $1, one at a time: a line
# names the PNG and the options this script starts with for it; words of the
# form NAME=VALUE among them go into its environment. Further arguments
# ($3...) go to every session.
shoot_sessions() {
  local dir="$1" line word
  local -a words env args lines
  mapfile -t lines <<<"$2"
  shift 2
  for line in "${lines[@]}"; do
    read -r -a words <<<"$line"
    [ "${#words[@]}" -gt 0 ] || continue
    env=()
    args=()
    for word in "${words[@]:1}"; do
      case "$word" in
        [A-Z]*=*) env+=("$word") ;;
        *) args+=("$word") ;;
      esac
    done
    env "${env[@]}" "$0" "$@" "${args[@]}" "$dir/${words[0]}" "$build" </dev/null || return 1
  done
}

# ---- second half: inside the virtual display -------------------------------

# Waits for the first visible window whose title is exactly $1; prints its id.
wait_window() {
  local id
  for _ in $(seq 1 100); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)" || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshot-panel: no window \"$1\"" >&2
  return 1
}

# Waits until $2 windows titled $1 are visible.
wait_windows() {
  for _ in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "screenshot-panel: fewer than $2 windows \"$1\"" >&2
  return 1
}

# Clicks at x y inside window $1.
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.15
}

# Keys of the on-screen keyboard (880 x 402 at 72,150; grid at 10,70 of
# 861 x 331: ten columns of 80.7 px with 6 px between them, rows of 61 px).
key_x() { echo $(( 72 + 10 + ($1 * 867) / 10 + 40 )); }
key_y() { echo $(( 150 + 70 + ($1 * 67) + 30 )); }
click_key() {   # column row
  xdotool mousemove "$(key_x "$1")" "$(key_y "$2")" click 1
  sleep 0.15
}

# Ten presses in the hidden corner, a tap on the code field: the keyboard.
open_keyboard() {
  local main password
  main="$(wait_window Widget)" || return 1
  for _ in $(seq 1 10); do click_in "$main" 40 560; done
  password="$(wait_window Dialog)" || return 1
  click_in "$password" 200 50
  wait_windows Dialog 2 || return 1
  sleep 0.3
}

# ---- the system menu and its dialogs (--dialogs) ------------------------------
# Screen positions of what the clicks hit: the menu (640 x 560) is centred on
# the main screen at 192,20; the printer settings, print position and time
# dialogs fill the screen; the speed dialog and the message boxes are centred.

# A line a shot: its name; where the dialog opens: "panel" for the main
# screen's MENU, else the mode of panel_dialog_viewer that opens it (the
# ballot edition's main screen has no MENU button yet and no edition shows
# System Time); and the clicks (x,y on the screen) that reach the dialog from
# there; a word key:NAME presses that key instead (xdotool key NAME). Names
# that end in -ed5 run as the ballot edition (APPCONFIG/VENDOR 5).
MENU_DIALOGS="
menu            panel
menu-ed5        menu
printer-common  panel  365,183              # Printer
printer-quality panel  365,183 475,185      # Printer, its quality list open
printer-paper   panel  365,183 300,94       # Printer, then its tabs
printer-label   panel  365,183 500,94
printer-etc     panel  365,183 700,94
printer-info    panel  365,183 900,94
printer-label-continuous panel 365,183 300,94 415,217 key:Home key:Return 500,94  # Media chosen, then Label
printer-label-gap        panel 365,183 300,94 415,217 key:Home key:Down key:Return 500,94
printer-label-blackmark  panel 365,183 300,94 415,217 key:End key:Return 500,94
position        panel  657,107              # Printing Position
position-ed5    menu   657,107
position-pad    panel  657,107 830,235 key:5  # the pad on Left Offset, 5 typed
speed           panel  511,271              # Special
time            time
nostick         panel  511,389              # Upgrade(USB), no stick in the root
"

# A click at x y of the screen.
click_at() {
  xdotool mousemove "$1" "$2" click 1
  sleep 0.3
}

# The words after the name of shot $1 in MENU_DIALOGS; fails for no such shot.
menu_dialog() {
  local line
  local -a words
  while IFS= read -r line; do
    read -r -a words <<<"${line%%#*}"
    [ "${words[0]:-}" = "$1" ] && { echo "${words[*]:1}"; return 0; }
  done <<<"$MENU_DIALOGS"
  return 1
}

# The viewer mode that opens shot $1, empty for the main screen's MENU.
menu_dialog_app() {
  local -a words
  read -r -a words <<<"$(menu_dialog "$1")"
  [ "${words[0]:-panel}" = panel ] || echo "${words[0]}"
}

drive_menu_dialog() {
  local main spec click
  local -a words
  case "$SHOT_DIALOG" in hub*) drive_hub; return ;; esac
  case "$SHOT_DIALOG" in image*) drive_image; return ;; esac
  case "$SHOT_DIALOG" in demo*) drive_demo; return ;; esac
  spec="$(menu_dialog "$SHOT_DIALOG")" || { echo "screenshot-panel: unknown dialog $SHOT_DIALOG" >&2; return 1; }
  read -r -a words <<<"$spec"
  if [ "${words[0]}" = panel ]; then
    main="$(wait_window Widget)" || return 1
    sleep 2.5                           # the first replies, the printer settings among them
    click_in "$main" 220 538            # MENU
    sleep 0.5
  else
    wait_window Dialog >/dev/null || return 1
    sleep 0.5
  fi
  for click in "${words[@]:1}"; do
    case "$click" in
      key:*) xdotool key "${click#key:}"; sleep 0.3 ;;
      *) click_at "${click%,*}" "${click#*,}" ;;
    esac
  done
  sleep 0.7
}

# The sessions of the menu dialogs, for shoot_sessions.
menu_dialog_sessions() {
  local line
  local -a words
  while IFS= read -r line; do
    read -r -a words <<<"${line%%#*}"
    [ "${#words[@]}" -eq 0 ] || echo "panel-dialog-${words[0]}.png --dialog ${words[0]}"
  done <<<"$MENU_DIALOGS"
}

# ---- the factory test hub (--dialogs) ----------------------------------------------
# Reached through the hidden corner and the developer code; the hub fills the
# screen. hub: as it opens (edition 0); hub-vendor5: after a press on
# "VENDOR\nQAL VOTE"; hub-test: the service station test running, its count
# typed on the keyboard.

open_hub() {
  open_keyboard || return 1
  for digit in 7 3 9 1; do click_key "$digit" 0; done
  click_key 9 4                                 # Enter
  sleep 0.3
  dialog="$(wait_window Dialog)" || return 1
  click_in "$dialog" 245 130      # OK
  sleep 0.7
}

drive_hub() {
  wait_window Widget >/dev/null || return 1
  sleep 2.5
  open_hub || return 1
  case "$SHOT_DIALOG" in
    hub) ;;
    hub-vendor5) click_at 310 498 ;;            # VENDOR QAL VOTE
    hub-test)
      click_at 915 185                          # the count entry: the keyboard,
      sleep 0.5                                 # centred on the hub
      click_at 545 155                          # 5
      click_at 892 358                          # Enter
      sleep 0.3
      click_at 865 125                          # ServiceTest
      sleep 4.2                                 # a few steps in
      ;;
  esac
  sleep 0.7
}

# ---- the image print screen (--dialogs) ------------------------------------------
# Reached by "Image Print" on the main screen (the screen fills the display).
# image-slots: four pictures from a stick loaded through the explorer (the
# Nth file of its list for the Nth load), slot 0 checked and slot 2 tapped,
# the printer in error (the demo server's --error scenario); image-quality:
# the quality dialog. Explorer: the list's rows of about 62 px from 331,11
# (padded items), Open at 880,560.
IMAGE_ROW_Y="41 103 165 227"

# Four pictures on a stick at /run/media/sda1 under the root $1.
make_image_content() {
  mkdir -p "$1/etc" "$1/run/media/sda1"
  printf '/dev/sda1 /run/media/sda1 vfat rw,relatime 0 0\n' >"$1/etc/mtab"
  "$SHOT_SAMPLEPAGE" --width 900 --height 600 "$1/run/media/sda1/a-label.png" >/dev/null
  "$SHOT_SAMPLEPAGE" --width 600 --height 900 "$1/run/media/sda1/b-tall.png" >/dev/null
  "$SHOT_SAMPLEPAGE" --width 400 --height 400 "$1/run/media/sda1/c-square.png" >/dev/null
  "$SHOT_SAMPLEPAGE" --width 900 --height 300 "$1/run/media/sda1/d-strip.png" >/dev/null
}

drive_image() {
  local main screen explorer y
  main="$(wait_window Widget)" || return 1
  sleep 2.5
  click_in "$main" 170 180                      # Image Print
  sleep 0.7
  screen="$(wait_window Dialog)" || return 1
  case "$SHOT_DIALOG" in
    image-slots)
      for y in $IMAGE_ROW_Y; do
        click_at 655 65                         # Load Image
        sleep 1.8
        click_at 450 "$y"                       # the file
        click_at 880 560                        # Open
        sleep 0.7
      done
      click_at 422 99                           # checkBox_1
      click_at 370 360                          # slot 2's thumbnail
      sleep 1.5                                 # a status refresh
      ;;
    image-quality) click_at 940 265 ;;          # the quality button
    *) echo "screenshot-panel: unknown image shot $SHOT_DIALOG" >&2; return 1 ;;
  esac
  sleep 0.7
}

# ---- the demo menu and what it opens (--dialogs) ------------------------------------
# Reached by clicks from "Bespoke Menu" (170,385 of the main screen); the
# menu (400 x 400) is centred on the main screen, its buttons 291 x 61 at
# x 60. demo-menu, demo-menu-ed4, demo-menu-ed1: the menu of editions 0, 4
# and 1; demo-editor: the Image Editor's label editor on the storage's
# picture, with Gap 4, Top 3 and Left 5 typed on the pad and one turn;
# demo-qumara, demo-bris: the fourth button of vendor functions 1 and 2;
# demo-pharmacy, demo-pricetag: the pharmacy and price tag demos after the
# scanner typed "vorel test image 3"; demo-camera: the camera ID-card demo's
# live preview after the first Return (the camera stand-in shows
# host/camera/portrait.jpg as the root's "/dev/video0"); demo-camera-badge:
# the badge after the scanner typed "vorel test image 4".

# The edition and vendor function of a demo shot, and the editor's picture.
demo_setup() {
  mkdir -p "$SHOT_ROOT/home/root/download"
  case "$SHOT_DIALOG" in
    demo-menu-ed4) printf '[APPCONFIG]\nVENDOR=4\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    demo-menu-ed1) printf '[APPCONFIG]\nVENDOR=1\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    demo-qumara) printf '[APPCONFIG]\nVENDORFUNCTION=1\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    demo-bris) printf '[APPCONFIG]\nVENDORFUNCTION=2\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    demo-editor) "$SHOT_SAMPLEPAGE" --width 500 --height 350 "$SHOT_ROOT/home/root/download/sample.png" >/dev/null ;;
    demo-camera|demo-camera-badge)
      mkdir -p "$SHOT_ROOT/dev"
      cp "$(dirname "$0")/../host/camera/portrait.jpg" "$SHOT_ROOT/dev/video0"
      ;;
  esac
}

# A tap on an editor field, its 0 taken back and `$2` typed into the pad.
demo_pad_entry() {
  click_at "$1" "$3"
  sleep 0.4
  xdotool key BackSpace
  xdotool type "$2"
  xdotool key Return
  sleep 0.4
}

drive_demo() {
  local main menu explorer
  main="$(wait_window Widget)" || return 1
  sleep 2.5                             # the first replies, the media width among them
  click_in "$main" 170 385              # Bespoke Menu
  wait_windows Dialog 1 || return 1
  sleep 0.5
  menu="$(wait_window Dialog)" || return 1
  case "$SHOT_DIALOG" in
    demo-menu|demo-menu-ed4|demo-menu-ed1) ;;
    demo-qumara|demo-bris) click_in "$menu" 205 250 ;;   # the fourth button
    demo-pharmacy|demo-pricetag)
      # the scanner types its code and Return into the demo
      if [ "$SHOT_DIALOG" = demo-pharmacy ]; then
        click_in "$menu" 205 110
        wait_window PharmacyDialog >/dev/null || return 1   # its form's title
      else
        click_in "$menu" 205 250
        wait_windows Dialog 2 || return 1
      fi
      sleep 1.0
      xdotool type --delay 20 "vorel test image 3"
      xdotool key Return
      sleep 1.5
      ;;
    demo-editor)
      click_in "$menu" 205 40           # Image Editor
      wait_windows Dialog 2 || return 1
      explorer="$(wait_window Dialog)" || return 1
      sleep 1.8
      click_in "$explorer" 450 40       # the first file
      click_in "$explorer" 880 560      # Open
      sleep 0.8
      demo_pad_entry 590 4 240          # Gap
      demo_pad_entry 590 3 407          # Top
      demo_pad_entry 590 5 457          # Left
      click_at 872 152                  # 90
      ;;
    demo-camera|demo-camera-badge)
      click_in "$menu" 205 180          # ID Card
      wait_windows Dialog 2 || return 1
      sleep 1.0
      xdotool key Return                # the first Return starts the camera
      sleep 1.5
      if [ "$SHOT_DIALOG" = demo-camera-badge ]; then
        xdotool type --delay 20 "vorel test image 4"
        xdotool key Return
        sleep 1.5                       # printed; the camera restarts 10 s later
      fi
      ;;
    *) echo "screenshot-panel: unknown demo shot $SHOT_DIALOG" >&2; return 1 ;;
  esac
  sleep 0.7
}

# ---- the Ukt main screen (--ukt) -------------------------------------------------
# Its tab bar lies along the bottom of the tab widget (610 x 490 at 140,20):
# seven tabs of 85 x 45 from the left.
ukt_tab_x() { echo $(( 140 + 85 * $1 + 42 )); }
UKT_TAB_Y=487

drive_ukt() {
  local main
  main="$(wait_window Widget)" || return 1
  sleep 2.5                             # the first replies and counters
  click_in "$main" "$(ukt_tab_x "$SHOT_UKT_TAB")" "$UKT_TAB_Y"
  sleep 0.7
  drive_ukt_media "$main" || return 1
  if [ "${SHOT_UKT_PATTERN:-0}" = 1 ]; then
    click_in "$main" 675 70             # the alignment tab's pattern button
    sleep 0.7
  fi
}

# Offsets and alignment as a user might have stored them.
ukt_stored_settings() {
  printf '[PRINTERSETTINGS]\nIMGLEFTOFFSET=35\nIMGTOPOFFSET=12\nIMGTOPOFFSETFIRST=-20\n'
  printf 'LEFTFSPOS=4\nRIGHTFSPOS=7\nSTARTPRINTINGPOS=130\nLOADPOS=820\nCUTPOS=1220\nFEEDAMOUNT=530\n'
}

# ---- the Ukt media tab's calibration (--ukt-media) ------------------------------
# calibrated: English, the calibration button, its success at the check 7 s
# after it. de-custom-failed: German with a stored custom width of 999 dots
# named "84.6" (mm), against --uncalibrated, the failure 25 s after the
# button. ko: Korean with the 4-inch preset (shown in millimetres), as it
# stands, against --error. The button (70 x 65) is at 20,340 of the tab's
# page.
UKT_CALIBRATE_X=$(( 140 + 2 + 20 + 35 ))
UKT_CALIBRATE_Y=$(( 20 + 2 + 340 + 32 ))

ukt_media_setup() {
  case "${SHOT_UKT_MEDIA:-}" in
    de-custom-failed)
      printf '[APPCONFIG]\nLANGUAGE=3\n' >"$SHOT_ROOT/home/root/vorelcfg.ini"
      printf '[PRINTERSETTINGS]\nPAPERWIDTHTYPE=5\nUSERPAPERWIDTH=999\nPAPERWIDTHNAME=84.6\n' \
        >"$SHOT_ROOT/home/root/vorelsettings.ini"
      ;;
    ko)
      printf '[APPCONFIG]\nLANGUAGE=1\n' >"$SHOT_ROOT/home/root/vorelcfg.ini"
      printf '[PRINTERSETTINGS]\nPAPERWIDTHTYPE=4\nUSERPAPERWIDTH=1200\n' >"$SHOT_ROOT/home/root/vorelsettings.ini"
      ;;
  esac
}

drive_ukt_media() {
  case "${SHOT_UKT_MEDIA:-}" in
    "") return 0 ;;
    calibrated) click_in "$1" "$UKT_CALIBRATE_X" "$UKT_CALIBRATE_Y"; sleep 8 ;;
    de-custom-failed) click_in "$1" "$UKT_CALIBRATE_X" "$UKT_CALIBRATE_Y"; sleep 27 ;;
    ko) return 0 ;;
    *) echo "screenshot-panel: unknown media shot $SHOT_UKT_MEDIA" >&2; return 1 ;;
  esac
}

# ---- appUkt's classic main screen (--classic) -----------------------------------
# Its tab bar lies along the bottom of the tab widget (610 x 490 at 140,20):
# seven tabs of 87 x 44 from the left.
classic_tab_x() { echo $(( 140 + 87 * $1 + 43 )); }
CLASSIC_TAB_Y=488

drive_classic() {
  local main
  main="$(wait_window Widget)" || return 1
  sleep 2.5                             # the first replies and the firmware line
  click_in "$main" "$(classic_tab_x "$SHOT_CLASSIC_TAB")" "$CLASSIC_TAB_Y"
  sleep 0.7
  [ -z "${SHOT_CLASSIC_PICTURE:-}" ] || drive_classic_picture || return 1
  [ -z "${SHOT_CLASSIC_CORNER:-}" ] || drive_classic_corner "$main" || return 1
  [ -z "${SHOT_CLASSIC_MENU:-}" ] || drive_classic_menu || return 1
}

# The hidden service entry: ten presses in the top-left corner (x <= 99,
# y <= 49, where the hidden "DEV MENU" button lies) open the access-code dialog.
drive_classic_corner() {
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    click_in "$1" 40 20
    sleep 0.1
  done
  wait_window Dialog >/dev/null || return 1
  sleep 0.5
}

# ---- appUkt's system menu (--classic) ----------------------------------------------
# Reached by clicks from tab 0: MENU (its page at 141,21), then a button of
# the menu (412 x 365, centred on the screen). SHOT_CLASSIC_MENU names the
# shot: the menu itself ("open") or the dialog one of its buttons opens; in
# edition 5 for "-ed5" (Korean captions), else in edition 0.
CLASSIC_MENU_X=446
CLASSIC_MENU_Y=231

drive_classic_menu() {
  local menu
  click_at "$CLASSIC_MENU_X" "$CLASSIC_MENU_Y"
  menu="$(wait_window Dialog)" || return 1
  sleep 0.5
  case "$SHOT_CLASSIC_MENU" in
    open|open-ed5) return 0 ;;
    alignment) click_in "$menu" 110 90 ;;
    alignment-ed5) click_in "$menu" 110 64 ;;   # five rows of buttons there
    margins) click_in "$menu" 299 90 ;;
    printer) click_in "$menu" 110 167 ;;
    network) click_in "$menu" 299 167 ;;
    *) echo "screenshot-panel: unknown menu shot $SHOT_CLASSIC_MENU" >&2; return 1 ;;
  esac
  wait_windows Dialog 2 || return 1
  sleep 1
}

# ---- appUkt's picture path (--classic) ---------------------------------------------
# Reached by clicks from tab 1 (its page at 141,21): picture: a picture of
# the stick loaded and previewed; browser: the file explorer on the stick
# (USB0:) with a file tapped; chooser: the page chooser on page 2 of a
# three-page PDF of the stick; dirsel: the folder chooser of "Copy To";
# unreadable: the box that answers a file of the stick that gives no picture. The
# explorer fills the screen (its list from 370,10, rows of about 62 px; OPEN
# at 904,555, "Copy To" at 829,555) and builds its views a second after it
# opens; the chooser (600 x 550) is centred, its next button at 447,525.

# A stick at /run/media/sda1 with a picture and a three-page PDF, and a
# picture in the printer's storage, under the root $1.
make_classic_pictures() {
  mkdir -p "$1/etc" "$1/run/media/sda1" "$1/home/root/download"
  printf '/dev/sda1 /run/media/sda1 vfat rw,relatime 0 0\n' >"$1/etc/mtab"
  "$SHOT_SAMPLEPAGE" --width 900 --height 600 "$1/run/media/sda1/label.png" >/dev/null
  TAVOLIN_ROOT="$1" QT_QPA_PLATFORM=offscreen "$SHOT_PICTURE_TOOL" make-pdf /run/media/sda1/pages.pdf 3
  printf 'not a picture' >"$1/run/media/sda1/torn.png"     # the third row
  "$SHOT_SAMPLEPAGE" "$1/home/root/download/sample.png" >/dev/null
}

drive_classic_picture() {
  local explorer
  click_at 657 67                       # Load Image
  explorer="$(wait_window Dialog)" || return 1
  sleep 1.8
  case "$SHOT_CLASSIC_PICTURE" in
    picture)
      click_in "$explorer" 600 41       # label.png
      click_in "$explorer" 904 555      # OPEN
      ;;
    browser) click_in "$explorer" 600 41 ;;
    chooser)
      click_in "$explorer" 600 103      # pages.pdf
      click_in "$explorer" 904 555
      wait_windows Dialog 1 || return 1
      sleep 1
      click_at 447 525                  # next
      ;;
    dirsel)
      click_in "$explorer" 600 41
      click_in "$explorer" 829 555      # Copy To
      wait_windows Dialog 2 || return 1
      ;;
    unreadable)
      click_in "$explorer" 600 165      # torn.png
      click_in "$explorer" 904 555      # OPEN: the box comes up over the tab
      ;;
    *) echo "screenshot-panel: unknown picture shot $SHOT_CLASSIC_PICTURE" >&2; return 1 ;;
  esac
  sleep 1
}

# The image print screen, which no screen of appUkt opens, with two pictures
# of the stick, as classic_picture_shots builds it, into the folder $1.
shoot_classic_image_dialog() {
  local dir="$1" tool sample root
  tool="$(find "$build" -type f -name classic_picture_shots -perm -u+x 2>/dev/null | head -n 1)"
  sample="$(find "$build" -type f -name samplepage -perm -u+x 2>/dev/null | head -n 1)"
  [ -n "$tool" ] && [ -n "$sample" ] || { echo "screenshot-panel: classic_picture_shots not built in $build" >&2; return 1; }
  root="$(mktemp -d /tmp/tavolin-shot.XXXXXX)"
  mkdir -p "$root/runtime"
  chmod 700 "$root/runtime"
  SHOT_SAMPLEPAGE="$sample" SHOT_PICTURE_TOOL="$tool" make_classic_pictures "$root"
  dir="$(cd "$dir" && pwd)"
  (cd "$(dirname "$tool")" && TAVOLIN_ROOT="$root" TMPDIR="$root" XDG_RUNTIME_DIR="$root/runtime" \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x600x24" "$tool" image-dialog \
    "$dir/panel-classic-image-dialog.png" label.png pages.pdf) || { rm -rf "$root"; return 1; }
  rm -rf "$root"
  echo "screenshot-panel: $dir/panel-classic-image-dialog.png"
}

# ---- the Ukt image tab's content screens (--ukt) ---------------------------------
# Shots: the tab with a picture loaded from the stick; the file explorer on
# USB0: with a file's preview, and on PRINTER; the destination chooser of
# CopyTo. The screen opens on the image tab; Load Image lies at 440,15 of the
# tab's page (the page at 141,21). The explorer fills the screen; its first
# poll builds its views a second after it opens.

drive_ukt_content() {
  local main explorer
  main="$(wait_window Widget)" || return 1
  sleep 2.5
  click_in "$main" 657 67               # Load Image
  explorer="$(wait_window Dialog)" || return 1
  sleep 1.8
  case "$SHOT_UKT_CONTENT" in
    image-loaded)
      click_in "$explorer" 450 40       # the first file
      click_in "$explorer" 880 560      # Open
      ;;
    explorer-usb)
      click_in "$explorer" 790 31       # Show Preview
      click_in "$explorer" 450 40
      ;;
    explorer-printer)
      click_in "$explorer" 160 32       # the roots
      sleep 0.3
      xdotool key Up Return             # PRINTER
      sleep 0.5
      click_in "$explorer" 790 31
      click_in "$explorer" 450 40
      ;;
    chooser)
      click_in "$explorer" 450 40
      click_in "$explorer" 785 560      # CopyTo
      wait_windows Dialog 2 || return 1
      ;;
    *) echo "screenshot-panel: unknown content shot $SHOT_UKT_CONTENT" >&2; return 1 ;;
  esac
  sleep 1
}

# Pictures on a stick at /run/media/sda1 and in the printer's storage.
make_ukt_content() {
  local root="$1"
  mkdir -p "$root/etc" "$root/run/media/sda1/photos" "$root/home/root/download/labels"
  printf '/dev/root / ext4 rw 0 0\n/dev/sda1 /run/media/sda1 vfat rw,relatime 0 0\n' >"$root/etc/mtab"
  "$SHOT_SAMPLEPAGE" --width 900 --height 600 "$root/run/media/sda1/label.png" >/dev/null
  "$SHOT_SAMPLEPAGE" --width 600 --height 900 "$root/run/media/sda1/tall.png" >/dev/null
  "$SHOT_SAMPLEPAGE" "$root/home/root/download/sample.png" >/dev/null
  "$SHOT_SAMPLEPAGE" --width 400 --height 400 "$root/home/root/download/square.png" >/dev/null
}

# ---- the Ukt system tab (--ukt-system) -------------------------------------------
# german, korean: "Deutsch" or "한국어" chosen in the language list (English,
# 한국어, Español, Deutsch, ...); confirm: the firmware button
# with a stick holding one firmware file; progress: that confirmed; nofile:
# the firmware button without a stick. Positions on the screen: the firmware
# button at 162,82 (90 x 60), the language list at 402,214 (151 x 31).

# The stick the upgrade shots find, under the root $1.
ukt_stick() {
  mkdir -p "$1/etc" "$1/run/media/sda1"
  printf '/dev/sda1 /run/media/sda1 vfat rw 0 0\n' >"$1/etc/mtab"
  printf 'tvfw' >"$1/run/media/sda1/firmware_20200722001_an.tvfw"
}

drive_ukt_system() {
  case "$SHOT_UKT_SYSTEM" in
    german)
      click_at 477 229                  # the language list opens
      xdotool key Down Down Down Return # "Deutsch"
      ;;
    korean)
      click_at 477 229
      xdotool key Down Return           # "한국어"
      ;;
    confirm|nofile) click_at 207 112 ;;
    progress)
      click_at 207 112
      xdotool key Return                # OK
      sleep 1.5
      ;;
    *) echo "screenshot-panel: unknown system tab shot $SHOT_UKT_SYSTEM" >&2; return 1 ;;
  esac
  sleep 0.7
}

# ---- the ballot edition and the VYXTA logo (--ballot) ----------------------------
# main: the ballot screen (its title is "Dialog") after the first replies;
# error: the same with error bits 0x81; menu: its menu button (201 x 61 at
# 810,10) clicked; vyxlogo: the logo the standard screen opens first.

ballot_settings() {
  mkdir -p "$SHOT_ROOT/home/root"
  case "$SHOT_BALLOT" in
    vyxlogo) printf '[APPCONFIG]\nVENDOR=0\nVENDORFUNCTION=3\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    *) printf '[APPCONFIG]\nVENDOR=5\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
  esac
}

drive_ballot() {
  local main
  main="$(wait_window Dialog)" || return 1
  case "$SHOT_BALLOT" in
    main|error) sleep 2.5 ;;              # the first replies and the firmware line
    menu)
      sleep 2.5
      click_in "$main" 910 40             # 메   뉴
      wait_windows Dialog 2 || return 1
      ;;
    vyxlogo) sleep 1 ;;
    *) echo "screenshot-panel: unknown ballot shot $SHOT_BALLOT" >&2; return 1 ;;
  esac
  sleep 0.7
}

drive_panel() {
  local main
  if [ -n "${SHOT_BALLOT:-}" ]; then
    drive_ballot
    return
  fi
  if [ -n "${SHOT_UKT_CONTENT:-}" ]; then
    drive_ukt_content
    return
  fi
  if [ -n "${SHOT_DIALOG:-}" ]; then
    drive_menu_dialog
    return
  fi
  if [ -n "${SHOT_UKT_TAB:-}" ]; then
    drive_ukt || return 1
    [ -z "${SHOT_UKT_SYSTEM:-}" ] || drive_ukt_system || return 1
    return
  fi
  main="$(wait_window Widget)" || return 1
  # The first status replies and the firmware line.
  sleep 2.5
  if [ "$SHOT_KEYBOARD" = 1 ]; then
    open_keyboard || return 1
    for digit in 7 3 9 1; do click_key "$digit" 0; done
  fi
  case "$SHOT_OPEN" in
    "") ;;
    image) click_in "$main" 170 180 ;;
    demo) click_in "$main" 170 385 ;;
    menu) click_in "$main" 220 538 ;;
    factory)
      open_keyboard || return 1
      for digit in 7 3 9 1; do click_key "$digit" 0; done
      click_key 9 4                                 # Enter
      sleep 0.3
      dialog="$(wait_window Dialog)" || return 1
      click_in "$dialog" 245 130      # OK
      ;;
    *) echo "screenshot-panel: unknown screen $SHOT_OPEN" >&2; return 1 ;;
  esac
  sleep 0.7
  # The server goes 5 s after its start (--lose-link, --take-over).
  [ "${SHOT_LINK_WAIT:-0}" = 1 ] && sleep 4
  return 0
}

# The screen check (tests/support/screen_check_plugin.cpp), loaded into the
# program a subshell is about to start: when "$ready" appears, as the grab is
# taken, it checks every visible window into $SHOT_ROOT/screen-faults.
export_screen_check() {
  export QT_PLUGIN_PATH="$SHOT_CHECK_PLUGINS"
  export QT_QPA_GENERIC_PLUGINS="tavolinscreencheck:$ready:$SHOT_ROOT/screen-faults"
}

# Waits for the check's report and prints its faults; fails when there are
# any, unless SHOT_FAULTS_LOG names a file that collects them.
screen_check_report() {
  local report="$SHOT_ROOT/screen-faults" shot
  shot="$(basename "$SHOT_OUT")"
  for _ in $(seq 1 100); do
    [ -f "$report" ] && break
    sleep 0.1
  done
  [ -f "$report" ] || { echo "screenshot-panel: $shot: the screen check did not report" >&2; return 1; }
  [ -s "$report" ] || return 0
  sed "s|^|screenshot-panel: $shot: |" "$report" >&2
  if [ -n "${SHOT_FAULTS_LOG:-}" ]; then
    sed "s|^|$shot: |" "$report" >>"$SHOT_FAULTS_LOG"
    return 0
  fi
  return 1
}

if [ "${SHOT_INNER:-}" = 1 ]; then
  export TAVOLIN_ROOT="$SHOT_ROOT" TMPDIR="$SHOT_ROOT" XDG_RUNTIME_DIR="$SHOT_ROOT/runtime"
  export QT_QPA_PLATFORM=xcb
  server_pid=""
  status=0
  ready="$SHOT_ROOT/screen-ready"
  if [ -n "$SHOT_SERVER" ]; then
    "$SHOT_SERVER" >"$SHOT_ROOT/printcored.log" 2>&1 &
    server_pid=$!
    "$SHOT_GRABBER" --no-server --grab-when "$ready" "$SHOT_OUT" &
  else
    # shellcheck disable=SC2086
    "$SHOT_GRABBER" $SHOT_SCENARIO --grab-when "$ready" "$SHOT_OUT" &
  fi
  grab_pid=$!
  sleep 1
  # appUkt (--classic-tab) starts in its own folder, where its translations
  # lie, and opens the classic screen whatever the edition.
  if [ -n "${SHOT_CLASSIC_TAB:-}" ]; then
    mkdir -p "$SHOT_ROOT/home/root"
    if [ "${SHOT_CLASSIC_KOREAN:-0}" = 1 ]; then
      printf '[APPCONFIG]\nLANGUAGE=1\n' >"$SHOT_ROOT/home/root/vorelcfg.ini"
    fi
    case "${SHOT_CLASSIC_MENU:-}" in
      *-ed5) printf '[APPCONFIG]\nVENDOR=5\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    esac
    [ -z "${SHOT_CLASSIC_PICTURE:-}" ] || make_classic_pictures "$SHOT_ROOT"
    (cd "$(dirname "$SHOT_APP")" && export_screen_check && exec "$SHOT_APP") >"$SHOT_ROOT/appUkt.log" 2>&1 &
    app_pid=$!
    if drive_classic; then
      touch "$ready"
      wait "$grab_pid" || status=$?
      screen_check_report || status=1
    else
      status=1
      kill "$grab_pid" 2>/dev/null || true
      wait "$grab_pid" 2>/dev/null || true
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    if ! grep -q "Finished Init" "$SHOT_ROOT/appUkt.log"; then
      echo "screenshot-panel: appUkt did not start" >&2
      status=1
    fi
    if [ -n "$server_pid" ]; then
      kill "$server_pid" 2>/dev/null || true
      wait "$server_pid" 2>/dev/null || true
    fi
    exit "$status"
  fi
  app_args=()
  if [ -n "${SHOT_UKT_TAB:-}${SHOT_UKT_CONTENT:-}" ]; then
    mkdir -p "$SHOT_ROOT/home/root" && printf '[APPCONFIG]\nVENDOR=2\n' >"$SHOT_ROOT/home/root/vendor.ini"
    ukt_stored_settings >"$SHOT_ROOT/home/root/vorelsettings.ini"
    ukt_media_setup                     # its shots replace the settings
    case "${SHOT_UKT_SYSTEM:-}" in
      confirm|progress) ukt_stick "$SHOT_ROOT" ;;
    esac
  fi
  if [ "${SHOT_CLASSIC_KOREAN:-0}" = 1 ]; then
    mkdir -p "$SHOT_ROOT/home/root" && printf '[APPCONFIG]\nLANGUAGE=1\n' >"$SHOT_ROOT/home/root/vorelcfg.ini"
  fi
  [ -n "${SHOT_BALLOT:-}" ] && ballot_settings
  [ -n "${SHOT_UKT_CONTENT:-}" ] && make_ukt_content "$SHOT_ROOT"
  case "${SHOT_DIALOG:-}" in image*) make_image_content "$SHOT_ROOT" ;; esac
  # The demo screens read their data from the working directory.
  cp -r "$(dirname "$0")/../panel/content/demo_data/." "$SHOT_ROOT/"
  if [ -n "${SHOT_DIALOG:-}" ]; then
    case "$SHOT_DIALOG" in
      *-ed5) mkdir -p "$SHOT_ROOT/home/root" && printf '[APPCONFIG]\nVENDOR=5\n' >"$SHOT_ROOT/home/root/vendor.ini" ;;
    esac
    case "$SHOT_DIALOG" in demo*) demo_setup ;; esac
    viewer_mode="$(menu_dialog_app "$SHOT_DIALOG")"
    [ -n "$viewer_mode" ] && { SHOT_APP="$SHOT_VIEWER"; app_args=("$viewer_mode"); }
  fi
  (cd "$SHOT_ROOT" && export_screen_check && exec "$SHOT_APP" "${app_args[@]}") >"$SHOT_ROOT/appTavolin.log" 2>&1 &
  app_pid=$!
  if drive_panel; then
    touch "$ready"
    wait "$grab_pid" || status=$?
    screen_check_report || status=1
  else
    status=1
    kill "$grab_pid" 2>/dev/null || true
    wait "$grab_pid" 2>/dev/null || true
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  # The Ukt screen only comes with its edition: the panel must have read it.
  if [ -n "${SHOT_UKT_TAB:-}${SHOT_UKT_CONTENT:-}" ] && ! grep -q "Application Vendor = 2" "$SHOT_ROOT/appTavolin.log"; then
    echo "screenshot-panel: the panel did not start as edition 2" >&2
    status=1
  fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  exit "$status"
fi

# ---- the shots of each mode ---------------------------------------------------
# A session: one start of this script for one PNG, named first on its line,
# with the options after it (NAME=VALUE words go into its environment); the
# clicks that reach the screen are in the drive_ function its options lead
# to. Adding a shot of a screen those functions reach is one line here (for a
# system menu dialog, one line in MENU_DIALOGS).

# --dialogs, besides the menu dialogs and the shot programs (DIALOG_PROGRAMS):
# see drive_hub, drive_image and drive_demo.
DIALOG_SESSIONS="
panel-dialog-hub.png                  --dialog hub
panel-dialog-hub-vendor5.png          --dialog hub-vendor5
panel-dialog-hub-test.png             --dialog hub-test
panel-dialog-image-slots.png          --error --dialog image-slots
panel-dialog-image-quality.png        --error --dialog image-quality
panel-dialog-demo-menu.png            --dialog demo-menu
panel-dialog-demo-menu-ed4.png        --dialog demo-menu-ed4
panel-dialog-demo-menu-ed1.png        --dialog demo-menu-ed1
panel-dialog-demo-editor.png          --dialog demo-editor
panel-dialog-demo-qumara.png          --dialog demo-qumara
panel-dialog-demo-bris.png            --dialog demo-bris
panel-dialog-demo-pharmacy.png        --dialog demo-pharmacy
panel-dialog-demo-pricetag.png        --dialog demo-pricetag
panel-dialog-demo-camera.png          --dialog demo-camera
panel-dialog-demo-camera-badge.png    --dialog demo-camera-badge
panel-link-lost.png                   --lose-link
panel-link-lost-image.png             --lose-link --open image
panel-link-taken-over.png             --take-over
panel-main-korean.png                 --korean
panel-dialog-menu-korean.png          --korean --dialog menu
panel-dialog-printer-paper-korean.png --korean --dialog printer-paper
panel-dialog-printer-etc-korean.png   --korean --dialog printer-etc
"

# --ukt: every tab, the image tab's content screens and the system tab's
# shots (see drive_ukt, drive_ukt_content and drive_ukt_system).
UKT_SESSIONS="
panel-ukt-counters.png                --ukt-tab 0
panel-ukt-image.png                   --ukt-tab 1
panel-ukt-offsets.png                 --ukt-tab 2
panel-ukt-media.png                   --ukt-tab 3
panel-ukt-alignment.png               --ukt-tab 4
panel-ukt-system.png                  --ukt-tab 5
panel-ukt-help.png                    --ukt-tab 6
panel-ukt-image-loaded.png            --ukt-content image-loaded
panel-ukt-explorer-usb.png            --ukt-content explorer-usb
panel-ukt-explorer-printer.png        --ukt-content explorer-printer
panel-ukt-chooser.png                 --ukt-content chooser
panel-ukt-system-german.png           --ukt-tab 5 --ukt-system german
panel-ukt-system-korean.png           --ukt-tab 5 --ukt-system korean
panel-ukt-system-confirm.png          --ukt-tab 5 --ukt-system confirm
panel-ukt-system-progress.png         --ukt-tab 5 --ukt-system progress
panel-ukt-system-nofile.png           --ukt-tab 5 --ukt-system nofile
"
# ... and these against the fake print server only (not with --printcored):
# the status strip in error, the media tab's calibration (see --ukt-media)
# and the box a pattern print gets from a printer in error.
UKT_FAKE_SERVER_SESSIONS="
panel-ukt-error.png                   --error --ukt-tab 1
panel-ukt-media-calibrated.png        --ukt-tab 3 --ukt-media calibrated
panel-ukt-media-de-custom-failed.png  --uncalibrated --ukt-tab 3 --ukt-media de-custom-failed
panel-ukt-media-ko-error.png          --error --ukt-tab 3 --ukt-media ko
panel-ukt-alignment-refused.png       SHOT_UKT_PATTERN=1 --error --ukt-tab 4
"

# --ballot (see drive_ballot).
BALLOT_SESSIONS="
panel-ballot-main.png                 --ballot-shot main
panel-ballot-error.png                --error-bits 0x81 --ballot-shot error
panel-ballot-menu.png                 --ballot-shot menu
panel-vyxlogo.png                     --ballot-shot vyxlogo
"

# --classic: every tab, the image tab in error, the media tab in Korean, the
# image tab against printcored, the system menu and its dialogs, the picture
# path and the access-code dialog from the hidden corner (see drive_classic).
CLASSIC_SESSIONS="
panel-classic-menu.png                --classic-tab 0
panel-classic-image.png               --classic-tab 1
panel-classic-margins.png             --classic-tab 2
panel-classic-quality.png             --classic-tab 3
panel-classic-media.png               --classic-tab 4
panel-classic-system.png              --classic-tab 5
panel-classic-empty.png               --classic-tab 6
panel-classic-error.png               --error --classic-tab 1
panel-classic-korean.png              --korean --classic-tab 4
panel-classic-printcored.png          --printcored --classic-tab 1
panel-classic-menu-open.png           SHOT_CLASSIC_MENU=open --classic-tab 0
panel-classic-menu-open-ed5.png       SHOT_CLASSIC_MENU=open-ed5 --classic-tab 0
panel-classic-menu-alignment.png      SHOT_CLASSIC_MENU=alignment --classic-tab 0
panel-classic-menu-alignment-ed5.png  SHOT_CLASSIC_MENU=alignment-ed5 --classic-tab 0
panel-classic-menu-margins.png        SHOT_CLASSIC_MENU=margins --classic-tab 0
panel-classic-menu-printer.png        SHOT_CLASSIC_MENU=printer --classic-tab 0
panel-classic-menu-network.png        SHOT_CLASSIC_MENU=network --classic-tab 0
panel-classic-picture.png             --classic-picture picture
panel-classic-browser.png             --classic-picture browser
panel-classic-chooser.png             --classic-picture chooser
panel-classic-dirsel.png              --classic-picture dirsel
panel-classic-unreadable.png          --classic-picture unreadable
panel-classic-corner-code.png         SHOT_CLASSIC_CORNER=1 --classic-tab 5
"
# ... then the image print screen (shoot_classic_image_dialog), and the
# factory hub, the serial dialog, the ballot window (Korean status) and its
# menu, built by a helper as appUkt builds them: no screen of appUkt opens
# the ballot window and its menu; the hub is drawn as its openers show it.
CLASSIC_PROGRAMS="
classic_service_shots                 display -
"

# Every shot of mode $1 (dialogs, ukt, ballot, classic) into the folder $2.
shoot_mode() {
  local dir="$2"
  local -a opts=()
  [ "$use_printcored" = 1 ] && opts+=(--printcored)
  case "$1" in
    dialogs)
      run_shot_programs "$dir" "$DIALOG_PROGRAMS" || return 1
      shoot_sessions "$dir" "$(menu_dialog_sessions)"$'\n'"$DIALOG_SESSIONS" "${opts[@]}"
      ;;
    ukt)
      shoot_sessions "$dir" "$UKT_SESSIONS" "${opts[@]}" || return 1
      [ "$use_printcored" = 1 ] || shoot_sessions "$dir" "$UKT_FAKE_SERVER_SESSIONS"
      ;;
    ballot) shoot_sessions "$dir" "$BALLOT_SESSIONS" "${opts[@]}" ;;
    classic)
      shoot_sessions "$dir" "$CLASSIC_SESSIONS" || return 1
      shoot_classic_image_dialog "$dir" || return 1
      run_shot_programs "$dir" "$CLASSIC_PROGRAMS"
      ;;
  esac
}

# ---- first half: options, programs, the virtual display ----------------------

here="$(cd "$(dirname "$0")/.." && pwd)"
use_printcored=0
scenario=""
link_wait=0
keyboard=0
open=""
dialogs=0
dialog=""
ukt=0
ukt_tab=""
ukt_media=""
ukt_content=""
ukt_system=""
ballot=0
ballot_shot=""
classic=0
classic_tab=""
classic_picture=""
korean=0
while [ $# -gt 0 ]; do
  case "$1" in
    --printcored) use_printcored=1; shift ;;
    --error) scenario="--error"; shift ;;
    --error-bits) scenario="--error-bits ${2:?--error-bits needs a value}"; shift 2 ;;
    --lose-link) scenario="--lose-link-after 5000"; link_wait=1; shift ;;
    --take-over) scenario="--take-over-after 5000"; link_wait=1; shift ;;
    --keyboard) keyboard=1; shift ;;
    --open) open="${2:?--open needs a screen}"; shift 2 ;;
    --dialogs) dialogs=1; shift ;;
    --dialog) dialog="${2:?--dialog needs a name}"; shift 2 ;;
    --ukt) ukt=1; shift ;;
    --ukt-tab) ukt_tab="${2:?--ukt-tab needs an index}"; shift 2 ;;
    --ukt-media) ukt_media="${2:?--ukt-media needs a shot}"; shift 2 ;;
    --uncalibrated) scenario="--uncalibrated"; shift ;;
    --ukt-content) ukt_content="${2:?--ukt-content needs a shot}"; shift 2 ;;
    --ukt-system) ukt_system="${2:?--ukt-system needs a shot}"; shift 2 ;;
    --ballot) ballot=1; shift ;;
    --ballot-shot) ballot_shot="${2:?--ballot-shot needs a name}"; shift 2 ;;
    --classic) classic=1; shift ;;
    --classic-tab) classic_tab="${2:?--classic-tab needs an index}"; shift 2 ;;
    --korean) korean=1; shift ;;
    --classic-picture) classic_picture="${2:?--classic-picture needs a shot}"; classic_tab=1; shift 2 ;;
    --*) echo "screenshot-panel: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -n "$ukt_system" ] && [ -z "$ukt_tab" ] && ukt_tab=5
out="${1:-$here/build/screenshots/panel-main.png}"
build="${2:-$here/build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "screenshot-panel: no build folder ${2:-$here/build}" >&2; exit 1; }
export SHOT_CHECK_PLUGINS="$build/tests/support/plugins"
[ -f "$SHOT_CHECK_PLUGINS/generic/libscreen_check_plugin.so" ] ||
  { echo "screenshot-panel: the screen check plugin is not built in $build" >&2; exit 1; }
mode=""
if [ "$dialogs" = 1 ]; then mode=dialogs
elif [ "$ukt" = 1 ]; then mode=ukt
elif [ "$ballot" = 1 ]; then mode=ballot
elif [ "$classic" = 1 ]; then mode=classic
fi
if [ -n "$mode" ]; then
  dir="$here/build/screenshots"
  [ $# -ge 1 ] && dir="$(dirname "$1")"
  mkdir -p "$dir"
  shoot_mode "$mode" "$dir"
  exit $?
fi
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

command -v xdotool >/dev/null || { echo "screenshot-panel: xdotool is missing (scripts/install-deps.sh)" >&2; exit 1; }

find_bin() {
  local found
  found="$(find "$build" -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1)"
  [ -n "$found" ] || { echo "screenshot-panel: $1 not built in $build" >&2; exit 1; }
  echo "$found"
}
app="$(find_bin appTavolin)"
[ -n "$classic_tab" ] && app="$(find_bin appUkt)"
grabber="$(find_bin panel_demo_server)"
viewer=""
[ -n "$dialog" ] && viewer="$(find_bin panel_dialog_viewer)"
server=""
[ "$use_printcored" = 1 ] && server="$(find_bin printcored)"
samplepage=""
[ -n "$ukt_content" ] && samplepage="$(find_bin samplepage)"
case "$dialog" in image*) samplepage="$(find_bin samplepage)" ;; esac
[ "$dialog" = demo-editor ] && samplepage="$(find_bin samplepage)"
picture_tool=""
if [ -n "$classic_picture" ]; then
  samplepage="$(find_bin samplepage)"
  picture_tool="$(find_bin classic_picture_shots)"
fi

root="$(mktemp -d /tmp/tavolin-shot.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/runtime"
chmod 700 "$root/runtime"

# Port 9999 is fixed and other programs on this machine may hold it: where
# network namespaces are available, the panel and its server get their own
# loopback.
netns=()
if command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  netns=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh)
fi

export SHOT_CLASSIC_TAB="$classic_tab" SHOT_CLASSIC_KOREAN="$korean"
export SHOT_CLASSIC_PICTURE="$classic_picture" SHOT_PICTURE_TOOL="$picture_tool"
SHOT_INNER=1 SHOT_SCENARIO="$scenario" SHOT_KEYBOARD="$keyboard" SHOT_OPEN="$open" SHOT_ROOT="$root" SHOT_OUT="$out" \
  SHOT_APP="$app" SHOT_GRABBER="$grabber" SHOT_SERVER="$server" SHOT_DIALOG="$dialog" SHOT_VIEWER="$viewer" \
  SHOT_UKT_TAB="$ukt_tab" SHOT_UKT_MEDIA="$ukt_media" SHOT_UKT_CONTENT="$ukt_content" SHOT_SAMPLEPAGE="$samplepage" \
  SHOT_UKT_SYSTEM="$ukt_system" SHOT_UKT_PATTERN="${SHOT_UKT_PATTERN:-0}" \
  SHOT_BALLOT="$ballot_shot" SHOT_LINK_WAIT="$link_wait" \
  "${netns[@]}" xvfb-run -a -s "-screen 0 1024x600x24" "$0"
echo "screenshot-panel: $out"
