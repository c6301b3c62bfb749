#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, test and run.
# Idempotent: packages already present are left alone. Run as root.
set -euo pipefail
packages=(
  g++ cmake ninja-build make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqcustomplot-dev libgl-dev
  xvfb xauth python3 fonts-dejavu-core
  libcli11-dev libboost-dev libnlopt-cxx-dev libeigen3-dev
  slurmctld slurmd slurm-client munge
  pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-matplotlib
  python3-setuptools python3-pip python3-venv
  libnetcdf-dev libhdf5-dev libdeflate-dev libisal-dev zlib1g-dev netcdf-bin python3-netcdf4 python3-xarray
  help2man desktop-file-utils dpkg-dev file ccache
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi
