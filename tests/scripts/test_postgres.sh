#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The database tests against a real PostgreSQL server: a private one, made with initdb in a
# temporary folder and started with pg_ctl as an unprivileged user, listening only on a Unix
# socket in that folder; stopped and removed at the end, however the run ends. Then two
# scans of the fixture home go into a SQLite file and into the server, which must give the
# same sightings.
# Usage: test_postgres.sh TEST_SCAN NORVIK_SCAN FIXTURES
# Without the server's programs (Debian's postgresql package) it says so and exits 77
# (skipped), unless NORVIK_REQUIRE_POSTGRES=1 (CI), where that is a failure.
set -euo pipefail
test_scan=$1 scanner=$2 fixtures=$3

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || ! command -v psql >/dev/null; then
  echo "SKIPPED: no PostgreSQL server programs (/usr/lib/postgresql/*/bin/initdb, psql):" \
    "install Debian's postgresql package" >&2
  [ "${NORVIK_REQUIRE_POSTGRES:-0}" = 1 ] && exit 1
  exit 77
fi

dir=$(mktemp -d)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  chown nobody "$dir"
  as_owner=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups env HOME="$dir")
fi
stop() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

(cd / && "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U norvik --auth=trust \
  --encoding=UTF8 --no-locale >"$dir/initdb.log" 2>&1) || { cat "$dir/initdb.log" >&2; exit 1; }
(cd / && "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-c listen_addresses='' -k $dir -p 5432 -c fsync=off" start >/dev/null) ||
  { cat "$dir/server.log" >&2; exit 1; }

psql=(psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p 5432 -U norvik)
"${psql[@]}" -d postgres -c 'CREATE DATABASE norvik_test' -c 'CREATE DATABASE norvik_scans'
address() { echo "postgresql:///$1?host=$dir&port=5432&user=norvik"; }

echo "== the database tests against PostgreSQL =="
NORVIK_TEST_POSTGRES=$(address norvik_test) "$test_scan" --gtest_filter='*Database*' \
  --gtest_brief=1

echo "== two scans of the fixture home into SQLite and into PostgreSQL =="
home=$dir/home
mkdir -p "$home/.config/chromium/Default" "$home/.mozilla/firefox/fixture.default-esr"
cp "$fixtures/chromium/History" "$home/.config/chromium/Default/"
cp "$fixtures/firefox/places.sqlite" "$home/.mozilla/firefox/fixture.default-esr/"
for target in "$dir/scans.db" "$(address norvik_scans)"; do
  for round in 1 2; do
    out=$("$scanner" --home "$home" --database "$target" 127.0.0.1 semicolon)
    [ -z "$out" ] || { echo "lines on standard output with --database alone" >&2; exit 1; }
  done
done
query="SELECT host, user_name, store, url, keyword, last_visit, visits,
         first_seen < last_seen, last_scan FROM sightings ORDER BY store, url, keyword"
sqlite=$(sqlite3 -separator '|' "$dir/scans.db" "$query")
postgres=$("${psql[@]}" -d norvik_scans -A -t -F '|' \
  -c "SELECT host, user_name, store, url, keyword,
        to_char(last_visit, 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), visits,
        CASE WHEN first_seen < last_seen THEN 1 ELSE 0 END, last_scan
      FROM sightings ORDER BY store COLLATE \"C\", url COLLATE \"C\", keyword COLLATE \"C\"")
if [ -z "$sqlite" ] || [ "$sqlite" != "$postgres" ]; then
  echo "the sightings differ:" >&2
  diff <(echo "$sqlite") <(echo "$postgres") >&2 || true
  exit 1
fi
echo "$(echo "$sqlite" | wc -l) sightings, the same in both; each seen by both scans:"
echo "$sqlite" | cut -d'|' -f4,5,7,8,9
