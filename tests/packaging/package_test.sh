#!/usr/bin/env bash
# Makes the Debian package in the build folder, unpacks it into a scratch
# folder and checks it there: each program's --version and one run of its
# example without windows, the menu entries, the icons and the manual pages,
# and the dependencies found from the linked libraries.
# package_test.sh BUILD VERSION SCRATCH
set -euo pipefail
build=$1 version=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >cpack.log 2>&1) || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$scratch/pkg/nuv-suite_${version}_amd64.deb
[[ -f $deb ]] || { echo "no package $deb"; ls "$scratch/pkg"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libnetcdf libqt6widgets libc6; do
  grep -q "$lib" <<<"$depends" || { echo "the dependencies miss $lib"; exit 1; }
done

root=$scratch/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
examples=$root/usr/share/doc/nuv-suite/examples
fail=0
check() {  # what, command...
  local what=$1
  shift
  if ! "$@" >"$scratch/out.txt" 2>&1; then
    echo "FAILED: $what"
    cat "$scratch/out.txt"
    fail=1
  fi
}
# program | example run arguments after "run"
runs=(
  "nuviv_r2|nuviv_r2/temperate_forest.par nuviv_r2/temperate_forest.drr --start 1 --stop 30"
  "nuviv_r1|nuviv_r1/temperate_forest.par nuviv_r1/temperate_forest.drr --start 1 --stop 30"
  "nuv2005d|nuv2005d/temperate_forest.par nuv2005d/temperate_forest.drr --start 1 --stop 30"
  "nuvspecies|nuvspecies/species3.par nuvspecies/species.drr --species 3 --start 0 --stop 10 --seed 7"
)
for entry in "${runs[@]}"; do
  program=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  check "$program --version" "$bin/$program" --version
  grep -q "^$program $version" "$scratch/out.txt" || { echo "$program --version: $(cat "$scratch/out.txt")"; fail=1; }
  out=$scratch/$program.out
  pushd "$examples" >/dev/null
  check "$program run" "$bin/$program" run "${args[0]}" "${args[1]}" "$out" "${args[@]:2}" --quiet
  popd >/dev/null
  [[ $(wc -l <"$out") -gt 3 ]] || { echo "$program wrote no rows"; fail=1; }
  desktop=$root/usr/share/applications/$program.desktop
  check "$program.desktop" desktop-file-validate "$desktop"
  [[ -s $root/usr/share/icons/hicolor/scalable/apps/$program.svg ]] || { echo "no icon of $program"; fail=1; }
  page=$root/usr/share/man/man1/$program.1.gz
  if [[ -s $page ]]; then
    for word in "$program" run batch fit netcdf; do
      zcat "$page" | grep -q -e "$word" || { echo "the manual page of $program lacks $word"; fail=1; }
    done
  else
    echo "no manual page of $program"
    fail=1
  fi
done
exit $fail
