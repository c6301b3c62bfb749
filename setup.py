"""Builds the Python module nuv with CMake: the extension _nuv is the CMake
target of python/CMakeLists.txt, built in build/pip/ without the windows, the
tests and the benchmarks, for the interpreter that runs this script."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(nuv VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        # NUV_CMAKE_BUILD names a build folder already configured with the
        # module (the suite's own build/): the extension is built there.
        given = os.environ.get("NUV_CMAKE_BUILD")
        build = Path(given).resolve() if given else ROOT / "build" / "pip" / "cmake"
        launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
        if not given:
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                            "-DNUV_GUI=OFF", "-DNUV_TESTS=OFF", "-DNUV_BENCH=OFF", "-DNUV_PYTHON=ON",
                            f"-DPython3_EXECUTABLE={sys.executable}", *launcher], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_nuv", "-j", str(os.cpu_count() or 2)],
                       check=True)
        built = next((build / "python" / "nuv").glob("_nuv*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


# setuptools' own files (the egg-info) go to the build folder, not beside the sources.
BUILD_BASE = Path("build") / "pip"
BUILD_BASE.mkdir(parents=True, exist_ok=True)

setup(
    version=VERSION,
    packages=["nuv"],
    package_dir={"": "python"},
    ext_modules=[Extension("nuv._nuv", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
)
