#!/bin/bash
# What the built program costs while nothing changes on screen, beside a bare
# Qt program (bench/reference/IdleReference.cpp) measured in the same run:
# the CPU it takes over IDLE_SECONDS (30) with each of its windows shown, and
# its resident memory when fresh and once every window was opened and closed.
# Run by hand after `make release`:
#
#   bench/idle-cost.sh [build folder]      (default build/release)
#
# Everything runs on a display of its own (Xvfb, openbox, a tint2 panel for
# the tray icon) under a private session bus, in a throwaway home with its
# own XDG folders and one browser of its own (a script that opens nothing),
# all removed at the end. The copy started first runs from ~/Downloads, so
# it offers to move itself (answered Not Now), then shows the onboarding
# (gone through page by page), then the settings window (each page, then
# minimised, covered by another window and closed), then the tray window and
# the picker (a link sent with Shift held, as a user would).
#
# CPU is utime+stime of the process from /proc/<pid>/stat; wake-ups are the
# context switches of its threads from /proc/<pid>/task/*/status, which a
# busy machine does not inflate; RSS is VmRSS from /proc/<pid>/status, and
# its parts RssAnon, RssFile and RssShmem.
# IDLE_THREADS=1 also lists the wake-ups of each thread that woke.
# IDLE_DISPLAY=N takes display :N rather than the first free one.
#
# Each settings page is sampled once its status dot rests (REST_SECONDS, 14,
# after the click that showed it: the dot breathes three breaths after the
# user acts, then rests), so its figures are what a page left open for
# hours costs. IDLE_PARTS=settings samples only the bare window and the
# settings pages (the copy still goes through the move offer and the
# onboarding to get there), for a quicker run.
#
# IDLE_PARTS=closing measures only what the settings window leaves behind,
# as a user's instance rests between uses: an instance that has answered
# the move offer and the onboarding shows the settings window as a user
# opens it again (the program started again), which closes by its close
# button; CLOSE_CYCLES (11) times on the page it opens on, then as many
# times with all five pages visited in turn (CLOSE_PAGE_SECONDS, 1, on
# each). Its RSS is read CLOSE_AFTER (4 and 10) seconds after each close;
# the table gives each cycle's and the median.

set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
seconds=${IDLE_SECONDS:-30}
settle=${SETTLE_SECONDS:-3}
rest=${REST_SECONDS:-14}
parts_wanted=${IDLE_PARTS:-all}
bundle=$build/Quarn.app
reference=$build/bench/IdleReference

for tool in Xvfb openbox tint2 xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "idle-cost: $tool is not installed" >&2; exit 1; }
done
[ -x "$bundle/Contents/MacOS/Quarn" ] || { echo "idle-cost: no program in $bundle" >&2; exit 1; }
[ "$parts_wanted" = closing ] || [ -x "$reference" ] || { echo "idle-cost: no $reference (make bench)" >&2; exit 1; }

# A private session bus for everything below, one that starts no services
# (no notification daemon pops up on the display).
if [ -z "${QUARN_IDLE_COST_WORK:-}" ]; then
    QUARN_IDLE_COST_WORK=$(mktemp -d /tmp/quarn-idle-cost.XXXXXX)
    export QUARN_IDLE_COST_WORK
    cat >"$QUARN_IDLE_COST_WORK/bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    status=0
    dbus-run-session --config-file="$QUARN_IDLE_COST_WORK/bus.conf" -- "$0" "$build" 2>&1 |
        grep --line-buffered -v "Failed to set fd limit" || status=${PIPESTATUS[0]}
    rm -rf "$QUARN_IDLE_COST_WORK"
    exit "$status"
fi

work=$QUARN_IDLE_COST_WORK
started=()
cleanup() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

ticks=$(getconf CLK_TCK)

# --- the display --------------------------------------------------------

