// The rules that act after each step, on a loop that only moves the time on:
// which steps give rows, when reset-marked states come back, when a run is
// found steady.
#include <gtest/gtest.h>

#include "enginefixture.h"
#include "runloop.h"

namespace nuv {
namespace {

// A loop of `steps` steps of h from StartTime that changes state 1 by `drift`
// each step, as the full run loop moves its run time on.
class StubLoop : public StepLoop {
 public:
  StubLoop(Session& s, int64_t steps, double drift) : s_(s), steps_(steps), drift_(drift) {}
  bool Running(const RunState& r) const override { return r.result.steps < steps_ && !r.steady; }
  void Step(RunState&) override { s_.md.stat[1].value += drift_; }
  void Advance(RunState& r) override {
    s_.times.RunTime = static_cast<double>(r.stepCounter) * r.h + s_.times.StartTime;
    ++r.stepCounter;
    r.doneTime = s_.times.RunTime;
  }

 private:
  Session& s_;
  int64_t steps_;
  double drift_;
};

class TimesSink : public RowSink {
 public:
  void Row(double time, const ModelData&) override { times.push_back(time); }
  std::vector<double> times;
};

struct RunLoopTest : testing::SessionFixture {
  RunReporter none;
  RunResult result;

  std::vector<double> Rows(int64_t steps, double h) {
    RunResult fresh;
    RunState r(*s, none, fresh);
    TimesSink sink;
    r.sinks = {&sink};
    r.h = h;
    s->times.RunTime = s->times.StartTime;
    StubLoop loop(*s, steps, 0);
    OutputRule output(r);
    RunSteps(r, loop, {&output});
    return sink.times;
  }
  TRunOptions& opt() { return s->options.current; }
};

TEST_F(RunLoopTest, TheOutputRuleWritesItsRows) {
  struct Case {
    const char* name;
    double h, outStep, offset;
    bool endOnly;
    std::vector<double> times;
  };
  const Case cases[] = {
      {"every step", 1, 1, 0, false, {1, 2, 3, 4, 5, 6}},
      {"every second step", 1, 2, 0, false, {2, 4, 6}},
      {"from the offset on", 1, 2, 3, false, {3, 5}},
      {"half steps, daily rows at the day's start", 0.5, 1, 0, false, {1, 2, 3, 4, 5, 6}},
      {"end of run only", 1, 1, 0, true, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->times.StartTime = 1;
    s->times.StopTime = c.endOnly ? 6 : 100;
    opt().OutputTimeStep = c.outStep;
    opt().OutputOffset = c.offset;
    opt().OutEndOfRunOnly = c.endOnly;
    EXPECT_EQ(Rows(static_cast<int64_t>(6 / c.h), c.h), c.times);
  }
}

TEST_F(RunLoopTest, ResetAndSteadyStateRulesActOnTheirPeriods) {
  s->times.StartTime = 1;
  s->times.StopTime = 100;
  s->md.stat[1].reset = true;
  s->SavedStates = s->md.stat;
  const double saved = s->md.stat[1].value;
  opt().ResetStates = true;
  opt().ResetStateTime = 4;
  {
    RunState r(*s, none, result);
    r.h = 1;
    s->times.RunTime = 1;
    StubLoop loop(*s, 3, 1.0);
    ResetRule reset;
    RunSteps(r, loop, {&reset});
    EXPECT_EQ(s->md.stat[1].value, saved + 3);  // no reset yet
    StubLoop more(*s, 6, 1.0);
    RunSteps(r, more, {&reset});
    EXPECT_EQ(s->md.stat[1].value, saved + 2);  // reset after the step from time 4, two steps since
  }
  // States that do not move are steady at the first check after the first period.
  opt().ResetStates = false;
  opt().RunToSS = true;
  opt().SSTime = 5;
  opt().SSCriteria = 0.01;
  RunState r(*s, none, result);
  r.h = 1;
  s->times.RunTime = 1;
  StubLoop loop(*s, 1000, 0);
  SteadyStateRule steady(*s);
  RunSteps(r, loop, {&steady});
  EXPECT_TRUE(r.steady);
  EXPECT_LE(s->times.RunTime, 11);
}

}  // namespace
}  // namespace nuv
