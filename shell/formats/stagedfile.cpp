/*
 * Creates an empty file beside the final one, leaves the writing to the caller by name, then
 * renames it over the final file or deletes it. A non-empty temp_ marks a staged file as pending,
 * so Commit and Discard do nothing without it.
 */
#include "stagedfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "stypes.h"
#include "textio.h"

namespace nuv {

const std::string& StagedFile::Begin(const std::string& finalName) {
  final_ = finalName;
  temp_.clear();
  textio::RequireRegularFile(finalName);
  std::random_device rd;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = finalName + ".partial-";
    for (int i = 0; i < 6; ++i) name += kDigits[rd() % 36];
    // O_EXCL makes creation fail on a name already taken, so another run's partial file is not
    // overwritten; only that clash earns another name.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temp_ = std::move(name);
      return temp_;
    }
    if (errno != EEXIST) throw EInOutError(textio::OpenFailure(finalName, "create", errno));
  }
  throw EInOutError(textio::OpenFailure(finalName, "create", EEXIST));
}

void StagedFile::Commit() {
  if (temp_.empty()) return;
  if (std::rename(temp_.c_str(), final_.c_str()) != 0) {
    const int err = errno;
    // temp_ stays set here, so Commit can be tried again.
    throw EInOutError("Cannot move " + temp_ + " to " + final_ + ": " + std::strerror(err) +
                      ". The rows written are in " + temp_ + ".");
  }
  temp_.clear();
}

void StagedFile::Discard() {
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

}  // namespace nuv
