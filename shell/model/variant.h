// The three generations of the shell. The newest serves nuviv_r1 and nuviv_r2;
// nuv2005d keeps smaller tables, a blank-separated driver file and no yearly
// output; nuvspecies is the oldest, with 20-character files, the older
// parameter file, a simpler run loop and no special runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model.h"
#include "stypes.h"

namespace nuv {

enum class ShellGeneration { Newest, Nuv2005d, Species };

struct ShellVariant {
  ShellGeneration generation;
  Capacities caps;

  bool newest() const { return generation == ShellGeneration::Newest; }
  bool nuv2005d() const { return generation == ShellGeneration::Nuv2005d; }
  bool species() const { return generation == ShellGeneration::Species; }
  bool hasYearlyOutput() const { return newest(); }
  bool hasSpecialRuns() const { return !species(); }
  // Width of the output file's columns (and of the nuvspecies driver/parameter files).
  int outputWidth() const { return species() ? 20 : 25; }
};

inline ShellVariant NewestVariant() { return {ShellGeneration::Newest, kNuvivCapacities}; }
inline ShellVariant Nuv2005dVariant() { return {ShellGeneration::Nuv2005d, kNuv2005dCapacities}; }
inline ShellVariant SpeciesVariant() { return {ShellGeneration::Species, kSpeciesCapacities}; }

// What a program's main binds: its name, its shell variant and its model.
struct ProgramInfo {
  std::string name;     // executable name, e.g. "nuviv_r2"
  std::string version;  // program version shown by --version
  ShellVariant variant;
  std::function<std::unique_ptr<Model>()> makeModel;
};

}  // namespace nuv
