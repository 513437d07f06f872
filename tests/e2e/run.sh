#!/usr/bin/env bash
# End-to-end programs: compiles each NAME.zorv of this folder with the zorvc given
# as the first argument, runs the written program with node and the same source
# with "zorvc -e", and compares both standard outputs with NAME.out byte for byte.
#   NAME.d/    more source files (*.zorv) of the program, compiled with NAME.zorv.
#   without NAME.out the program is not run: only its NAME.maps are checked.
#   NAME.err   the standard error that "zorvc -e" must print (a program that ends by
#              an exception); node must then fail as well.
#   NAME.maps  lines "GLINE:GCOL OLINE:OCOL NAME" (NAME "-" for none): the debug
#              build's source map, read by the source-map package, must map each
#              generated position so.
# Every written program must parse as ECMAScript 5 (acorn --ecma5), and every name it
# calls by a bare identifier must be declared in it or defined by the host, also on
# paths the run does not take (called.js). node, acorn and source-map are optional:
# what is missing is skipped with a message, unless CI or ZORV_E2E_REQUIRE_TOOLS is
# set (scripts/test --ci sets it): then each missing tool is a failure.
# One node process does the node side for all programs (checks.js); it runs each
# program in a context of its own that has node's console and the names of the
# module wrapper (require, module, exports), not node's other host names (process,
# timers, Buffer): a program that needs them fails there.
# scripts/install-deps puts acorn and source-map into $ZORV_JS_TOOLS.
set -uo pipefail
zorvc=${1:?usage: run.sh ZORVC [NAME...]}
zorvc=$(cd "$(dirname "$zorvc")" && pwd)/$(basename "$zorvc")
shift
here=$(cd "$(dirname "$0")" && pwd)
tools=${ZORV_JS_TOOLS:-/tmp/zorv-js-tools}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

missing_tools=0
require_tools=${ZORV_E2E_REQUIRE_TOOLS:-${CI:-}}
# A tool that is missing: skipped with the message, or a failure when tools are required.
missing() {
  if [ -n "$require_tools" ]; then
    echo "FAIL e2e: $1 not found (scripts/install-deps installs it)"
    missing_tools=$((missing_tools + 1))
  else
    echo "e2e: $1 not found; $2 skipped (scripts/install-deps installs it)"
  fi
}

node=$(command -v node || true)
acorn="$tools/node_modules/acorn/bin/acorn"
if [ -z "$node" ]; then
  missing node "the node runs, syntax and map checks are"
  acorn=""
elif [ ! -f "$acorn" ]; then
  missing "acorn in $tools" "the syntax check is"
  acorn=""
fi
maps_ok=""
if [ -n "$node" ] && [ -d "$tools/node_modules/source-map" ]; then
  maps_ok=1
elif [ -n "$node" ]; then
  missing "source-map in $tools" "the map checks are"
fi

failures=$missing_tools
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}

# The program's own output under -e follows the compiler's summary line.
program_output() { sed '1,/ errors and .* warnings$/d'; }

