#!/usr/bin/env bash
# What quorvane-pro costs while it sits in the tray with every window closed: the CPU time it used per second
# over 60 s (QV_IDLE_SECONDS) and its resident memory, from /proc, beside top's figures of the same run.
#
#   bench/idle-cost.sh [--tray xembed|statusnotifier] [--display :N] [path to quorvane-pro]
#     On a virtual desktop of its own (Xvfb, openbox, a private session bus, a fresh HOME and XDG folders,
#     no helper) the program starts docked in a tray: by default trayer, an XEmbed tray; with
#     `--tray statusnotifier` lxqt-panel, a StatusNotifier host, in place of it. Its two launch windows are
#     closed as a user closes them (the window manager's close, through wmctrl), then it is measured.
#     Goal: at most 0.3 % of one core.
#   bench/idle-cost.sh --floor [--display :N]
#     The same for build/bench/TrayFloor, the least a Qt tray program showing the CPU load costs (a 1 s timer,
#     /proc/stat read on its GUI thread, the icon drawn when the percent changes) in the XEmbed tray: what this
#     machine charges any tray program, against which quorvane-pro's figure is read.
#   bench/idle-cost.sh --open-popover [path to quorvane-pro]
#     Offscreen, with the popover open on tab QV_POPOVER_TAB (default 1, the CPU tab; 0 memory, 2 actions,
#     3 storage, 4 network), painted offscreen each tick. Goal: under 3 % of one core.
#
# The desktop goes on the display given (`--display`, or QV_IDLE_DISPLAY), else on the first free one Xvfb
# finds. The script ends only what it started. It needs xvfb, openbox, trayer or lxqt-panel, wmctrl and
# dbus-daemon (apt-get install xvfb openbox trayer lxqt-panel wmctrl dbus).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=docked
floor=no
tray=xembed
display="${QV_IDLE_DISPLAY:-}"
while [ $# -gt 0 ]; do
    case "$1" in
    --open-popover) mode=popover ;;
    --floor) floor=yes ;;
    --tray)
        tray="$2"
        shift
        ;;
    --display)
        display="$2"
        shift
        ;;
    -*)
        echo "unknown option $1" >&2
        exit 2
        ;;
    *) break ;;
    esac
    shift
done
case "$tray" in
xembed | statusnotifier) ;;
*)
    echo "--tray takes xembed or statusnotifier" >&2
    exit 2
    ;;
esac
if [ "$floor" = yes ]; then
    # Qt's own tray icon, which TrayFloor uses, docks only in an XEmbed tray on this desktop (quorvane-pro
    # registers a StatusNotifier item of its own).
    [ "$tray" = xembed ] || {
        echo "--floor measures the XEmbed tray only" >&2
        exit 2
    }
    program="$(realpath build/bench/TrayFloor)"
else
    program="$(realpath "${1:-build/app/quorvane-pro}")"
fi
name="$(basename "$program")"
seconds="${QV_IDLE_SECONDS:-60}"
settle=5

runtime=$(mktemp -d)
chmod 700 "$runtime"
started=() # every process this script started, ended last first
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill "${started[i]}" 2>/dev/null || true
    done
    for p in "${started[@]}"; do
        while kill -0 "$p" 2>/dev/null; do sleep 0.1; done
    done
    rm -rf "$runtime"
}
trap cleanup EXIT

