#include "rowring.h"

#include <algorithm>
#include <exception>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "stypes.h"

namespace nuv {

namespace {
// Blocks of a set size: a ring of four, the writer woken for each. Blocks
// of the default size: a ring of eight, the writer woken when half of them
// are full, for waking a thread costs about as much as writing a small block.
constexpr int kRingBlocks = 4, kSmallRingBlocks = 8;
constexpr size_t kBlockValues = size_t{1} << 15;  // 256 KB of values a block
constexpr size_t kHugePage = size_t{2} << 20;

// Room for a block's values, left as it is: every row is filled before it
// is written. Blocks of megabytes (a NetCDF block of many columns) are asked
// for in huge pages where the system has them, so that the run's thread takes
// a page fault every 2 MB of rows rather than every 4 KB.
double* BlockRoom(size_t values) {
  const size_t bytes = std::max<size_t>(1, values) * sizeof(double);
  const size_t align = bytes >= kHugePage ? kHugePage : 64;
  const size_t rounded = (bytes + align - 1) / align * align;
  void* p = std::aligned_alloc(align, rounded);
  if (!p) throw std::bad_alloc();
#ifdef __linux__
  if (align == kHugePage) madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return static_cast<double*>(p);
}
}  // namespace

BackgroundRows::~BackgroundRows() {
  try {
    Finish();
  } catch (const std::exception&) {
    // Finish reports a failure when it is called; rows dropped on another
    // failure have nobody left to tell.
  }
}

void BackgroundRows::Start(int fields, size_t blockRows, BlockWriter write) {
  Finish();
  write_ = std::move(write);
  fields_ = std::max(1, fields);
  const auto n = static_cast<size_t>(fields_);
  blockRows_ = blockRows > 0 ? blockRows : std::max<size_t>(1, kBlockValues / n);
  const int ring = blockRows > 0 ? kRingBlocks : kSmallRingBlocks;
  wakeAt_ = blockRows > 0 ? 1 : kSmallRingBlocks / 2;
  blocks_.clear();
  for (int b = 0; b < ring; ++b) blocks_.emplace_back(BlockRoom(blockRows_ * n));
  rowsIn_.assign(static_cast<size_t>(ring), 0);
  full_.clear();
  free_.clear();
  for (int b = 0; b < ring; ++b) free_.push_back(b);
  filling_ = -1;
  ending_ = false;
  failed_ = false;
  failure_.clear();
}

void BackgroundRows::ThrowFailure() {
  std::string message;
  {
    std::lock_guard<std::mutex> lock(m_);
    message.swap(failure_);
  }
  if (!message.empty()) throw EInOutError(message);
}

double* BackgroundRows::BeginRow() {
  if (failed_.load(std::memory_order_acquire)) ThrowFailure();
  if (filling_ < 0) {
    std::unique_lock<std::mutex> lock(m_);
    freed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.front();
    free_.pop_front();
    rowsIn_[static_cast<size_t>(filling_)] = 0;
  }
  const auto b = static_cast<size_t>(filling_);
  return blocks_[b].get() + rowsIn_[b] * static_cast<size_t>(fields_);
}

void BackgroundRows::EndRow() {
  if (++rowsIn_[static_cast<size_t>(filling_)] == blockRows_) Submit();
}

void BackgroundRows::Submit(bool last) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(m_);
    full_.push_back(filling_);
    wake = last || full_.size() >= static_cast<size_t>(wakeAt_);
  }
  filling_ = -1;
  if (!writer_.joinable()) writer_ = std::thread(&BackgroundRows::Drain, this);
  if (wake) wake_.notify_one();
}

void BackgroundRows::Write(size_t b) {
  try {
    write_(blocks_[b].get(), rowsIn_[b]);
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> failLock(m_);
    failure_ = e.what();
    failed_.store(true, std::memory_order_release);
  }
}

void BackgroundRows::Drain() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    wake_.wait(lock, [this] { return !full_.empty() || ending_; });
    if (full_.empty()) return;
    const auto b = static_cast<size_t>(full_.front());
    full_.pop_front();
    const bool write = !failed_.load(std::memory_order_relaxed);
    lock.unlock();
    if (write) Write(b);
    lock.lock();
    free_.push_back(static_cast<int>(b));
    freed_.notify_one();
  }
}

void BackgroundRows::Finish() {
  if (!active()) return;
  if (filling_ >= 0 && rowsIn_[static_cast<size_t>(filling_)] > 0) {
    if (writer_.joinable()) {
      Submit(true);
    } else if (!failed_) {  // a short run: its rows are written here
      const auto b = static_cast<size_t>(filling_);
      filling_ = -1;
      Write(b);
    }
  }
  filling_ = -1;
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_);
      ending_ = true;
    }
    wake_.notify_one();
    writer_.join();
  }
  fields_ = 0;
  blocks_.clear();
  write_ = nullptr;
  ThrowFailure();
}

}  // namespace nuv
