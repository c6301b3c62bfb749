/*
 * Refuses a run, by throwing EInOutError, when writing its output would destroy an input, mix
 * unlike rows, collide with another run or outgrow its room. GuardOutputTarget makes these checks
 * for one run: the read-only ones come first, with EstimateOutput feeding CheckOutputVolume, and
 * the lock comes last because taking it may create the file. The caller owns the OutputLock and
 * keeps it alive while the run writes. RefuseOutputsOverInputs serves several outputs at once and
 * also compares them with each other.
 */
#include "outputguard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "numfmt.h"
#include "textio.h"

namespace nuv {

namespace {

// "2.4 GB", "310 MB", "12 kB": a size as a person reads it.
std::string Size(double bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
  // The bound of 5 in the loop keeps the index inside the table. 4e9 is divided three times and
  // reads as 4 GB, while anything past 1000 PB stays in PB.
  int u = 0;
  while (bytes >= 1000 && u < 5) bytes /= 1000, ++u;
  return FloatToStr(std::round(bytes * 10) / 10) + " " + units[u];
}

}  // namespace

void RefuseOutputOverInput(const std::string& output,
                           const std::vector<std::pair<std::string, std::string>>& inputs) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) return;  // a new file is no input
  for (const auto& [what, name] : inputs) {
    struct stat in {};
    // An input that cannot be found cannot be the output, which is known to exist here.
    if (name.empty() || ::stat(name.c_str(), &in) != 0) continue;
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      throw EInOutError("The output file " + output + " is the " + what + " " + name +
                        "; the run would overwrite it. Choose another output file.");
  }
}

void RefuseOutputsOverInputs(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
  namespace fs = std::filesystem;
  struct Seen {
    // Points into `outputs`, which outlives this list.
    const NamedFile* file;
    bool exists;
    struct stat st;
    fs::path path;
  };
  std::vector<Seen> seen;
  for (const NamedFile& out : outputs) {
    if (out.name.empty()) continue;
    Seen o{&out, false, {}, {}};
    o.exists = ::stat(out.name.c_str(), &o.st) == 0;
    std::error_code ec;
    // Also resolves names of files not there yet, so "a.txt" and "./a.txt" compare equal before
    // either is created. On an error the path comes back empty.
    o.path = fs::weakly_canonical(fs::absolute(out.name, ec), ec);
    if (o.exists)
      for (const NamedFile& in : inputs) {
        struct stat st {};
        if (in.name.empty() || ::stat(in.name.c_str(), &st) != 0) continue;
        if (st.st_dev == o.st.st_dev && st.st_ino == o.st.st_ino)
          throw EInOutError(out.what + " " + out.name + " is the " + in.what + " " + in.name +
                            ": writing it would destroy that input. Choose another file.");
      }
    for (const Seen& other : seen) {
      // Two existing files are compared by device and inode, which also catches hard links, and
      // only regular files clash, so two outputs may both go to /dev/null. Otherwise the paths
      // decide, and an empty path matches nothing.
      const bool same = o.exists && other.exists
                            ? o.st.st_dev == other.st.st_dev && o.st.st_ino == other.st.st_ino &&
                                  S_ISREG(o.st.st_mode)
                            : !o.path.empty() && o.path == other.path;
      if (same)
        throw EInOutError(out.what + " " + out.name + " and " + other.file->what + " " + other.file->name +
                          " name the same file: one would overwrite the other. Choose two files.");
    }
    seen.push_back(o);
  }
}

void CheckAppendTarget(const std::string& output, const ModelData& md, const OutputForm& form) {
  std::FILE* f = std::fopen(output.c_str(), "rb");
  if (!f) return;  // the writer says why it cannot append
  // Closes the file on the throws below as well as on a normal return.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  std::string line1;
  const bool any = textio::ReadLine(f, line1, output, 1);
  const std::string expected = OutputHeader(md, form);
  // A view into `expected`, which must stay alive until the comparison. Only its first line
  // counts; with no line end in it, find gives npos and the whole text is taken.
  const std::string_view want = textio::Trim(std::string_view(expected).substr(0, expected.find('\n')));
  if (!any || textio::Trim(line1) != want)
    throw EInOutError("Cannot append to " + output + ": " +
                      (any ? "its header names other columns than this model's" : "the file is empty") +
                      ". Choose another output file or run without appending.");
  if (std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) != '\n')
    throw EInOutError("Cannot append to " + output +
                      ": its last row is not whole (the file does not end with a line end).");
}

