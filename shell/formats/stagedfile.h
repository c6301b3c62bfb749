// A file written under a temporary name beside its final one and moved into
// place when done: a run killed while writing leaves the previous file as it
// was (and the partial file under its temporary name).
#pragma once

#include <string>

namespace nuv {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates an empty file "FINAL.partial-XXXXXX" in the final file's folder
  // (mode 0666 less the umask, as a new file gets) and returns its name.
  // Throws EInOutError naming the file when the folder cannot be written.
  const std::string& Begin(const std::string& finalName);
  // Moves the written file over the final name. Throws EInOutError naming both.
  void Commit();
  // Removes the temporary file (a write that failed before any row).
  void Discard();

  const std::string& finalName() const { return final_; }
  const std::string& tempName() const { return temp_; }
  bool pending() const { return !temp_.empty(); }

 private:
  std::string final_, temp_;
};

}  // namespace nuv
