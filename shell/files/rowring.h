// Rows handed to a writer thread in blocks. The run's thread copies each row
// into a ring of a few blocks; when a block is full a writer thread passes it
// to the block writer (formatting and writing an output file, compressing it
// into a NetCDF file) while the run goes on. Memory stays that of the ring
// whatever the length of the run: when every block waits for the writer, the
// run waits too. A run that ends before its first block is full never starts
// the thread: its rows are written on the run's thread by Finish.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nuv {

class BackgroundRows {
 public:
  // Writes `rows` rows of `fields` values each (row-major). A failure is
  // thrown as an exception; its message is reported to the run.
  using BlockWriter = std::function<void(const double* values, size_t rows)>;

  BackgroundRows() = default;
  ~BackgroundRows();
  BackgroundRows(const BackgroundRows&) = delete;
  BackgroundRows& operator=(const BackgroundRows&) = delete;

  // Rows of `fields` values, `blockRows` to a block (0: a block of about
  // 256 KB). Finishes what an earlier Start began.
  void Start(int fields, size_t blockRows, BlockWriter write);
  bool active() const { return fields_ > 0; }

  // Room for the next row's `fields` values, to be filled before EndRow.
  // Throws EInOutError with the writer's failure not yet reported: after a
  // failure the rows are dropped, the file ends on its last whole block.
  double* BeginRow();
  void EndRow();

  // Writes every row still in the ring, ends the thread and throws the
  // failure not yet reported.
  void Finish();

 private:
  void Submit(bool last = false);  // hands the block being filled to the writer
  void Drain();   // the writer thread's loop
  void Write(size_t block);
  void ThrowFailure();

  BlockWriter write_;
  int fields_ = 0;
  size_t blockRows_ = 0;
  int wakeAt_ = 1;  // full blocks that wake the writer
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::vector<std::unique_ptr<double[], Free>> blocks_;
  std::vector<size_t> rowsIn_;   // rows held by each block
  std::deque<int> full_, free_;  // blocks waiting for the writer, blocks to fill
  int filling_ = -1;             // the block being filled, -1 when none
  std::mutex m_;
  std::condition_variable wake_;   // a block is full, or the run has ended
  std::condition_variable freed_;  // the writer has written a block
  bool ending_ = false;
  std::atomic<bool> failed_{false};
  std::string failure_;  // the write failure's message, set before failed_
  std::thread writer_;
};

}  // namespace nuv
