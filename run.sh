#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job: a launch
# with a resource update, a login and the entry into the game.
#
# The local game server starts first (a login port and a game port, both
# picked by the OS); the demo's resources are packed twice (the shipped
# package, client version 1.0.0.1, and a newer patch, 1.0.0.2) with a server
# list that names those two ports, the patch's file list signed with a key
# pair made for this run and the client's data folder trusting its public
# half; the local file server serves the patch and the launch files on a port
# the OS picks. The client then runs headless
# through the logo scene and the update screen (it connects, finds the patch,
# asks, downloads and verifies the changed bundles and boots the framework),
# and the demo's scripts play the player: at the login screen they type the
# account and press the button, the client logs in to the login server and
# the game server, waits for the game, picks the first role or creates one
# and enters the game, where the scripts walk the town behind the loading
# screen, the home, and the town again behind a fade; there the own player
# walks the town on its navigation mesh among two wandering players (a
# tutorial trail of arrows shows it the way to the statue) and a tap picks
# one of them. After a level-up the demo sends the dialogue preview scene its
# "Next" command, then plays its battle: in the
# battle scene two formations stand, and the hero's skill timeline runs him
# to the traveler, plays the attack, flies a bolt to the target in a flash,
# flashes the hit on it with a slash sound and a camera shake, blacks the
# scene out for a stretch and brings him back.
# Then the adventure level: the own player walks by joystick into a range,
# a dialogue is typed out word by word, and a tutorial step points its arrow
# at the demo panel's button, which the player taps through the overlay.
# Then a long recycling list is dragged, a grouped list opens a group, a
# tab is chosen on each of two strips and the ring carousel turns once.
# Then the widget stage: a rich text with emoji and pictures in its line, a
# shrink text, outlined and shadowed texts, a mirrored picture and a masked
# screen switch on a panel of their own, speech bubbles over the town's
# characters and a room with a mirror.
# Last, against the local publisher server (HTTPS, started beside the game
# server), the player signs in as a guest on the publisher's sign-in screen,
# binds an e-mail address with the mailed code and buys one item through the
# app store path (the stand-in store plug-in says every purchase succeeds).
# The client stops by itself (status 0) once in the game; the last line says
# which stage the run reached and names the first error line a script
# caused, if any (one it raised or logged, or one the client logged for a
# script's call); the script's status is non-zero unless the client reached
# the game without such an error. Ctrl-C (SIGINT) or SIGTERM stops the
# client through its clean quit, and the last line then says the run was
# interrupted and how far it had got (status 130 or 143).
# The client's log, its log files and its screen captures stay in build/run/
# (client.log, log/, captures/*.png: the login screen and its server list
# over the blurred still, the town, the battle's bolt and hit, the adventure level's
# dialogue, the lists, the widget stage's captures and the store;
# docs/demo.md lists them); the servers' files go with the temporary folder.
# Arguments given are passed to the client; the default frame settings
# (36000 frames of 1/60 s) apply unless they name --frames or --dt. For
# example, ./run.sh --audio-wav build/run/demo.wav writes the run's sound,
# and ./run.sh --lua FILE runs the probe FILE in the played demo's script
# state once its scripts start (client --help tells --lua); an error the
# probe raises or logs fails the run and the last line names it. A --lua or
# --audio-wav path is taken from the folder run.sh was started in.
# BUILD_DIR (default build) is the build folder, as for tools/build.sh;
# RUN_OUT (default BUILD_DIR/run) is where the log and captures are kept.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
# The caller's relative paths name files in the caller's folder.
args=()
takes_path=""
for a in "$@"; do
  if [ -n "$takes_path" ]; then
    case "$a" in /*) ;; *) a="$caller/$a" ;; esac
    takes_path=""
  else
    case "$a" in
      --lua | --audio-wav) takes_path=1 ;;
      --lua=[!/]* | --audio-wav=[!/]*) a="${a%%=*}=$caller/${a#*=}" ;;
    esac
  fi
  args+=("$a")
done
set -- "${args[@]}"
# A signal is noted and acted on where the script stands: the client gets it
# too and quits cleanly; the last line says the run was interrupted.
interrupted=""
trap 'interrupted=SIGINT' INT
trap 'interrupted=SIGTERM' TERM
said=""
work=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ -z "$work" ] || rm -rf "$work"
  if [ -n "$interrupted" ] && [ -z "$said" ]; then echo "run.sh: interrupted by $interrupted before the client ran" >&2; fi
}
trap cleanup EXIT
BUILD_DIR=$build tools/build.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/zq_run.XXXXXX")
out=${RUN_OUT:-$build/run}
rm -rf "$out/captures" "$out/client.log" "$out/log"
mkdir -p "$out/captures"

# Waits for a server's "listening on" lines; prints the port of the given role.
port_of() {  # file, pattern
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && break
    sleep 0.05
  done
  sed -n "s/^listening on 127\.0\.0\.1:\([0-9]*\)$2.*/\1/p" "$1" | head -1
}