void OutputLock::Acquire(const std::string& output, bool mustExist) {
  Release();
  textio::RequireRegularFile(output);
  // There is no O_TRUNC because the lock is not held yet: cutting the file here would wipe the
  // rows of a run still writing it. O_CLOEXEC keeps a program started by exec from inheriting the
  // descriptor and with it the lock.
  const int flags = O_RDWR | O_CLOEXEC | (mustExist ? 0 : O_CREAT);
  fd_ = ::open(output.c_str(), flags, 0666);
  if (fd_ < 0) return;  // the writer reports why the file cannot be written
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved before Release, whose close may change errno.
    const int err = errno;
    Release();
    if (err == EWOULDBLOCK)
      throw EInOutError("The output file " + output +
                        " is being written by another run. Wait until that run ends or choose another output file.");
  }
}

void OutputLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  // Makes a second Release, such as the destructor's, do nothing.
  fd_ = -1;
}

OutputEstimate EstimateOutput(const RunTimes& t, const TRunOptions& o, bool species, bool yearly,
                              const OutputForm& form, const TModelDef& d) {
  OutputEstimate e;
  const double h = o.TimeStep > 0 ? o.TimeStep : 1;
  if (species) {
    e.rows = std::ceil(std::max(0.0, t.StopTime - t.StartTime) / h) + 2;
  } else {
    const double steps = std::ceil(std::max(0.0, t.StopTime + 1 - t.StartTime) / h);
    // With h = 0.25 there are 4 steps in a unit. For times 0 to 364 that gives 1460 steps, so with
    // the initial row an end-of-run output counts 5 rows, a yearly one (1 + 1) * 4 + 1 = 9, and
    // one with an output step of 1 counts 1460 / 4 + 1 + 1 = 367.
    const double perUnit = std::max(1.0, std::ceil(1 / h));  // steps within one time unit
    if (o.OutEndOfRunOnly)
      e.rows = std::min(steps, perUnit);
    else if (o.OutputAnnual && yearly)
      e.rows = (std::ceil(steps * h / 365) + 1) * perUnit;
    else
      e.rows = std::floor(steps / std::max(1.0, std::nearbyint(o.OutputTimeStep / h))) + 1;
    e.rows = std::min(e.rows, steps) + 1;  // and the initial row
  }
  const double fields = OutputFieldCount(form, d);
  // Each field takes its width and one byte more, and each row one further byte: 10 fields of
  // width 12 make 131 bytes.
  e.bytes = e.rows * (fields * (form.width + 1) + 1);
  return e;
}

void CheckOutputVolume(const std::string& output, const OutputEstimate& e, bool append,
                       double limit) {
  // Written as a negation so that a NaN limit also turns the checks off.
  if (!(limit > 0)) return;
  const std::string estimate = "The run would write about " + Size(e.bytes) + " (" +
                               FloatToStr(e.rows) + " rows) to " + output;
  if (e.bytes > limit)
    throw EInOutError(estimate + ", more than the limit of " + Size(limit) +
                      ". Choose a longer output step or output at the end of the run only, "
                      "or raise the limit (--max-output MB).");
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path folder = fs::path(output).parent_path();
  // A bare file name has an empty parent path, which stands for the current folder.
  if (folder.empty()) folder = ".";
  const fs::space_info room = fs::space(folder, ec);
  // When the free space cannot be learned, the run is not held up for it.
  if (ec) return;
  double free = static_cast<double>(room.available);
  // With 1 GB free, overwriting a 2 GB file leaves room for 3 GB, but appending to it only 1 GB. A
  // missing file sets `ec` and adds nothing.
  if (!append) {
    const auto old = fs::file_size(output, ec);
    if (!ec) free += static_cast<double>(old);
  }
  if (e.bytes > free)
    throw EInOutError(estimate + ", more than the " + Size(free) +
                      " free on its file system. Free some space, choose a longer output step or "
                      "output at the end of the run only.");
}

}  // namespace nuv

namespace nuv {

void GuardOutputTarget(const OutputTarget& target, const ModelData& md, const OutputForm& form,
                       const RunTimes& t, const TRunOptions& o, const ShellVariant& v,
                       OutputLock& lock) {
  textio::RequireRegularFile(target.output);
  textio::RequireFileName(target.output);
  RefuseOutputOverInput(target.output,
                        {{"parameter file", target.parFile}, {"driver file", target.drvFile}});
  if (target.append) CheckAppendTarget(target.output, md, form);
  CheckOutputVolume(target.output,
                    EstimateOutput(t, o, v.runLoop == RunLoop::Simple, v.yearlyOutput, form, md.ModelDef),
                    target.append, target.limit);
  // Last, so that a run refused above leaves no new empty file behind. When appending, a missing
  // file is not created either.
  lock.Acquire(target.output, target.append);
}

}  // namespace nuv
