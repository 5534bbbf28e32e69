#!/usr/bin/env bash
# Lays out a resource update for the demo with packbundles update: the
# shipped package and, on a file server's folder, a newer patch of it with
# the launch files.
#   tools/demo_patch.sh BUILD_DIR OUT_DIR [FILLER_BYTES]
# writes OUT_DIR/shipped/Android/ (the package the client ships, client
# version 1.0.0.1, as plain bundles), OUT_DIR/shipped_zip/Android/ (the same
# package as zip archives named in zipinfo.txt), OUT_DIR/server/
# (package.json, group.json, the group "demo" with its server list, notices
# and debug switches, and below demo/assets/Android/ the patch: client
# version 1.0.0.2, a changed script bundle and changed configuration tables),
# every folder of bundles with its files.txt, files.md5 and files.txt.sig,
# OUT_DIR/keys/ (this run's signing key pair, made afresh: no key is kept
# anywhere else) and OUT_DIR/data/ (the data folder the client runs on:
# data/ with its own copy of the built-in resources, whose ClientConfig.json
# trusts this run's public key).
# FILLER_BYTES adds a script of about that many incompressible bytes to the
# patch's script bundle, to make a large patch.
# With DEMO_PATCH_BUNDLE set (the name of a folder of data/bundles), the
# patch also changes that bundle: it gains the text asset "patch.txt"
# holding "1.0.0.2".
# With DEMO_PATCH_DIALOGUE set, the patch also changes the dialogue table:
# stage 1001 opens with its first line alone (no entrance).
# With DEMO_PATCH_UI_TABLES set, the patch also changes two UI tables: the
# panel table sorts panel 2 at 250 (in place of 200), and the emoji table
# gains "[new]", on the cell of "[gem]".
# With DEMO_PATCH_SOUND set, the patch also changes the sound effects bundle
# "audiose": its "ui_click" sounds as "ui_open" does.
# With DEMO_PATCH_AUDIO_ROW set (an audio id), the patch's audio table
# "ui/AudioConfig" lacks that id's row.
# With DEMO_LOGIN_ADDR and DEMO_GAME_ADDR set (host:port of a login server
# and of a game server), the server list offers one server, "demo" (zone 1,
# state NEW), on those addresses; without them it offers none.
set -euo pipefail
build=$1
out=$2
filler=${3:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
pack=$build/tools/packbundles/packbundles
rm -rf "$out"
mkdir -p "$out"

# A signing key pair made for this run: every list below is signed with it,
# and no key is kept anywhere else.
mkdir -p "$out/keys"
"$pack" keygen --private "$out/keys/file_list.pem" --public "$out/keys/file_list.pub" >/dev/null
# The demo's sounds are the ones the build generated (tools/gensounds).
sounds=$build/demo_sounds

# The patch: the same data with a newer client version, a changed script and
# two changed tables.
src=$out/patch-src
mkdir -p "$src"
cp -r "$root/data/lua" "$root/data/config" "$src/"
if [ -n "${DEMO_PATCH_BUNDLE:-}" ]; then
  [ -d "$root/data/bundles/$DEMO_PATCH_BUNDLE" ] || { echo "demo_patch.sh: no bundle $DEMO_PATCH_BUNDLE" >&2; exit 1; }
  cp -r "$root/data/bundles" "$src/bundles"
  echo "1.0.0.2" >"$src/bundles/$DEMO_PATCH_BUNDLE/patch.txt"
else
  ln -s "$root/data/bundles" "$src/bundles"
fi
sed -i 's/"1\.0\.0\.1"/"1.0.0.2"/g' "$src/config/client/client.json"
sed -i 's/Debug.Log("\[Game\] OnInitOK: opening UI_Demo_Panel")/Debug.Log("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)")/' \
  "$src/lua/Base/Game_C.lua"
if [ "$filler" -gt 0 ]; then
  python3 - "$src/lua/Base/Filler.lua" "$filler" <<'PY'
import base64, os, sys
path, size = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    f.write("-- filler\nFILLER = [[" + base64.b64encode(os.urandom(size)).decode()[:size] + "]]\n")
PY
fi
python3 - "$src/config" <<'PY'
import json, sys
base = sys.argv[1]
for rel in ("normal/BadWords.json", "ui/LanguageType.json"):
    path = f"{base}/{rel}"
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    table["patch"] = ["1.0.0.2"] * len(table["id"])
    with open(path, "w", encoding="utf-8") as f:
        json.dump(table, f, ensure_ascii=False)
PY
if [ -n "${DEMO_PATCH_DIALOGUE:-}" ]; then
  python3 - "$src/config/normal/DialogueBase.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path, encoding="utf-8") as f:
    table = json.load(f)
stage = table["id"].index(1001)
table["step_index"][stage] = [e for e in table["step_index"][stage] if e != 1101]
with open(path, "w", encoding="utf-8") as f:
    json.dump(table, f, ensure_ascii=False)
PY
fi
if [ -n "${DEMO_PATCH_AUDIO_ROW:-}" ]; then
  python3 - "$src/config/ui/AudioConfig.json" "$DEMO_PATCH_AUDIO_ROW" <<'PY'
import json, sys
path, gone = sys.argv[1], int(sys.argv[2])
with open(path, encoding="utf-8") as f:
    table = json.load(f)
row = table["id"].index(gone)
for cells in table.values():
    del cells[row]
with open(path, "w", encoding="utf-8") as f:
    json.dump(table, f, ensure_ascii=False)
PY
fi
if [ -n "${DEMO_PATCH_UI_TABLES:-}" ]; then
  python3 - "$src/config/ui" <<'PY'
import json, sys
base = sys.argv[1]
path = f"{base}/UIPanelConfig.json"
with open(path, encoding="utf-8") as f:
    table = json.load(f)
table["layer_order"][table["id"].index(2)] = 250
with open(path, "w", encoding="utf-8") as f:
    json.dump(table, f, ensure_ascii=False)
path = f"{base}/UIEmojiConfig.json"
with open(path, encoding="utf-8") as f:
    emoji = json.load(f)
gem = next(e for e in emoji if e["Key"] == "[gem]")
emoji.append(dict(gem, Key="[new]"))
with open(path, "w", encoding="utf-8") as f:
    json.dump(emoji, f, ensure_ascii=False)
PY
fi

# The patch's generated sounds: those of the build, but for a changed click
# with DEMO_PATCH_SOUND.
newer_sounds=$sounds
if [ -n "${DEMO_PATCH_SOUND:-}" ]; then
  newer_sounds=$out/patch-sounds
  cp -r "$sounds" "$newer_sounds"
  cp "$sounds/audiose/ui_open.wav" "$newer_sounds/audiose/ui_click.wav"
fi

# Both sides of the update in one go: the package as plain bundles and as
# archives, and the patch to serve, each with its client version bundle and
# its signed lists.
"$pack" update --shipped "$root/data" --newer "$src" --out "$out/update" --key "$out/keys/file_list.pem" \
  --platform Android --shipped-version 1.0.0.1 --newer-version 1.0.0.2 --url "http://127.0.0.1:18080/" \
  --entries-per-archive 20 --bundles "$sounds" --newer-bundles "$newer_sounds" >/dev/null
[ "$newer_sounds" = "$sounds" ] || rm -rf "$newer_sounds"
mv "$out/update/package" "$out/shipped"
mv "$out/update/package_zip" "$out/shipped_zip"
server=$out/server
assets=$server/demo/assets/Android
mkdir -p "$assets"
cp -r "$out/update/server/Android/." "$assets/"
rm -rf "$out/update"

# The run's data folder: data/ as it is (linked), but for its own copy of the
# built-in resources.
mkdir -p "$out/data"
for entry in "$root"/data/*; do
  [ "$(basename "$entry")" = Resources ] || ln -s "$entry" "$out/data/"
done
cp -r "$root/data/Resources" "$out/data/"
python3 - "$out/data/Resources/ClientConfig.json" "$out/keys/file_list.pub" <<'PY'
import json, sys
path, pub = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as f:
    settings = json.load(f)
with open(pub, encoding="utf-8") as f:
    settings["FileListPublicKey"] = f.read().strip()
with open(path, "w", encoding="utf-8") as f:
    json.dump(settings, f, ensure_ascii=False, indent=2)
    f.write("\n")
PY

cat >"$server/package.json" <<'JSON'
[{"id":0,"name":"demo","packages":["com.zq.client"]}]
JSON
cat >"$server/group.json" <<'JSON'
[{"id":1,"name":"demo","version":"9.9","group":"demo","channels":[{"id":50000,"urls":["https://store.example/zq"]}]}]
JSON
servers=
if [ -n "${DEMO_LOGIN_ADDR:-}" ] && [ -n "${DEMO_GAME_ADDR:-}" ]; then
  servers="{\"id\":1,\"name\":\"demo\",\"state\":1,\"urls_login\":[\"$DEMO_LOGIN_ADDR\"],\"urls_game\":[\"$DEMO_GAME_ADDR\"]}"
fi
cat >"$server/demo/server_list.json" <<JSON
{"id":1,"name":"demo","version_min":"1.0.0","version_max":"1.0.1","servers":[$servers]}
JSON
# The update notice asks before a patch of 1 MB or more is downloaded.
cat >"$server/demo/notice.json" <<'JSON'
[{"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"Download {0} MB of new resources?"}]
JSON
echo '{"type":"normal"}' >"$server/demo/debug.json"
