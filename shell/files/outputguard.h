// Checks on the output file made before a run writes a byte to it: it is not
// one of the run's input files, a file appended to holds this model's rows and
// ends with a whole row, no other run is writing it, and the run's output fits
// the room there is for it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "outputfile.h"
#include "runoptions.h"
#include "stypes.h"
#include "variant.h"

namespace nuv {

// The largest output a run may write unless the user allows more: 4 GB, some
// fifteen times a century of daily rows of the widest model.
inline constexpr double kDefaultOutputLimit = 4e9;

// Throws EInOutError when `output` is the same file as one of `inputs` (same
// device and inode, links followed). Each input is (what it is, file name),
// e.g. ("parameter file", "a.par").
void RefuseOutputOverInput(const std::string& output,
                           const std::vector<std::pair<std::string, std::string>>& inputs);

// A file a command names, for the messages: what it is ("--report", "driver
// file") and its name.
struct NamedFile {
  std::string what, name;
};

// Throws EInOutError when one of `outputs` is the same file as one of `inputs`
// (same device and inode, links followed), or two outputs name one file (the
// same file, or the same path once links and "." and ".." are resolved).
// Empty names are passed over.
void RefuseOutputsOverInputs(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// Before rows are appended: the file must end with a line end (no half row)
// and its first header line must be the one this model writes. EInOutError
// naming the file and what is wrong; a missing file is left to the writer.
void CheckAppendTarget(const std::string& output, const ModelData& md, const OutputForm& form);

// An exclusive lock on the output file, held while a run writes it; a second
// run that asks for it is refused. The lock is advisory: readers are not kept out.
class OutputLock {
 public:
  OutputLock() = default;
  ~OutputLock() { Release(); }
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  // Creates the file when missing (unless `mustExist`), never cuts it. Throws
  // EInOutError when another run holds the lock; a file that cannot be opened
  // is left for the writer to report.
  void Acquire(const std::string& output, bool mustExist);
  void Release();

 private:
  int fd_ = -1;
};

// The most rows and bytes a run with these settings writes.
struct OutputEstimate {
  double rows = 0;
  double bytes = 0;
};
OutputEstimate EstimateOutput(const RunTimes& t, const TRunOptions& o, bool species,
                              bool yearly, const OutputForm& form, const TModelDef& d);

// Throws EInOutError, giving the estimate, when it is over `limit` bytes or
// over the free space of the output's file system (counting the space an
// overwritten file gives back). A limit of 0 or less turns both checks off.
void CheckOutputVolume(const std::string& output, const OutputEstimate& e, bool append,
                       double limit);

}  // namespace nuv

namespace nuv {

// The files and settings of one run, for GuardOutputTarget.
struct OutputTarget {
  std::string output, parFile, drvFile;
  bool append = false;
  double limit = kDefaultOutputLimit;  // bytes; 0 turns the volume checks off
};

// Every check above for one run, made before the output file is opened: the
// output is no input file, an appended file fits, the lock is taken (and held
// in `lock` for the run), and the estimated output fits the limit and the disk.
void GuardOutputTarget(const OutputTarget& target, const ModelData& md, const OutputForm& form,
                       const RunTimes& t, const TRunOptions& o, const ShellVariant& v,
                       OutputLock& lock);

}  // namespace nuv
