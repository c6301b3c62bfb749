#!/usr/bin/env bash
# Installs the module as a user would, `pip install --no-build-isolation`, into
# a fresh virtual environment (seeing the system's numpy and pandas, with no
# package index), taking the extension from the build folder given, and runs
# a short nuv2005d run from outside the source tree with that environment.
# Usage: pip_install.sh SOURCE BUILD PYTHON
set -euo pipefail
src=$1 build=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/env"
(cd "$src" && NUV_CMAKE_BUILD=$build "$work/env/bin/pip" install --no-build-isolation --no-index -q .)
cd "$work"
"$work/env/bin/python" - "$src" <<'PY'
import sys
from pathlib import Path

import nuv

src = Path(sys.argv[1])
assert Path(nuv.__file__).resolve().is_relative_to(Path.cwd().resolve()), nuv.__file__
ex = src / "examples" / "nuv2005d"
m = nuv.load("nuv2005d", par=str(next(ex.glob("*.par"))), drivers=str(next(ex.glob("*.drr"))))
rows = m.run(stop=10)
assert len(rows) == 11, rows
print("installed from", nuv.__file__)
PY
