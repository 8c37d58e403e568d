// What the temperature curve graph costs: one point drawn as a run step draws it, and a replot
// of a run of n points (the axes and every point once), on the headless graphics screen; and a
// whole furnace run of nearly nine hours (over 4000 points, with its replot) as a scripted
// session on virtual time, in real seconds.
//
//   build/bench/bench_temperature_graph

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/display/headless/headless_machine.h"
#include "session/rig/program_rig.h"
#include "therv_cryval/graph.h"
#include "therv_cryval/state.h"
#include "therv_cryval/therv7.h"

namespace {

using therv_cryval::TemperatureState;

struct Graph {
  Graph() : state(machine.pc(), therv_cryval::ThervProfile()) {
    platform::Pc& pc = machine.pc();
    pc.fonts().registerFonts("tmsre.fon");
    pc.fonts().loadFonts("n1/n2/n3/n4");
    pc.graphics().setMode(platform::ScreenMode::kGraphics);
    therv_cryval::ClearGraphArea(state);
    state.colourSwitch = 1;
    state.curveFileName = "BENCH.cur";
    therv_cryval::DrawCurveAxes(state, 1.017e-3f, state.curveFileName);
  }
  // A heating and a cooling branch, as a furnace run lays them down.
  void Store(int n) {
    for (int i = 0; i < n; ++i) {
      const float t = i < n / 2 ? 25.0f + 0.34f * static_cast<float>(i)
                                : 25.0f + 0.34f * static_cast<float>(n - i);
      const float k = 1.017e-3f * (1 + 0.4f * t / 700);
      state.curve.points.push_back(therv_cryval::CurvePoint{t, k, static_cast<std::int16_t>(i)});
    }
    state.pointCount = static_cast<float>(n);
  }

  platform::HeadlessMachine machine;
  TemperatureState state;
};

void PlotOnePoint(benchmark::State& bench) {
  Graph g;
  float t = 25;
  float step = 0.3f;
  for (auto _ : bench) {
    t += step;
    if (t > 700 || t < 25) step = -step;
    g.state.pointCount += 1;
    therv_cryval::PlotCurvePoint(g.state, therv_cryval::CurvePoint{t, 1.2e-3f, 0},
                                 g.state.pointCount);
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(PlotOnePoint);

void ReplotRun(benchmark::State& bench) {
  Graph g;
  const int n = static_cast<int>(bench.range(0));
  g.Store(n);
  for (auto _ : bench) {
    g.state.pointCount = static_cast<float>(n + 1);  // the step that replots counts itself
    therv_cryval::ClearGraphArea(g.state);
    therv_cryval::ReplotCurve(g.state, 1.5e-3f);
  }
  bench.SetItemsProcessed(bench.iterations() * n);
  bench.counters["points"] = n;
}
BENCHMARK(ReplotRun)->Arg(1000)->Arg(4300)->Arg(20000)->Unit(benchmark::kMillisecond);

void NineHourFurnaceRun(benchmark::State& bench) {
  simulator::Config config;
  config.furnace.gain = 0.9;
  config.furnace.timeConstant = 900;
  const std::string script =
      "timeout 900\nwait \"Select Key\"\n"
      "key F3\nwait \"Heating rate\"\ntype \"1\\r\"\nwait \"Select Key\"\n"
      "key F4\nwait \"Linger\"\ntype \"20\\r\"\nwait \"Select Key\"\n"
      "key F5\nwait \"Output path\"\ntype \"\\r\"\nwait \"Enter file name\"\ntype \"RUN9\\r\"\n"
      "wait \"or Specimen [F/S] ?\"\nkey S\nwait \"for later correction\"\ntype \"\\r\"\n"
      "wait \"5START\"\nkey F5\ntimeout 40000\nwait \"Press any key to continue\"\n";
  for (auto _ : bench) {
    session::ProgramRig rig(therv_cryval::ThervDescriptor(), config);
    const std::string failed = rig.runScript(script);
    if (!failed.empty()) bench.SkipWithError(failed.c_str());
  }
  bench.counters["points"] = 4269;
}
BENCHMARK(NineHourFurnaceRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
