// The run progress window: the time a run has taken and an estimate of the
// time it still needs.
#include <QLabel>
#include <QProgressBar>

#include "guitest.h"
#include "progressbar.h"

namespace nuv::testing {
namespace {

TEST(ProgressTimes, DurationsAndEstimates) {
  struct {
    qint64 ms;
    const char* text;
  } durations[] = {{0, "0:00"}, {499, "0:00"}, {500, "0:01"}, {65'000, "1:05"},
                   {3'599'000, "59:59"}, {3'600'000, "1:00:00"}, {100 * 3'600'000LL + 61'000, "100:01:01"}};
  for (const auto& d : durations) EXPECT_EQ(DurationText(d.ms), d.text) << d.ms;

  struct {
    qint64 elapsed;
    int percent;
    qint64 left;
  } estimates[] = {{5000, 0, -1}, {5000, 1, 495'000}, {30'000, 25, 90'000}, {30'000, 100, 0}};
  for (const auto& e : estimates)
    EXPECT_EQ(RemainingMs(e.elapsed, e.percent), e.left) << e.elapsed << " ms at " << e.percent;
}

TEST(ProgressWindow, ShowsElapsedAndRemainingTimeAsTheRunAdvances) {
  ScriptedDialogs dialogs;
  TFmProgress p(dialogs);
  p.Start("m run progress", "1", "100");
  EXPECT_EQ(p.LblElapsed->text(), "Elapsed 0:00");
  EXPECT_EQ(p.LblLeft->text(), "Time left: estimating");
  p.SetPosition(25);
  p.ShowTimes(30'000);
  EXPECT_EQ(p.LblElapsed->text(), "Elapsed 0:30");
  EXPECT_EQ(p.LblLeft->text(), "Time left about 1:30");
  // A new run starts its clock again.
  p.hide();
  p.Start("m run progress", "1", "100");
  EXPECT_EQ(p.bar->value(), 0);
  EXPECT_EQ(p.LblLeft->text(), "Time left: estimating");
}

}  // namespace
}  // namespace nuv::testing