"$build/src/devtools/gameserver" --quiet >"$work/gameserver.out" 2>&1 &
pids+=($!)
game_port=$(port_of "$work/gameserver.out" ' (game)')
login_port=$(port_of "$work/gameserver.out" ' (login)')
if [ -z "$game_port" ] || [ -z "$login_port" ]; then
  echo "run.sh: the game server did not start" >&2
  cat "$work/gameserver.out" >&2
  exit 1
fi
echo "run.sh: game server on 127.0.0.1:$login_port (login) and 127.0.0.1:$game_port (game)"

DEMO_LOGIN_ADDR="127.0.0.1:$login_port" DEMO_GAME_ADDR="127.0.0.1:$game_port" \
  tools/demo_patch.sh "$build" "$work/demo" 1600000
"$build/src/devtools/fileserver" --quiet "$work/demo/server" >"$work/fileserver.out" 2>&1 &
pids+=($!)
port=$(port_of "$work/fileserver.out" '')
if [ -z "$port" ]; then
  echo "run.sh: the file server did not start" >&2
  cat "$work/fileserver.out" >&2
  exit 1
fi
echo "run.sh: file server on 127.0.0.1:$port serving the patch 1.0.0.2"
# The publisher's account and store server (HTTPS, with a certificate it
# makes), for the demo's guest sign-in, e-mail binding and store purchase.
"$build/src/devtools/publisher" --quiet >"$work/publisher.out" 2>&1 &
pids+=($!)
publisher_port=$(port_of "$work/publisher.out" ' (publisher)')
publisher_cert=$(sed -n 's/^certificate //p' "$work/publisher.out" | head -1)
if [ -z "$publisher_port" ] || [ -z "$publisher_cert" ]; then
  echo "run.sh: the publisher server did not start" >&2
  cat "$work/publisher.out" >&2
  exit 1
fi
echo "run.sh: publisher server on 127.0.0.1:$publisher_port"
case " $* " in
  *" --frames"* | *" --dt"*) ;;
  *) set -- --frames 36000 --dt 0.016666668 "$@" ;;
esac
if [ -n "$interrupted" ]; then
  if [ "$interrupted" = SIGTERM ]; then exit 143; else exit 130; fi
fi
# The client runs in the background so that a signal to this script alone
# reaches it too (passed on as SIGTERM, which a background job does not
# ignore, so that it also ends a client not yet listening for signals); the
# copy of its output ignores both, so that the client's last lines are kept.
exec 3> >(trap '' INT TERM; exec tee "$out/client.log")
tee_pid=$!
"$build/src/client/client" --data "$work/demo/data" --persistent "$work/persistent" --bundles "$work/demo/shipped" \
  --file-server "http://127.0.0.1:$port/" --publisher "https://127.0.0.1:$publisher_port" \
  --publisher-ca "$publisher_cert" --accept-patch --play --captures "$out/captures" "$@" >&3 2>&1 &