if [ $# -gt 0 ]; then
  sources=()
  for name in "$@"; do sources+=("$here/$name.zorv"); done
else
  sources=("$here"/*.zorv)
fi

# The node side of the checks (syntax, undefined calls, node runs, source maps) runs
# in one node process for all programs (checks.js): the loop below compiles each
# program, runs it under "zorvc -e" and queues its node jobs; a second loop reads
# what the jobs wrote and judges each program as a node process per check would.
jobs="$work/jobs"
: > "$jobs"
queue() {
  local IFS=$'\t'
  echo "$*" >> "$jobs"
}
# The exit status a job recorded for its output FILE (1 when the job never ran).
status_of() {
  if [ -f "$1.status" ]; then cat "$1.status"; else echo 1; fi
}

compiled=()
for src in "${sources[@]}"; do
  name=$(basename "$src" .zorv)
  expected="$here/$name.out"
  js="$work/$name.js"
  files=("$src")
  if [ -d "$here/$name.d" ]; then
    for more in "$here/$name.d"/*.zorv; do files+=("$more"); done
  fi
  if [ ! -f "$expected" ] && [ ! -f "$here/$name.maps" ]; then
    fail "$name" "neither $name.out nor $name.maps"
    continue
  fi
  if ! (cd "$here" && "$zorvc" "${files[@]}" -o "$js") > "$work/$name.log" 2>&1; then
    fail "$name" "compilation failed"
    cat "$work/$name.log"
    continue
  fi
  compiled+=("$name")
  [ -z "$acorn" ] || queue syntax "$js" "$work/$name.acorn" "$work/$name.called" "${files[@]}"

  if [ -f "$expected" ]; then
    (cd "$work" && "$zorvc" -e "${files[@]}") > "$work/$name.exec" 2> "$work/$name.exec-err"
    status=$?
    [ $status -eq 0 ] || fail "$name" "zorvc -e exited with $status"
    program_output < "$work/$name.exec" > "$work/$name.exec-out"
    if ! cmp -s "$work/$name.exec-out" "$expected"; then
      fail "$name" "zorvc -e output differs"
      diff "$expected" "$work/$name.exec-out" | head -20
    fi
    expected_err=/dev/null
    [ -f "$here/$name.err" ] && expected_err="$here/$name.err"
    if ! cmp -s "$work/$name.exec-err" "$expected_err"; then
      fail "$name" "zorvc -e standard error differs"
      diff "$expected_err" "$work/$name.exec-err" | head -20
    fi
    [ -z "$node" ] || queue run "$js" "$work/$name.node" "$work/$name.node-err"
  fi

  if [ -n "$maps_ok" ] && [ -f "$here/$name.maps" ]; then
    mkdir -p "$work/debug"
    dbg="$work/debug/$name.js"
    if ! (cd "$here" && "$zorvc" -d "${files[@]}" -o "$dbg") > "$work/$name.dlog" 2>&1; then
      fail "$name" "debug compilation failed"
      cat "$work/$name.dlog"
    else
      cut -d' ' -f1 "$here/$name.maps" > "$work/$name.queries"
      queue map "$dbg.map" "$work/$name.queries" "$work/$name.mapped"
    fi
  fi
done

if [ -n "$node" ] && [ -s "$jobs" ] && ! NODE_PATH="$tools/node_modules" "$node" "$here/checks.js" "$jobs" > "$work/checks.log" 2>&1; then
  fail e2e "the node checks stopped"
  cat "$work/checks.log"
fi

for name in "${compiled[@]}"; do
  expected="$here/$name.out"
  if [ -n "$acorn" ] && [ "$(status_of "$work/$name.acorn")" -ne 0 ]; then
    fail "$name" "output is no ECMAScript 5"
    cat "$work/$name.acorn"
  elif [ -n "$acorn" ]; then
    if [ "$(status_of "$work/$name.called")" -ne 0 ] || [ -s "$work/$name.called" ]; then
      fail "$name" "output calls names it never defines"
      cat "$work/$name.called"
    fi
  fi

  if [ -f "$expected" ] && [ -n "$node" ]; then
    status=$(status_of "$work/$name.node")
    if [ -f "$here/$name.err" ]; then
      [ "$status" -ne 0 ] || fail "$name" "node ran the program without the expected exception"
    elif [ "$status" -ne 0 ]; then
      fail "$name" "node exited with $status"
      head -20 "$work/$name.node-err"
    fi
    if ! cmp -s "$work/$name.node" "$expected"; then
      fail "$name" "node output differs"
      diff "$expected" "$work/$name.node" | head -20
    fi
  fi

  if [ -f "$work/$name.queries" ]; then
    if [ "$(status_of "$work/$name.mapped")" -ne 0 ] || ! cmp -s "$work/$name.mapped" "$here/$name.maps"; then
      fail "$name" "source map differs"
      diff "$here/$name.maps" "$work/$name.mapped" | head -20
    fi
  fi
done

count=${#sources[@]}
echo "e2e: $count programs, $failures failures"
[ $failures -eq 0 ]
