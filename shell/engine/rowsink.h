// Where a run's output rows go. The run hands every row to a list of row sinks:
// the output file is one of them; summaries of a run, or a display following a
// live run, are others.
#pragma once

#include "stypes.h"

namespace nuv {

class RowSink {
 public:
  virtual ~RowSink() = default;

  // Before the first row, once the run can start. `append`: the rows continue a
  // table that already has its header (the output file is not rewritten).
  virtual void Header(const ModelData& /*md*/, bool /*append*/) {}

  // One row: the time, and the drivers, states and processes as the tables hold
  // them now. The tables change after the call: a sink copies what it keeps.
  virtual void Row(double time, const ModelData& md) = 0;

  // After the last row, on every path (end, cancel, failure). A sink that could
  // not keep its rows throws here, and the run reports the failure.
  virtual void Close() {}
};

}  // namespace nuv