# IDLE_DISPLAY (a number, or :number) names the display to take; without it
# the X server takes the first free one.
display_wanted=()
[ -n "${IDLE_DISPLAY:-}" ] && display_wanted=(":${IDLE_DISPLAY#:}")
Xvfb "${display_wanted[@]}" -noreset -nolisten tcp -displayfd 3 -screen 0 1600x1000x24 3>"$work/display" >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "idle-cost: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg openbox --sm-disable >/dev/null 2>&1 &
started+=($!)
sleep 1
cat >"$work/tint2rc" <<'EOF'
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #000000 0
panel_items = S
panel_position = bottom center horizontal
panel_size = 100% 30
panel_margin = 0 0
panel_padding = 4 2 4
panel_background_id = 1
systray_padding = 4 4 4
systray_background_id = 0
systray_icon_size = 22
systray_icon_asb = 100 0 0
EOF
tint2 -c "$work/tint2rc" >/dev/null 2>&1 &
started+=($!)
sleep 1

# --- a throwaway home ---------------------------------------------------

# The home under $1, with one browser that takes web links and opens
# nothing, and rules that send every link to it: whatever happens, no real
# browser starts.
home_at() {
    export HOME=$1/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    export XDG_STATE_HOME=$HOME/.local/state XDG_CACHE_HOME=$HOME/.cache
    export XDG_RUNTIME_DIR=$1/run QUARN_SYSTEM_ROOT=$1/root
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/quarn"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    local app=$QUARN_SYSTEM_ROOT/Applications/Alpha.app/Contents
    mkdir -p "$app/MacOS"
    cat >"$app/Info.plist" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.example.alpha</string>
	<key>CFBundleName</key>
	<string>Alpha</string>
	<key>CFBundleExecutable</key>
	<string>alpha</string>
	<key>CFBundleURLTypes</key>
	<array>
		<dict>
			<key>CFBundleURLName</key>
			<string>Links</string>
			<key>CFBundleURLSchemes</key>
			<array>
				<string>http</string>
				<string>https</string>
			</array>
		</dict>
	</array>
</dict>
</plist>
EOF
    printf '#!/bin/sh\nexit 0\n' >"$app/MacOS/alpha"
    chmod +x "$app/MacOS/alpha"
    printf '{"version": 1, "fallback": {"app": "com.example.alpha"}, "rules": []}\n' \
        >"$XDG_CONFIG_HOME/quarn/rules.json"
}

# The user defaults the program finds: the move offer answered for the
# bundle at $1 and the onboarding finished, or, without $1, neither. Updates
# are off: the program fetches nothing while it is measured.
write_settings() {
    local answered=""
    [ -n "$1" ] && answered="<key>moveNotNowAt</key><string>$1</string><key>onboarded</key><true/>"
    cat >"$XDG_CONFIG_HOME/quarn/preferences.plist" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>autoUpdate</key>
	<false/>
	$answered
</dict>
</plist>
EOF
}

# --- what is measured ---------------------------------------------------

cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# "thread switches name ticks" for each thread of the process, ticks being
# its CPU time (utime+stime).
switches() {
    local task ticks
    for task in /proc/"$1"/task/*; do
        ticks=$(cpu_ticks "$1/task/${task##*/}" 2>/dev/null) || continue
        awk -v t="${task##*/}" -v ticks="$ticks" '/^Name:/ { name = $2 }
            /^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print t, n + 0, name, ticks }' \
            "$task/status" 2>/dev/null || true
    done
}
rss_mib() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# What the resident memory is made of: the heap and other private memory,
# pages of files (libraries, fonts) and shared memory, in MiB.
rss_parts() {
    awk '/^Rss(Anon|File|Shmem)/ { v[$1] = $2 / 1024 }
        END { printf "%.1f anonymous + %.1f files + %.1f shared", v["RssAnon:"], v["RssFile:"], v["RssShmem:"] }' \
        "/proc/$1/status"
}

