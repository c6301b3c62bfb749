#!/usr/bin/env bash
# Writes the expected outputs listed in examples/golden.txt anew with the built
# programs. Only for a deliberate change of the models' numbers: the test
# tests/examples compares every run with these files.
#   bash scripts/update-golden.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
while read -r prog expected args; do
  case "$prog" in ''|'#'*) continue ;; esac
  argv=()
  for a in $args; do
    case "$a" in
      OUT) argv+=("examples/$expected") ;;
      *.par|*.drr) argv+=("examples/$a") ;;
      *) argv+=("$a") ;;
    esac
  done
  "$build/programs/$prog" run "${argv[@]}" --quiet
  echo "wrote examples/$expected"
done < examples/golden.txt