waitFor() { # waitFor SECONDS COMMAND...: until the command succeeds
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# A fresh user: home, settings, data and the runtime folder, so that neither a copy already running on the
# desktop nor the user's own settings answer for it.
export HOME="$runtime/home" XDG_CONFIG_HOME="$runtime/config" XDG_DATA_HOME="$runtime/data" \
    XDG_CACHE_HOME="$runtime/cache" XDG_RUNTIME_DIR="$runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quorvane" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

if [ "$mode" = popover ]; then
    # The first-run flow done and the tab to measure chosen.
    printf '[General]\nhasFinishedOnboarding=true\npopoverSelectedTab=%s\n' "${QV_POPOVER_TAB:-1}" \
        >"$XDG_CONFIG_HOME/Quorvane/Quorvane Pro.conf"
    QT_QPA_PLATFORM=offscreen "$program" --open-popover >"$runtime/program.log" 2>&1 &
    pid=$!
    sleep "$settle"
    label="offscreen, popover open on tab ${QV_POPOVER_TAB:-1}"
    goal="under 3 % of one core"
else
    # Xvfb writes its display's number to -displayfd once it accepts connections: the socket's file alone
    # shows up before that, and a client started then finds no display.
    exec 3>"$runtime/display"
    Xvfb ${display:+"$display"} -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
    started+=($!)
    exec 3>&-
    waitFor 10 test -s "$runtime/display" || {
        echo "Xvfb did not start${display:+ on $display}: $(tail -n 1 "$runtime/xvfb.log")" >&2
        exit 1
    }
    display=":$(head -n1 "$runtime/display")"
    export DISPLAY="$display"
    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$runtime/bus" 5>"$runtime/bus.pid"
    started+=("$(cat "$runtime/bus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$runtime/bus")"
    openbox >"$runtime/openbox.log" 2>&1 &
    started+=($!)
    # The trays and wmctrl need the window manager's hints: without them trayer would seem not to start.
    waitFor 10 xprop -root _NET_SUPPORTING_WM_CHECK || {
        echo "openbox did not start:" >&2
        cat "$runtime/openbox.log" >&2
        exit 1
    }
    if [ "$tray" = xembed ]; then
        trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
            --transparent false --tint 0x333333 >"$runtime/tray.log" 2>&1 &
        started+=($!)
        waitFor 20 sh -c "wmctrl -l | grep -q ' panel\$'" || {
            echo "trayer did not start:" >&2
            cat "$runtime/tray.log" >&2
            exit 1
        }
    else
        # The panel with its StatusNotifier area alone: its other plugins would tick of their own.
        mkdir -p "$XDG_CONFIG_HOME/lxqt"
        printf 'panels=panel1\n\n[panel1]\nplugins=statusnotifier\nposition=Bottom\n\n[statusnotifier]\ntype=statusnotifier\n' \
            >"$XDG_CONFIG_HOME/lxqt/panel.conf"
        lxqt-panel >"$runtime/tray.log" 2>&1 &
        started+=($!)
        waitFor 15 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetNameOwner string:org.kde.StatusNotifierWatcher || {
            echo "lxqt-panel registered no StatusNotifier watcher" >&2
            exit 1
        }
    fi
    sleep 1
    "$program" >"$runtime/program.log" 2>&1 &
    pid=$!
    waitFor 20 wmctrl -l -p
    [ "$floor" = yes ] || for title in "Quorvane Settings" "Quorvane Dashboard"; do
        waitFor 20 sh -c "wmctrl -l | grep -q '$title\$'" || {
            echo "the window \"$title\" did not open" >&2
            exit 1
        }
    done
    # Closed as a user closes them: the window manager asks each window to close.
    sleep 2
    [ "$floor" = yes ] || for title in "Quorvane Settings" "Quorvane Dashboard"; do
        wmctrl -c "$title"
    done
    [ "$floor" = yes ] || waitFor 10 sh -c "! wmctrl -l | grep -q Quorvane" || {
        echo "the launch windows did not close" >&2
        exit 1
    }
    if [ "$tray" = xembed ]; then
        # A window of the program inside trayer's.
        xwininfo -root -tree | awk -v name="$name" '/\("panel" "trayer"\)/ {match($0, /^ */); depth = RLENGTH; inside = 1; next}
            inside {match($0, /^ */); if (RLENGTH <= depth) inside = 0; else if (index($0, "(\"" name "\"")) found = 1}
            END {exit !found}' || {
            echo "the icon is not docked in the tray" >&2
            exit 1
        }
    else
        items=$(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
            org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
            string:RegisteredStatusNotifierItems 2>/dev/null | grep -c "org.kde.StatusNotifierItem-$pid-" || true)
        [ "$items" -gt 0 ] || {
            echo "the icon is not registered with the StatusNotifier host" >&2
            exit 1
        }
    fi
    sleep "$settle"
    label="docked in $([ "$tray" = xembed ] && echo "an XEmbed tray (trayer)" || echo "a StatusNotifier host (lxqt-panel)") on $display, windows closed"
    goal="at most 0.3 % of one core"
fi
kill -0 "$pid" 2>/dev/null || {
    echo "quorvane-pro ended early:" >&2
    cat "$runtime/program.log" >&2
    exit 1
}

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Each thread's voluntary context switches (its wake-ups from sleep), by thread id.
wakes() {
    for t in /proc/"$pid"/task/*; do
        echo "${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)"
    done | sort
}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start_ticks=$(ticks)
start_wakes=$(wakes)
start_ns=$(date +%s%N)
top_log="$runtime/top.log"
top -b -d "$seconds" -n 2 -p "$pid" >"$top_log" &
top_pid=$!
sleep "$seconds"
end_ticks=$(ticks)
end_wakes=$(wakes)
end_ns=$(date +%s%N)
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
hwm_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
wait "$top_pid" || true

elapsed=$(awk -v a="$start_ns" -v b="$end_ns" 'BEGIN {print (b - a) / 1e9}')
awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v s="$elapsed" -v rss="$rss_kb" -v hwm="$hwm_kb" \
    -v label="$label" -v settle="$settle" -v name="$name" 'BEGIN {
    cpu = t / hz;
    printf "%s, %s: %.1f s measured after %s s of quiet\n", name, label, s, settle;
    printf "  /proc:  CPU %.2f s in all = %.2f %% of one core; resident %.1f MB (peak %.1f MB)\n",
        cpu, 100 * cpu / s, rss / 1024, hwm / 1024;
}'
# top's second frame covers the measured interval; %CPU and RES of the program's line.
awk -v pid="$pid" '$1 == pid {cpu = $9; res = $6} END {
    if (res ~ /g$/) mb = substr(res, 1, length(res) - 1) * 1024;
    else if (res ~ /m$/) mb = substr(res, 1, length(res) - 1);
    else mb = res / 1024;
    printf "  top -b: CPU %s %% of one core; resident %.1f MB\n", cpu, mb;
}' "$top_log"
# Threads that ran through the whole interval; a thread started or ended meanwhile is left out.
join <(echo "$start_wakes") <(echo "$end_wakes") | awk -v s="$elapsed" '{n += $3 - $2} END {
    printf "  wake-ups: %.1f a second, over its threads\n", n / s;
}'
echo "  machine load (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "  goal:   $goal"