declare -A cpu wakes rss parts
# sample KEY PID [SETTLE]: settles (SETTLE seconds, $settle unless given),
# then takes the CPU share and wake-ups per second over $seconds, and the
# resident memory at the end. With IDLE_PARTS=settings, only the bare window
# and the settings pages are sampled.
sample() {
    local key=$1 pid=$2 t0 t1
    if [ "$parts_wanted" = settings ] && [[ "$key" != ref-window && "$key" != settings-* ]]; then
        return 0
    fi
    sleep "${3:-$settle}"
    t0=$(cpu_ticks "$pid")
    switches "$pid" >"$work/switches.0"
    sleep "$seconds"
    t1=$(cpu_ticks "$pid")
    switches "$pid" >"$work/switches.1"
    cpu[$key]=$(awk -v d=$((t1 - t0)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
    # Threads that came or went meanwhile are left out.
    wakes[$key]=$(awk -v s="$seconds" 'NR == FNR { before[$1] = $2; next }
        ($1 in before) { n += $2 - before[$1] } END { printf "%.1f", n / s }' "$work/switches.0" "$work/switches.1")
    rss[$key]=$(rss_mib "$pid")
    parts[$key]=$(rss_parts "$pid")
    echo "idle-cost: $key: ${cpu[$key]} % CPU, ${wakes[$key]} wake-ups/s, ${rss[$key]} MiB" >&2
    # Which threads woke, and the CPU each took, when asked for; and the
    # threads that came or went meanwhile, whose CPU the share above holds
    # while their wake-ups are left out.
    if [ -n "${IDLE_THREADS:-}" ]; then
        awk -v s="$seconds" -v hz="$ticks" 'NR == FNR { before[$1] = $2; cpu[$1] = $4; name[$1] = $3; next }
            !($1 in before) { printf "idle-cost:     %-16s came, %d ms CPU\n", $3, 1000 * $4 / hz; next }
            { seen[$1] = 1 }
            $2 > before[$1] || $4 > cpu[$1] {
                printf "idle-cost:     %-16s %6.1f wake-ups/s, %d ms CPU\n", $3, ($2 - before[$1]) / s, 1000 * ($4 - cpu[$1]) / hz }
            END { for (t in before) if (!(t in seen)) printf "idle-cost:     %-16s went\n", name[t] }' \
            "$work/switches.0" "$work/switches.1" >&2
    fi
}
# memory KEY PID: settles, then reads the resident memory only.
memory() {
    sleep "$settle"
    rss[$1]=$(rss_mib "$2")
    echo "idle-cost: $1: ${rss[$1]} MiB" >&2
}

# The windows of `pid` that show and are larger than a tray icon.
windows_of() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        local width
        width=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | awk -F= '/^WIDTH/ { print $2 }')
        [ "${width:-0}" -gt 64 ] && echo "$id"
    done
    return 0
}
tray_icon_of() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        local width
        width=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | awk -F= '/^WIDTH/ { print $2 }')
        [ "${width:-0}" -le 64 ] && { echo "$id"; return 0; }
    done
    return 0
}
# Waits, at most 20 s, until `pid` shows a window other than $2; prints it.
wait_window() {
    local pid=$1 other=${2:-} id
    for _ in $(seq 200); do
        for id in $(windows_of "$pid"); do
            [ "$id" != "$other" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    echo "idle-cost: no window came up" >&2
    return 1
}
wait_no_window() {
    for _ in $(seq 100); do
        [ -z "$(windows_of "$1")" ] && return 0
        sleep 0.1
    done
    echo "idle-cost: a window stayed" >&2
    return 1
}
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# A key pressed and let go. Sent to a window that goes with the press, the
# release may not come: without the keyup the key stays held, repeating, and
# every window that shows then is flooded with its key events.
key() {
    xdotool key --window "$1" "$2" 2>/dev/null || xdotool key "$2"
    xdotool keyup "$2" 2>/dev/null || true
}
park_pointer() { xdotool mousemove 1590 10; }

# --- what the settings window leaves behind -----------------------------

# The sidebar's rows: 28 high, one apart, below the 52-high strip.
visit_pages() {
    local row=0 page
    for page in Rules Browsers Picker Tray General; do
        click_at "$1" 100 $((52 + row * 29 + 14))
        park_pointer
        sleep "${CLOSE_PAGE_SECONDS:-1}"
        row=$((row + 1))
    done
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ "$parts_wanted" = closing ]; then
    cycles=${CLOSE_CYCLES:-11}
    read -r -a after <<<"${CLOSE_AFTER:-4 10}"
    home_at "$work/closing"
    write_settings "$bundle"
    "$bundle/Contents/MacOS/Quarn" >"$work/closing.log" 2>&1 &
    quarn=$!
    started+=($quarn)
    sleep 3
    fresh=$(rss_mib $quarn)
    echo "idle-cost: fresh: $fresh MiB ($(rss_parts $quarn) MiB)" >&2
    declare -A closed
    for pages in one all; do
        for cycle in $(seq "$cycles"); do
            "$bundle/Contents/MacOS/Quarn" >/dev/null 2>&1 # shows the settings window
            settings=$(wait_window $quarn)
            park_pointer
            sleep 1
            [ "$pages" = all ] && visit_pages "$settings"
            xdotool windowactivate "$settings" 2>/dev/null || true
            click_at "$settings" 26 26 # its close button
            wait_no_window $quarn
            park_pointer
            waited=0
            line="$pages-pages cycle $cycle:"
            for seconds in "${after[@]}"; do
                sleep $((seconds - waited))
                waited=$seconds
                closed[$pages-$seconds]+="$(rss_mib $quarn) "
                line+=" $(rss_mib $quarn) MiB at ${seconds} s;"
            done
            echo "idle-cost: $line $(rss_parts $quarn) MiB" >&2
        done
    done
    echo
    echo "RSS of the settings window's instance after it closed (MiB); fresh: $fresh"
    for pages in one all; do
        for seconds in "${after[@]}"; do
            values=${closed[$pages-$seconds]}
            printf "%-44s %s  median %s\n" "$([ "$pages" = one ] && echo "page it opens on" || echo "all five pages"), ${seconds} s after close:" \
                "$values" "$(tr ' ' '\n' <<<"$values" | grep . | median)"
        done
    done
    exit 0
fi

# --- the reference ------------------------------------------------------

home_at "$work/reference"
"$reference" none &
ref=$!
started+=($ref)
sample ref-none $ref
kill $ref
"$reference" window &
ref=$!
started+=($ref)
wait_window $ref >/dev/null
park_pointer
sample ref-window $ref
kill $ref
# What the smallest motion costs here: a 19-pixel dot redrawn four times a
# second, as often as the sidebar's breathing dot.
"$reference" dot 4 &
ref=$!
started+=($ref)
wait_window $ref >/dev/null
sample ref-dot $ref
kill $ref

# --- a fresh instance, nothing shown ------------------------------------

home_at "$work/fresh"
write_settings "$bundle"
"$bundle/Contents/MacOS/Quarn" --at-login >"$work/fresh.log" 2>&1 &
quarn=$!
started+=($quarn)
sleep 2
sample fresh $quarn
kill $quarn
wait $quarn 2>/dev/null || true

# --- every window, one after the other ----------------------------------

home_at "$work/all"
write_settings ""
mkdir -p "$HOME/Downloads"
cp -a "$bundle" "$HOME/Downloads/"
copy=$HOME/Downloads/Quarn.app
"$copy/Contents/MacOS/Quarn" >"$work/all.log" 2>&1 &
quarn=$!
started+=($quarn)

offer=$(wait_window $quarn)
park_pointer
sample move $quarn
key "$offer" Escape # Not Now

onboarding=$(wait_window $quarn "$offer")
park_pointer
for page in 1 2 3 4; do
    sample "onboarding-$page" $quarn
    key "$onboarding" Return
    sleep 0.5
done

settings=$(wait_window $quarn "$onboarding")
park_pointer
# The sidebar's rows: 28 high, one apart, below the 52-high strip.
row=0
for page in Rules Browsers Picker Tray General; do
    click_at "$settings" 100 $((52 + row * 29 + 14))
    park_pointer
    sample "settings-$page" $quarn "$rest"
    row=$((row + 1))
done

if [ "$parts_wanted" = settings ]; then
    echo
    echo "Settings pages once the dot rests, sampled over ${seconds} s, ${rest} s after the click"
    printf "%-36s %12s %12s\n" "page" "CPU" "wake-ups/s"
    printf "%-36s %12s %12s\n" "bare window (reference)" "${cpu[ref-window]} %" "${wakes[ref-window]}"
    for page in Rules Browsers Picker Tray General; do
        printf "%-36s %12s %12s\n" "settings: $page" "${cpu[settings-$page]} %" "${wakes[settings-$page]}"
    done
    exit 0
fi

xdotool windowminimize "$settings"
sample settings-minimised $quarn
"$copy/Contents/MacOS/Quarn" >/dev/null 2>&1 # shows it again
park_pointer

# Another window over the whole of it.
eval "$(xdotool getwindowgeometry --shell "$settings")"
"$reference" window &
cover=$!
started+=($cover)
cover_window=$(wait_window $cover)
xdotool windowsize "$cover_window" $((WIDTH + 40)) $((HEIGHT + 40))
xdotool windowmove "$cover_window" $((X - 20)) $((Y - 40))
sample settings-covered $quarn
kill $cover

sleep 0.5
xdotool windowactivate "$settings" 2>/dev/null || true
click_at "$settings" 26 26 # its close button
wait_no_window $quarn
park_pointer

icon=$(tray_icon_of $quarn)
if [ -n "$icon" ]; then
    click_at "$icon" 11 11
    wait_window $quarn >/dev/null
    park_pointer
    sample tray $quarn
    click_at "$icon" 11 11
    wait_no_window $quarn
else
    echo "idle-cost: the icon did not dock in the tray; tray window left out" >&2
fi

# A link sent with Shift held shows the picker; Escape closes it and
# nothing opens.
xdotool keydown shift sleep 1.5 keyup shift &
holding=$!
sleep 0.3
"$copy/Contents/MacOS/Quarn" https://example.com/ >/dev/null 2>&1 || true
wait $holding || true
if picker=$(wait_window $quarn); then
    park_pointer
    sample picker $quarn
    key "$picker" Escape
    wait_no_window $quarn
fi

park_pointer
sample closed $quarn

# --- the table ----------------------------------------------------------

row() { printf "%-36s %12s %12s %10s %10s\n" "$@"; }
cpu_row() { # NAME KEY REFERENCE-KEY GOAL
    [ -n "${cpu[$2]:-}" ] || return 0
    row "$1" "${cpu[$2]} %" "${cpu[$3]} %" "$4" "${wakes[$2]}"
}
echo
echo "Idle cost, sampled over ${seconds} s after ${settle} s at rest (wake-ups: the program's, per second)"
row "measure" "program" "reference" "goal" "wake-ups"
cpu_row "CPU, fresh, no window" fresh ref-none "-"
cpu_row "CPU, move offer" move ref-window "< 0.3 %"
for page in 1 2 3 4; do
    cpu_row "CPU, onboarding page $page" "onboarding-$page" ref-window "< 0.3 %"
done
for page in Rules Browsers Picker Tray General; do
    cpu_row "CPU, settings: $page" "settings-$page" ref-window "< 0.3 %"
done
cpu_row "CPU, settings minimised" settings-minimised ref-none "< 0.3 %"
cpu_row "CPU, settings under another window" settings-covered ref-none "< 0.3 %"
cpu_row "CPU, tray window" tray ref-window "< 0.3 %"
cpu_row "CPU, picker" picker ref-window "< 0.3 %"
cpu_row "CPU, every window closed" closed ref-none "-"
row "RSS, fresh" "${rss[fresh]} MiB" "${rss[ref-none]} MiB" "-" ""
row "RSS, every window opened and closed" "${rss[closed]} MiB" "${rss[ref-none]} MiB" "< 40 MiB" ""
echo "RSS, fresh: ${parts[fresh]} MiB; every window closed: ${parts[closed]} MiB."
echo
echo "References: a bare QApplication without a window, or a bare QWidget window shown."
echo "The same window redrawing a 19-pixel dot 4 times a second: ${cpu[ref-dot]} % CPU, ${wakes[ref-dot]} wake-ups/s."
