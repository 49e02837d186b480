#!/usr/bin/env bash
# What the Makefile's entry points build: `make run` only the program (and what it needs to run),
# `make test` and `make bench` everything. Reads the commands make would run, runs none.
set -euo pipefail
src="$1"
builds() { make -s -n -C "$src" "$1" BUILD=/nonexistent-build JOBS=1 | grep -E '^cmake --build' || true; }
fail=0
run=$(builds run)
if [ -z "$run" ] || grep -qv -- '--target kestavo ' <<<"$run"; then
  echo "make run builds more than the program:"; echo "$run"; fail=1
fi
for entry in test bench; do
  all=$(builds "$entry")
  if [ -z "$all" ] || grep -q -- '--target' <<<"$all"; then
    echo "make $entry does not build everything:"; echo "$all"; fail=1
  fi
done
exit $fail
