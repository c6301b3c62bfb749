// PROGRAM design --method grid|lhs|sobol|morris --ranges RANGES.csv --n N
//                [--seed S] [--out DESIGN.csv]
#include <CLI/CLI.hpp>

#include "clicommon.h"
#include "experiments/design.h"
#include "outputguard.h"
#include "runcontroller.h"
#include "session.h"

namespace nuv {

namespace {

// Checks the options, then has a design made from the ranges file and writes it. The model session
// serves only to supply the definitions the ranges are read against; no run takes place.
struct DesignCommand {
  explicit DesignCommand(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  std::string method, ranges, n, seed, species, out;
  CLI::App* sub = nullptr;

  int Run() {
    exp::Method m;
    if (!exp::ParseMethod(method, m)) throw UsageError{"--method: '" + method + "' is none of grid, lhs, sobol, morris"};
    const long long count = IntegerArg("--n", n);
    if (count < 1) throw UsageError{"--n must be at least 1"};
    // The clock seed stands unless --seed is given. The message after writing a file names the
    // seed used, so a design drawn from the clock can be made again.
    uint64_t s = ClockSeed();
    if (sub->count("--seed")) {
      const long long v = IntegerArg("--seed", seed);
      // Refused before the cast, which would turn -1 into 18446744073709551615.
      if (v < 0) throw UsageError{"--seed must not be negative"};
      s = static_cast<uint64_t>(v);
    }
    try {
      RefuseOutputsOverInputs({{"--out", out}}, {{"ranges file", ranges}});
    } catch (const EInOutError& e) {
      throw UsageError{e.what()};
    }
    Session session(ctx.program);
    if (sub->count("--species")) {
      SpeciesCapability* choice = session.model->speciesCapability();
      if (!choice) throw UsageError{"--species is not available in this program"};
      const long long k = IntegerArg("--species", species);
      const std::pair limits{choice->MinSpeciesCount(), choice->MaxSpeciesCount()};
      if (k < limits.first || k > limits.second) throw UsageError{"--species must be from " + SpeciesRange(limits)};
      // The count has to be set before Define, because ReadRanges below works on session.md as
      // defined for that number of species.
      choice->SetSpeciesCount(static_cast<int>(k));
    }
    session.Define();
    try {
      const exp::Design d = exp::MakeDesign(m, exp::ReadRanges(ranges, session.md), static_cast<long>(count), s);
      // Without --out, standard output carries the table alone and no confirmation, so it can be
      // redirected to a file.
      if (out.empty()) {
        ctx.out << exp::DesignText(d);
      } else {
        exp::WriteDesign(out, d);
        ctx.out << "Wrote " << d.values.size() << " runs of " << d.parameters.size() << " parameters to " << out
                << " (seed " << s << ")\n";
      }
    } catch (const std::exception& e) {
      ctx.err << e.what() << "\n";
      return 1;
    }
    return 0;
  }
};

}  // namespace

// The returned action shares ownership of cmd, whose members the parser fills later.
CommandAction AddDesignCommand(CLI::App& app, CliContext& ctx) {
  auto cmd = std::make_shared<DesignCommand>(ctx);
  CLI::App* sub = cmd->sub = app.add_subcommand("design", "write a table of runs over parameter ranges");
  sub->add_option("--method", cmd->method, "grid, lhs, sobol or morris")->required();
  sub->add_option("--ranges", cmd->ranges, "RANGES.csv: parameter,low,high[,linear|log]")->required();
  sub->add_option("--n", cmd->n, "grid: levels per parameter; lhs: runs; sobol: base samples; morris: trajectories")->required();
  sub->add_option("--seed", cmd->seed, "seed of the design (default: the clock)");
  // The limits are asked for at registration because the help text quotes them; Run checks the
  // number against its own session's model.
  const auto limits = SpeciesLimits(ctx.program);
  sub->add_option("--species", cmd->species,
                  limits ? "number of species, " + SpeciesRange(*limits) : "number of species (not offered by this model)");
  sub->add_option("--out", cmd->out, "DESIGN.csv (default: standard output)");
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
