// The chains' samples file and state: a resumed sample repeats the draws of
// one longer run, groups run apart and merged repeat the groups run side by
// side, and samples made for another fit are refused with file, line and field.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>

#include "linearfixture.h"
#include "mcmc.h"
#include "samplesfile.h"

namespace nuv::fit::testing {
namespace {

std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SamplesFile : LinearFixture {
  SamplesFile() {
    obs = Observe(1.0, 2.0);
    free = Free({{"r", 0.5, 5}, {"kl", 0.001, 0.2}});
    settings.jobs = 2;
    settings.seed = 5;
    fit = Fit(make, free, obs, settings);
    mcmc.burnIn = 20;
    mcmc.draws = 60;
  }
  SampleSetup Setup() const {
    return {free, std::vector<Prior>(free.size()), mcmc.chains, mcmc.groups, mcmc.sampleSigma, mcmc.burnIn,
            ObservationsKey(obs)};
  }
  // Samples until `draws` are kept; a stop comes `calls` questions after the
  // `evaluations`-th round of runs (the chains' first points are round 1), so
  // between iterations (calls 0) or within a run under way (calls > 0).
  McmcResult Sample(int draws, const McmcResult* from = nullptr, int evaluations = -1, int calls = 0) {
    McmcSettings m = mcmc;
    m.draws = draws;
    FitSettings s = settings;
    std::atomic<int> rounds{0}, asked{0};
    if (evaluations >= 0) {
      s.progress = [&rounds](const FitProgress&) { ++rounds; };
      s.stop = [&rounds, &asked, evaluations, calls] { return rounds >= evaluations && asked++ >= calls; };
    }
    return SampleMcmc(make, free, obs, fit, s, m, from);
  }
  // Through the files and back, as a later run reads them.
  McmcResult WrittenAndRead(const McmcResult& m, const std::string& name) {
    WriteSamples(dir.File(name), m, Setup());
    return ReadSamples(dir.File(name), Setup());
  }

  Observations obs;
  std::vector<FreeParameter> free;
  FitSettings settings;
  FitResult fit;
  McmcSettings mcmc;
};

// A sample stopped and resumed, in the burn-in or after it, with σ fixed or
// sampled, goes on with the random streams, past and states it stopped with:
// its draws and its samples file are those of one run of the whole length.
TEST_F(SamplesFile, ResumedChainsRepeatOneLongRun) {
  for (bool sampled : {false, true}) {
    mcmc.sampleSigma = sampled;
    const McmcResult whole = Sample(60);
    ASSERT_EQ(whole.draws[0].size(), 60u);
    WriteSamples(dir.File("whole.csv"), whole, Setup());
    struct Case {
      const char* label;
      int firstDraws, evaluations, calls;
    };
    for (const Case& c : {Case{"after 30 draws", 30, -1, 0}, Case{"stopped among the first points' runs", 60, 0, 40},
                          Case{"stopped in the burn-in", 60, 13, 0},
                          Case{"stopped within a run among the draws", 60, 42, 50}}) {
      SCOPED_TRACE(std::string(c.label) + (sampled ? ", sd sampled" : ", sd fixed"));
      const McmcResult first = Sample(c.firstDraws, nullptr, c.evaluations, c.calls);
      EXPECT_EQ(first.cancelled, c.evaluations >= 0);
      EXPECT_EQ(first.state.started, c.evaluations != 0);
      if (c.evaluations > 0) {
        EXPECT_EQ(first.state.iterations, c.evaluations - 1);  // a round cut short is undone
      }
      const McmcResult back = WrittenAndRead(first, "first.csv");
      EXPECT_EQ(back.state.iterations, first.state.iterations);
      const McmcResult resumed = Sample(60, &back);
      EXPECT_FALSE(resumed.cancelled);
      EXPECT_EQ(resumed.draws, whole.draws);
      EXPECT_EQ(resumed.logPosterior, whole.logPosterior);
      EXPECT_EQ(resumed.sigma, whole.sigma);
      EXPECT_EQ(resumed.map, whole.map);
      EXPECT_EQ(resumed.runs, whole.runs);
      EXPECT_EQ(resumed.acceptance, whole.acceptance);
      EXPECT_EQ(resumed.summary[0].rhat, whole.summary[0].rhat);
      WriteSamples(dir.File("resumed.csv"), resumed, Setup());
      EXPECT_EQ(ReadText(dir.File("resumed.csv")), ReadText(dir.File("whole.csv")));
      EXPECT_EQ(ReadText(dir.File("resumed.csv.state")), ReadText(dir.File("whole.csv.state")));
    }
  }
}

// The groups of a job array, each sampled alone (and one of them stopped and
// gone on with), merged: the draws of all groups run side by side.
TEST_F(SamplesFile, GroupsRunApartAndMergedAreTheGroupsTogether) {
  mcmc.chains = 5;
  mcmc.groups = 2;
  const McmcResult together = Sample(60);
  ASSERT_EQ(together.state.groups.size(), 2u);
  EXPECT_EQ(together.state.groups[1].firstChain, 2);  // chains 1-2 and 3-5
  std::vector<McmcResult> parts;
  for (int g : {1, 0}) {
    mcmc.group = g;
    McmcResult part = Sample(60, nullptr, g == 1 ? 30 : -1, 20);
    if (g == 1) {
      SampleSetup setup = Setup();
      WriteSamples(dir.File("part.csv"), part, setup);
      const McmcResult back = ReadSamples(dir.File("part.csv"), setup, true);
      EXPECT_EQ(back.firstChain, 2);
      // One task's part is not a whole sample to go on with.
      try {
        ReadSamples(dir.File("part.csv"), setup);
        ADD_FAILURE() << "a part read as a whole sample";
      } catch (const FitError& e) {
        EXPECT_NE(std::string(e.what()).find("holds chains 3 to 5 of 5, one task's part"), std::string::npos)
            << e.what();
      }
      part = Sample(60, &back);
    }
    parts.push_back(part);
  }
  McmcResult merged = MergeGroups(parts, 5);
  Summarise(merged, free, mcmc.rhatLimit);
  EXPECT_EQ(merged.draws, together.draws);
  EXPECT_EQ(merged.logPosterior, together.logPosterior);
  EXPECT_EQ(merged.map, together.map);
  EXPECT_EQ(merged.acceptance, together.acceptance);
  EXPECT_EQ(merged.summary[1].ess, together.summary[1].ess);
  // Group 0 has its own stream, seeded as a whole sample's: the same draws as
  // a sample of its two chains alone.
  mcmc.chains = 2;
  mcmc.groups = 1;
  mcmc.group = -1;
  const McmcResult alone = Sample(60);
  EXPECT_EQ(alone.draws[1], together.draws[1]);

  EXPECT_THROW(MergeGroups({parts[0]}, 5), FitError);                // a group missing
  EXPECT_THROW(MergeGroups({parts[0], parts[1], parts[1]}, 5), FitError);  // one twice
}

// Samples made for another fit, or files damaged or cut short: refused, the
// message naming the file, the line and the field.
TEST_F(SamplesFile, MismatchesAndDamageAreRefused) {
  const McmcResult first = Sample(30);
  const std::string samples = dir.File("s.csv"), state = samples + ".state";
  WriteSamples(samples, first, Setup());
  const std::string goodSamples = ReadText(samples), goodState = ReadText(state);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  auto withoutLine = [](const std::string& text, int line) {  // 1-based
    size_t from = 0;
    for (int k = 1; k < line; ++k) from = text.find('\n', from) + 1;
    return text.substr(0, from) + text.substr(text.find('\n', from) + 1);
  };
  struct Case {
    const char* label;
    std::function<void(SampleSetup&)> setup;
    std::string samplesText, stateText;  // empty: unchanged
    std::string message;
  };
  const std::string rowOf11 = "1,22,";  // chain 1's second kept draw
  const Case cases[] = {
      {"other free parameter", [&](SampleSetup& s) { s.free = Free({{"r", 0.5, 5}, {"kd", 0, 1}}); }, "", "",
       state + ", line 3: parameter: the chains sampled kl as free parameter 2, the fit has kd"},
      {"other bounds", [](SampleSetup& s) { s.free[0].high = 6; }, "", "",
       state + ", line 2: parameter: r was sampled within 0.5 to 5, the fit bounds it by 0.5 to 6"},
      {"other prior", [](SampleSetup& s) { s.priors[1] = {Prior::Kind::Normal, 0.05, 0.01}; }, "", "",
       state + ", line 3: prior: the chains sampled kl with the prior uniform, the fit gives it normal 0.05 0.01"},
      {"other chain count", [](SampleSetup& s) { s.chains = 6; }, "", "",
       state + ", line 4: chains: the samples hold 4 chains, the fit asks for 6 (--chains)"},
      {"other observations", [](SampleSetup& s) { s.observations += 1; }, "", "",
       state + ", line 6: observations: the chains were sampled on other observations"},
      {"error sd sampled", [](SampleSetup& s) { s.sampleSigma = true; }, "", "",
       state + ", line 7: error-sd: the chains were sampled with the error sd fixed"},
      {"other burn-in", [](SampleSetup& s) { s.burnIn = 30; }, "", "",
       state + ", line 8: burn-in: the chains were run with a burn-in of 20 iterations, the fit asks for 30"},
      {"a column renamed", nullptr, replaced(goodSamples, "chain,iteration,r,", "chain,iteration,x,"), "",
       samples + ", line 1: column 3: 'x' where the fit's samples have 'r'"},
      {"a draw left out", nullptr, withoutLine(goodSamples, 3), "",
       samples + ", line 3: iteration: chain 1's next iteration is 22"},
      {"the last draws lost", nullptr, withoutLine(goodSamples, 121), "",
       samples + ": chain 4 has 29 draws, its state " + state + " records 30"},
      {"a row cut short", nullptr, goodSamples.substr(0, goodSamples.size() - 4), "",
       samples + ", line 121: row: the last line is cut short"},
      {"a value not a number", nullptr, replaced(goodSamples, "\n" + rowOf11, "\n" + rowOf11 + "x"), "",
       samples + ", line 3: value: 'x"},
      {"a value out of bounds", nullptr, replaced(goodSamples, "\n" + rowOf11, "\n" + rowOf11 + "9"), "",
       samples + ", line 3: r: outside its bounds"},
      {"the state cut short", nullptr, "", goodState.substr(0, goodState.size() / 2),
       state + ": ends before"},
      {"a past state garbled", nullptr, "", replaced(goodState, "\npast,", "\npast,x"), "past: 'x"},
      {"another version", nullptr, "", replaced(goodState, "state,1\n", "state,7\n"),
       state + ", line 1: version: written by another version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::ofstream(samples) << (c.samplesText.empty() ? goodSamples : c.samplesText);
    std::ofstream(state) << (c.stateText.empty() ? goodState : c.stateText);
    SampleSetup setup = Setup();
    if (c.setup) c.setup(setup);
    try {
      ReadSamples(samples, setup);
      ADD_FAILURE() << "not refused";
    } catch (const FitError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(state);
  std::ofstream(samples) << goodSamples;
  EXPECT_THROW(ReadSamples(samples, Setup()), FitError);
}

}  // namespace
}  // namespace nuv::fit::testing