client_pid=$!
status=0
while :; do
  if wait "$client_pid"; then status=0; else status=$?; fi
  kill -0 "$client_pid" 2>/dev/null || break
  # The wait ended on a signal to this script while the client runs on.
  [ -z "$interrupted" ] || kill -TERM "$client_pid" 2>/dev/null || true
done
exec 3>&-
wait "$tee_pid" 2>/dev/null || true
case $status in
  130) interrupted=${interrupted:-SIGINT} ;;
  143) interrupted=${interrupted:-SIGTERM} ;;
esac
said=1
# The client's log files (each record with the wall clock's milliseconds, the
# frame and its game time, and the layer that wrote it) stay beside its log.
cp -r "$work/persistent/log" "$out/log" 2>/dev/null || true

# The stages of the main job, in order, by the client's own log lines.
stages=(
  "the launch|\[ResUpdate\] Connecting"
  "the resource update|\[ResUpdate\] Loading"
  "the login screen|\[Login\] the login screen is up"
  "the login|登录开始"
  "the game server's verification|游戏服务器验证成功"
  "the role list|列举角色列表"
  "the role entry|登陆角色"
  "the town|\[SceneFlow\] now in scene 1"
  "the tutorial trail in the town|\[DemoTown\] a tutorial trail of arrows points to the statue"
  "the own player's walk in the town|\[DemoTown\] the own player reached the statue"
  "the tap on another player|\[DemoTown\] the tap picked player"
  "the level-up asked of the server|\[Demo\] level "
  "the battle's formations|\[DemoBattle\] two sides stand in formation"
  "the battle's skill|\[DemoBattle\] the hero casts"
  "the battle's hit|\[DemoBattle\] the hit flashes on the target"
  "the battle's blackout|\[DemoBattle\] the scene is blacked out"
  "the battle's end|\[DemoBattle\] the skill is over"
  "the adventure level|\[DemoAdventure\] the adventure level is up"
  "the joystick walk into the level's range|\[DemoAdventure\] the own player entered the range"
  "the level's dialogue|\[DemoAdventure\] the dialogue is over"
  "the tutorial step in the level|\[DemoAdventure\] the tap in the tutorial's hole reached"
  "the long recycling list's drag|\[DemoLists\] the long list shows line"
  "the tab strips|\[DemoLists\] each tab strip shows its second page: true"
  "the carousel's turn|\[DemoLists\] the carousel turned"
  "the widget stage|\[DemoWidgets\] the mirror room shows its reflection"
  "the publisher's guest sign-in|\[DemoPublisher\] signed in as"
  "the store purchase|\[DemoPublisher\] bought one item"
  "the game|\[Demo\] in the game"
)
reached="nothing"
for stage in "${stages[@]}"; do
  name=${stage%%|*}
  pattern=${stage#*|}
  grep -qE "$pattern" "$out/client.log" && reached=$name
done
echo "run.sh: the client's log is $out/client.log; its captures are in $out/captures/:" \
  "$(cd "$out/captures" && ls | tr '\n' ' ')"
# The client's own verdict on the demo's scripts: the first error they raised
# or logged (any such error fails the run).
script_error=$(sed -n 's/^client: the first script error (of [0-9]*): //p' "$out/client.log" | head -1)
if [ -n "$interrupted" ]; then
  echo "run.sh: interrupted by $interrupted; the client quit with status $status, having reached $reached" >&2
  if [ "$status" -le 128 ]; then
    if [ "$interrupted" = SIGTERM ]; then status=143; else status=130; fi
  fi
  exit "$status"
fi
echo "run.sh: client status $status; reached $reached${script_error:+; the first script error: $script_error}"
# The main job succeeds only when the client reached the game.
if [ "$status" -eq 0 ] && [ "$reached" != "the game" ]; then
  echo "run.sh: the client stopped before the game" >&2
  status=1
fi
exit "$status"
