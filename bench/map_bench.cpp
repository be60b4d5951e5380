// The network map of a large network: a grid of 10,000 nodes and 19,800
// links, each link with one vertex, every link coloured; drawn as PNG and
// SVG (what velmo does per measure), and the PNG alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cli/report/network_map.h"

namespace {

using namespace velmo::cli::report;

// Builds a synthetic square network in memory and times drawing it to image files. makeGrid fills
// the geometry and the per-link values together, and the benchmark passes both to drawNetworkMap,
// with file output inside the timed loop.
struct Grid {
  NetworkGeometry geometry;
  MapContent content;
};

Grid makeGrid(int side) {
  Grid g;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      MapNode n;
      n.id = "N" + std::to_string(r * side + c);
      n.placed = true;
      n.x = c * 100.0;
      n.y = r * 70.0;
      n.type = (r == 0 && c == 0) ? 1 : 0;
      g.geometry.nodes.push_back(n);
    }
  g.geometry.placedNodes = side * side;
  // Needs the node list complete, since it reads both end positions by index. The link count
  // before the push gives both id and value, so link 997 is "L997" with value 0.
  auto link = [&](int a, int b) {
    MapLink l;
    l.id = "L" + std::to_string(g.geometry.links.size());
    l.from = a;
    l.to = b;
    const MapNode &na = g.geometry.nodes[a], &nb = g.geometry.nodes[b];
    // The offset from the midpoint keeps the vertex off the straight line, so each link really
    // bends.
    l.vx.push_back((na.x + nb.x) / 2 + 7);
    l.vy.push_back((na.y + nb.y) / 2 + 5);
    g.content.values[l.id] =
        ElementValue{static_cast<double>(g.geometry.links.size() % 997), false};
    g.geometry.links.push_back(l);
  };
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      // Linking only rightwards and downwards adds each neighbour pair once: 2 * 100 * 99 = 19,800
      // links for side 100.
      if (c + 1 < side) link(r * side + c, r * side + c + 1);
      if (r + 1 < side) link(r * side + c, (r + 1) * side + c);
    }
  g.content.title = "Pipe failure: demand at low pressure";
  g.content.valueLabel = "Demand at low pressure";
  return g;
}

void BM_DrawMapOfTenThousandNodes(benchmark::State& state) {
  // Static, so repeated calls by the benchmark library reuse one grid.
  static const Grid grid = makeGrid(100);
  const std::string base = (std::filesystem::temp_directory_path() / "velmo_map_bench").string();
  std::string error;
  for (auto _ : state)
    if (!drawNetworkMap(grid.geometry, grid.content, base, error))
      state.SkipWithError(error.c_str());
  state.counters["links"] = static_cast<double>(grid.geometry.links.size());
  std::filesystem::remove(base + ".png");
  std::filesystem::remove(base + ".svg");
}
BENCHMARK(BM_DrawMapOfTenThousandNodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
