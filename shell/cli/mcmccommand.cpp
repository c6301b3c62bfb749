// The Bayesian calibration of the fit command: a fresh sample, a resumed one,
// one task of a job array (its group of chains into STEM-parts/, the parts
// merged by whichever task ends last), or the job array's script.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "experiments/csv.h"
#include "experiments/slurm.h"
#include "fitcommand.h"
#include "fitreport.h"
#include "numfmt.h"
#include "samplesfile.h"

namespace nuv::fit {

namespace fs = std::filesystem;

namespace {

// Drops only the last extension and keeps the folder: runs/a.b.csv gives runs/a.b. Two samples
// files that differ only in extension therefore share one parts folder and one script.
std::string Stem(const std::string& samples) {
  const fs::path p(samples);
  return (p.parent_path() / p.stem()).string();
}

// A fit result that holds only the starts: the plot's "start" line when the
// least-squares fit did not run (a resumed or merged sample).
FitResult StartsOnly(const std::vector<FreeParameter>& free) {
  // One estimate per free parameter, in the order of free: the plotting code below indexes
  // estimates by parameter number.
  FitResult r;
  for (const FreeParameter& p : free) {
    Estimate e;
    e.par = p;
    e.value = p.start;
    r.estimates.push_back(e);
  }
  return r;
}

// Iterations past the burn-in. A sample stopped during burn-in would give a negative difference,
// which would turn into a huge size_t, hence the clamp to 0.
size_t Kept(const McmcResult& m) { return static_cast<size_t>(std::max(m.state.iterations - m.state.burnIn, 0)); }

}  // namespace

std::string McmcPartsFolder(const std::string& samples) { return Stem(samples) + "-parts"; }
std::string McmcPartFile(const std::string& samples, int task) {
  // With samples runs/a.csv, task 2 writes runs/a-parts/part-2.csv. The tasks find each other's
  // parts by this name alone.
  return (fs::path(McmcPartsFolder(samples)) / ("part-" + std::to_string(task) + ".csv")).string();
}
std::string McmcScriptFile(const std::string& samples) { return Stem(samples) + ".sbatch"; }

int RunMcmcCommand(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                   const FitSettings& settings, McmcSettings mcmc, const FitCommand& c, std::ostream& out,
                   std::ostream& err) {
  const auto t0 = std::chrono::steady_clock::now();
  // The 1 is the number of groups of a plain run. The resume and task branches replace it before
  // anything is written, so the files record the real grouping.
  SampleSetup setup{free, mcmc.priors, mcmc.chains, 1, mcmc.sampleSigma, mcmc.burnIn, ObservationsKey(obs)};
  auto stopped = [&](const std::string& what) {
    err << "Fit stopped by a signal " << what << ".\n";
    return kFitFailed;
  };

  if (c.slurm) {
    // Without a task count each chain gets its own task: 4 chains make 4 tasks.
    const int tasks = c.tasks > 0 ? c.tasks : mcmc.chains;
    auto abs = [](const std::string& f) { return fs::absolute(f).lexically_normal().string(); };
    const std::string folder = McmcPartsFolder(c.samples), script = McmcScriptFile(c.samples);
    exp::JobArray a;
    a.jobName = c.taskCommand.size() > 1 ? fs::path(c.taskCommand[0]).filename().string() + "-mcmc" : "mcmc";
    a.tasks = tasks;
    a.sbatchOptions = exp::SplitOptions(c.sbatch);
    a.command = c.taskCommand;
    a.comment = "Each task of the array samples one group of the chains; the last to end merges them.";
    // %A and %a are Slurm's placeholders for the array's job id and the task index. They are
    // appended after the folder has been through SlurmFilePattern, so they stay placeholders.
    a.logPattern = exp::SlurmFilePattern(abs(folder)) + "/slurm-%A_%a.log";
    const std::string text = exp::SbatchScript(a);
    // Made before the job can be submitted, because Slurm does not create the folder of a log
    // file.
    fs::create_directories(folder);
    exp::WriteFileAtomically(script, text);
    fs::permissions(script, fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
    out << "Wrote " << script << ": a job array of " << tasks << " tasks, each sampling "
        << (tasks == mcmc.chains ? "one chain" : "a group of the " + std::to_string(mcmc.chains) + " chains")
        << " into " << folder << ".\nThe task that ends last merges the parts into " << c.samples << " and writes "
        << c.out << "; a task run again finishes the merge.\n";
    if (!c.submit) {
      out << "Submit it with: sbatch " << exp::ShellQuoted(script) << "\n";
      return kFitDone;
    }
    out << "Submitted job " << exp::SubmitScript(script) << ".\n";
    return kFitDone;
  }

  McmcResult m;
  bool haveFit = false;
  // The resume branch and a task going on from its part skip the least-squares fit, yet still need
  // a result to hand to SampleMcmc.
  FitResult r = StartsOnly(free);
  // False means the fit was cancelled; r then holds what the fit returned, which the plain branch
  // still prints.
  auto leastSquares = [&]() -> bool {
    r = Fit(make, free, obs, settings);
    haveFit = true;
    return !r.cancelled;
  };
  bool merged = false;
  if (c.resume) {
    McmcResult before = ReadSamples(c.samples, setup);
    setup.groups = static_cast<int>(before.state.groups.size());
    // The sampler takes the total, not the addition: a file with 2000 kept draws resumed with
    // draws 500 asks for 2500.
    mcmc.draws = static_cast<int>(Kept(before)) + c.draws;
    m = SampleMcmc(make, free, obs, r, settings, mcmc, &before);
  } else if (c.task >= 0) {
    // One group of the chains, into its part; a part there already is gone on with.
    const std::string part = McmcPartFile(c.samples, c.task);
    setup.groups = mcmc.groups = c.tasks;
    mcmc.group = c.task;
    // With burn-in 1000 and 2000 draws a part is complete at 3000 iterations. The same test
    // decides whether to sample on and whether to merge.
    auto complete = [&](const McmcResult& p) { return p.state.iterations >= mcmc.burnIn + mcmc.draws; };
    if (fs::exists(StateFileOf(part))) {
      McmcResult before = ReadSamples(part, setup, true);
      // A part must hold exactly one group, and this task's own; otherwise the merge would take
      // some chains twice and miss others.
      if (before.state.groups.size() != 1 || before.state.groups[0].index != c.task)
        throw FitError(StateFileOf(part) + ": holds another task's chains than task " + std::to_string(c.task));
      // A complete part is used as it is, so running a finished task again goes straight on to the
      // merge.
      m = complete(before) ? before : SampleMcmc(make, free, obs, r, settings, mcmc, &before);
      if (!complete(before) && !c.quiet) out << "task " << c.task << ": went on from " << part << "\n";
    } else {
      if (!leastSquares()) return stopped("during the least-squares fit");
      m = SampleMcmc(make, free, obs, r, settings, mcmc);
    }
    fs::create_directories(McmcPartsFolder(c.samples));
    // Written before the cancel test, so a stopped task keeps its chains, and before looking for
    // the other parts, so the task that writes last can find all the others.
    WriteSamples(part, m, setup);
    if (m.cancelled) return stopped("while sampling; its chains so far are in " + part + ", which a run of the task again goes on from");
    // Whichever task finds every part complete merges them.
    std::vector<McmcResult> parts;
    // The first part that is absent or short ends this task with success, since waiting for the
    // others is no failure. Its own part is taken from memory.
    for (int k = 0; k < c.tasks; ++k) {
      const std::string other = McmcPartFile(c.samples, k);
      if (k == c.task) {
        parts.push_back(m);
        continue;
      }
      if (!fs::exists(StateFileOf(other))) {
        if (!c.quiet) out << "task " << c.task << " done: " << part << "; task " << k << " has not ended yet\n";
        return kFitDone;
      }
      parts.push_back(ReadSamples(other, setup, true));
      // A part can exist and still be short, when its task was stopped while sampling.
      if (!complete(parts.back())) {
        if (!c.quiet) out << "task " << c.task << " done: " << part << "; task " << k << " has not ended yet\n";
        return kFitDone;
      }
    }
    m = MergeGroups(std::move(parts), mcmc.chains);
    // Done after the merge, over the chains of all groups, because the table and the posterior
    // mean below read this summary.
    Summarise(m, free, mcmc.rhatLimit);
    merged = true;
  } else {
    if (!leastSquares()) {
      out << ResultText(r);
      return stopped("during the least-squares fit: above is the best point so far; no file written");
    }
    m = SampleMcmc(make, free, obs, r, settings, mcmc);
  }
  if (settings.progress) err << "\n";

  if (!c.quiet) {
    if (haveFit && !merged)
      out << "least squares: cost " << FloatToStr(r.cost, 6) << ", residual sd " << FloatToStr(r.sigma, 6)
          << " (weighted), " << r.runs << " runs; " << (r.converged ? "converged" : "not converged") << "\n\n";
    if (c.resume) out << "resumed from " << c.samples << "\n\n";
    if (merged) out << "merged the " << c.tasks << " parts of " << McmcPartsFolder(c.samples) << "\n\n";
  }
  out << McmcText(m, free);
  // Only a plain or resumed sample gets here cancelled, as a task has returned above. The chains
  // are saved, but no parameter file, report or plot is written.
  if (m.cancelled) {
    if (c.samples.empty()) return stopped("while sampling; no file written");
    WriteSamples(c.samples, m, setup);
    return stopped("while sampling; the chains so far are in " + c.samples + ", which --resume goes on from");
  }
  std::vector<double> point = c.point == "map" ? m.map : std::vector<double>{};
  // Also the fallback when the map was asked for but is empty.
  if (point.empty())
    for (const ParameterSummary& p : m.summary) point.push_back(p.mean);
  ModelRunner runner(make, free, obs, settings.seed);
  // The posterior mean is in general no draw that was ever run, so the model runs once more at the
  // point to get its cost. If that run fails, the parameters are still written, with NAN as cost.
  const RunValues v = runner.Run(point);
  WriteParamsWith(make, free, point, v.ok ? CostOf(obs, v.simulated) : NAN, c.out);
  if (!c.samples.empty()) WriteSamples(c.samples, m, setup);
  if (!c.report.empty()) WriteMcmcReport(c.report, m, free);
  if (!c.plot.empty()) {
    // A copy with the chosen point in place of the estimates, so the fit plot compares the start
    // with what was written to the output file.
    FitResult shown = r;
    for (size_t j = 0; j < free.size(); ++j) shown.estimates[j].value = point[j];
    WritePlot(c.plotWriter, MakeFitPlot(make, free, obs, shown, settings.seed), c.plot);
    const auto figures = MakePosteriorPlots(m, free);
    for (size_t k = 0; k < figures.size(); ++k) {
      std::string what = k < free.size() ? "posterior-" + free[k].symbol : "pairs";
      if (k >= free.size()) {
        size_t i = k - free.size();
        // Counts i down over the pairs a < b. With 3 parameters, figure 4 has i = 1: pair 0-1
        // takes it to 0 and pair 0-2 matches. The decrement then wraps i to the largest size_t, so
        // no later pair matches.
        for (size_t a = 0; a < free.size(); ++a)
          for (size_t b = a + 1; b < free.size(); ++b)
            if (i-- == 0) what = "pairs-" + free[a].symbol + "-" + free[b].symbol;
      }
      WritePlot(c.plotWriter, figures[k], ExtraPlotFile(c.plot, what));
    }
  }
  if (!c.quiet) {
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out << obs.points.size() << " observations; wrote " << c.out << " (posterior " << c.point << ", "
        << FloatToStr(secs, 3) << " s)\n";
  }
  // Every requested file has been written by now, whichever status is returned.
  return m.converged ? kFitDone : kFitNotConverged;
}

}  // namespace nuv::fit
