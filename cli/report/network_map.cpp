// One pass over the geometry per layer: context links, coloured elements
// (least first, so that the worst lie on top), symbols, labels, colour bar.
#include "cli/report/network_map.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmo::cli::report {
namespace {

// Turns a network geometry and one value per element ID into the same picture as PNG and SVG.
// drawNetworkMap fits the extent of placed nodes and link vertices into a Frame, which converts
// network coordinates to page coordinates, and then runs drawMap once for each cairo surface.
// drawMap depends on painting order, because later shapes cover earlier ones. Elements and colour
// bar both get their colours from levelColour, so the bar shows exactly the steps used on the map.
constexpr double kDrawWidth = 900, kDrawHeight = 700;  // largest drawing area
// The title band lies above the drawing and the bar band to its right. mapSize adds them to the
// page and drawMap places title, labels and bar by them, so both must use the same constants.
constexpr double kMargin = 30, kTitleBand = 56, kBarBand = 200;

// Network y grows upwards but cairo's y grows downwards, so py subtracts from the bottom edge, top
// + height. With top 86, height 700, scale 2 and minY 10, y = 10 gives 786 and y = 60 gives 686.
struct Frame {
  double minX = 0, minY = 0, scale = 1, left = 0, top = 0, height = 0;
  double px(double x) const { return left + (x - minX) * scale; }
  double py(double y) const { return top + height - (y - minY) * scale; }
};

// Starts inside out, so the first point added sets all four limits. With no point added, maximum
// minus minimum is negative, which fit clamps to zero.
struct Extent {
  double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
  double maxX = -std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
  void add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

Extent extentOf(const NetworkGeometry& g) {
  Extent e;
  for (const MapNode& n : g.nodes)
    if (n.placed) e.add(n.x, n.y);
  for (const MapLink& l : g.links)
    for (size_t i = 0; i < l.vx.size(); ++i) e.add(l.vx[i], l.vy[i]);
  return e;
}

// Drawing scale and area: the larger extent fills its side, the other keeps the aspect.
void fit(const Extent& e, double& scale, double& w, double& h) {
  double dx = std::max(e.maxX - e.minX, 0.0), dy = std::max(e.maxY - e.minY, 0.0);
  if (dx <= 0 && dy <= 0) dx = dy = 1;
  scale = std::min(dx > 0 ? kDrawWidth / dx : 1e300, dy > 0 ? kDrawHeight / dy : 1e300);
  // A network lying on one line would get an area of no width or height; 200 is the least on each
  // side, and drawNetworkMap centres the network in it.
  w = std::max(dx * scale, 200.0);
  h = std::max(dy * scale, 200.0);
}

// y is the baseline, and alignX is the share of the text width that lies left of x: 0 starts at x,
// 0.5 centres, 1 ends there. The text takes the context's current colour, so callers set that
// first.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX,
          bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  cairo_move_to(cr, x - alignX * ext.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

void setColour(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Must hold before linkPath or linkMiddle is called, since both index the nodes unchecked. It also
// refuses the -1 that stands for an unknown end.
bool linkPlaced(const NetworkGeometry& g, const MapLink& l) {
  return l.from >= 0 && l.to >= 0 && l.from < static_cast<int>(g.nodes.size()) &&
         l.to < static_cast<int>(g.nodes.size()) && g.nodes[l.from].placed && g.nodes[l.to].placed;
}

// Only adds a sub-path and strokes nothing, so the caller can gather many links and draw them with
// one cairo_stroke.
void linkPath(cairo_t* cr, const NetworkGeometry& g, const MapLink& l, const Frame& f) {
  const MapNode& a = g.nodes[l.from];
  const MapNode& b = g.nodes[l.to];
  cairo_move_to(cr, f.px(a.x), f.py(a.y));
  for (size_t i = 0; i < l.vx.size(); ++i) cairo_line_to(cr, f.px(l.vx[i]), f.py(l.vy[i]));
  cairo_line_to(cr, f.px(b.x), f.py(b.y));
}

// The middle of a link's drawn line, where its label and pump symbol go.
void linkMiddle(const NetworkGeometry& g, const MapLink& l, const Frame& f, double& x, double& y) {
  std::vector<double> xs{g.nodes[l.from].x}, ys{g.nodes[l.from].y};
  xs.insert(xs.end(), l.vx.begin(), l.vx.end());
  ys.insert(ys.end(), l.vy.begin(), l.vy.end());
  xs.push_back(g.nodes[l.to].x);
  ys.push_back(g.nodes[l.to].y);
  double total = 0;
  for (size_t i = 1; i < xs.size(); ++i) total += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
  double half = total / 2, run = 0;
  // The start node is the answer when all points coincide, because no segment then has a length to
  // divide by. Otherwise the walk stops in the segment that holds the half length: with segments
  // of 30 and 70 the half is 50, the first is passed, and t = 20 / 70 in the second.
  x = f.px(xs[0]), y = f.py(ys[0]);
  for (size_t i = 1; i < xs.size(); ++i) {
    double seg = std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
    if (run + seg >= half && seg > 0) {
      double t = (half - run) / seg;
      x = f.px(xs[i - 1] + t * (xs[i] - xs[i - 1]));
      y = f.py(ys[i - 1] + t * (ys[i] - ys[i - 1]));
      return;
    }
    run += seg;
  }
}

// Decimals shrink as values grow: 250 gives "250", 2.5 gives "2.5" and 0.125 gives "0.125". Zero
// is handled apart so that it does not read "0.000".
std::string tickText(double v) {
  char s[32];
  if (v == 0) return "0";
  if (std::fabs(v) >= 100)
    std::snprintf(s, sizeof s, "%.0f", v);
  else if (std::fabs(v) >= 1)
    std::snprintf(s, sizeof s, "%.1f", v);
  else
    std::snprintf(s, sizeof s, "%.3f", v);
  return s;
}

// A candidate for a label; x and y are already page coordinates.
struct Worst {
  double value;
  double x, y;
  std::string id;
};

void drawMap(cairo_t* cr, const NetworkGeometry& g, const MapContent& c, double width,
             double height, const Frame& f) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // The top of the colour scale. Failed runs are left out because they have no place on it; it
  // stays 0 when no value is positive, and every level is then 0.
  double largest = 0;
  for (const auto& [id, v] : c.values)
    if (!v.failed) largest = std::max(largest, v.value);

  // Links that carry no value of this map: thin grey context.
  std::vector<size_t> coloured;
  cairo_set_source_rgb(cr, 0.72, 0.72, 0.72);
  cairo_set_line_width(cr, 1.0);
  for (size_t i = 0; i < g.links.size(); ++i) {
    const MapLink& l = g.links[i];
    if (!linkPlaced(g, l)) continue;
    // When nodes are coloured, every placed link goes into the grey context, whatever values
    // exist. Otherwise links with a value wait in coloured, to be drawn over the grey ones.
    if (!c.colourNodes && c.values.count(l.id)) {
      coloured.push_back(i);
      continue;
    }
    linkPath(cr, g, l, f);
  }
  // The whole context is one path, stroked once with the colour and width set before the loop.
  cairo_stroke(cr);

  std::vector<Worst> worst;
  // at() throws on an unknown ID, so only IDs already found with count may be passed.
  auto valueOf = [&](const std::string& id) { return c.values.at(id); };
  if (!c.colourNodes) {
    // Links of one colour level are stroked as one path, least first, so
    // that the worst lie on top; failed runs last, black and dashed.
    std::vector<std::vector<size_t>> levels(kColourLevels + 1);
    std::vector<size_t> failedLinks;
    for (size_t i : coloured) {
      const MapLink& l = g.links[i];
      ElementValue v = valueOf(l.id);
      if (v.failed) {
        failedLinks.push_back(i);
        continue;
      }
      // Levels run from 0 to kColourLevels inclusive, which is why there is one bucket more than
      // kColourLevels.
      levels[colourLevel(v.value, largest)].push_back(i);
      if (v.value > 0) {
        double x, y;
        linkMiddle(g, l, f, x, y);
        worst.push_back({v.value, x, y, l.id});
      }
    }
    for (int level = 0; level <= kColourLevels; ++level) {
      if (levels[level].empty()) continue;
      for (size_t i : levels[level]) linkPath(cr, g, g.links[i], f);
      setColour(cr, levelColour(level));
      // Width also tells severity: 1.8 at level 0, 3.4 at level 50 and 5.0 at level 100.
      cairo_set_line_width(cr, 1.8 + 3.2 * level / kColourLevels);
      cairo_stroke(cr);
    }
    if (!failedLinks.empty()) {
      for (size_t i : failedLinks) linkPath(cr, g, g.links[i], f);
      const double dash[] = {5.0, 4.0};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 2.0);
      cairo_stroke(cr);
      // The dash pattern stays in the context until it is cleared; without this the symbol
      // outlines that follow would be dashed too.
      cairo_set_dash(cr, nullptr, 0, 0);
    }
  }

  // Pumps: a triangle at the middle of the link; tanks and reservoirs below.
  for (const MapLink& l : g.links) {
    if (l.type != 2 || !linkPlaced(g, l)) continue;
    double x, y;
    linkMiddle(g, l, f, x, y);
    cairo_move_to(cr, x, y - 7);
    cairo_line_to(cr, x + 6.5, y + 5);
    cairo_line_to(cr, x - 6.5, y + 5);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Keeps the path, so the stroke below can outline the same triangle over the link's line.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }

  if (c.colourNodes) {
    std::vector<size_t> order;
    for (size_t i = 0; i < g.nodes.size(); ++i)
      if (g.nodes[i].placed && c.values.count(g.nodes[i].id)) order.push_back(i);
    // Least first, so larger values are painted on top. A failed node sorts as -1 and so lies
    // beneath any value of zero or more; ties keep the network's order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      ElementValue va = valueOf(g.nodes[a].id), vb = valueOf(g.nodes[b].id);
      return (va.failed ? -1.0 : va.value) < (vb.failed ? -1.0 : vb.value);
    });
    for (size_t i : order) {
      const MapNode& n = g.nodes[i];
      ElementValue v = valueOf(n.id);
      // The radius grows from 3 to 7 with the share of the largest value, so half of the largest
      // gives 5. Failed nodes stay at 3.
      double share = largest > 0 && !v.failed ? v.value / largest : 0;
      // cairo_arc draws a line from the current point if there is one; a new sub-path prevents
      // that.
      cairo_new_sub_path(cr);
      cairo_arc(cr, f.px(n.x), f.py(n.y), 3.0 + 4.0 * share, 0, 2 * M_PI);
      if (v.failed)
        cairo_set_source_rgb(cr, 0, 0, 0);
      else
        setColour(cr, levelColour(colourLevel(v.value, largest)));
      cairo_fill(cr);
      if (!v.failed && v.value > 0) worst.push_back({v.value, f.px(n.x), f.py(n.y), n.id});
    }
  }

  for (const MapNode& n : g.nodes) {
    if (!n.placed || n.type == 0) continue;
    double x = f.px(n.x), y = f.py(n.y);
    if (n.type == 1)
      cairo_rectangle(cr, x - 6, y - 6, 12, 12);  // reservoir: a square
    else {                                        // tank: a tall box
      cairo_rectangle(cr, x - 5, y - 8, 10, 16);
    }
    cairo_set_source_rgb(cr, 0.35, 0.6, 0.9);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }

  // The five worst, labelled with their IDs.
  std::stable_sort(worst.begin(), worst.end(),
                   [](const Worst& a, const Worst& b) { return a.value > b.value; });
  if (worst.size() > 5) worst.resize(5);
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> placed;
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 12);
  for (size_t i = 0; i < worst.size(); ++i) {
    const Worst& w = worst[i];
    std::string label = std::to_string(i + 1) + ". " + w.id;
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    // The label starts up and right of its element but is pushed left to end before the colour
    // bar's band, and down to stay below the title.
    double x = std::min(w.x + 6, width - kBarBand - ext.x_advance - 4);
    double y = std::max(w.y - 6, kTitleBand + 12);
    // A label that would cover an earlier one moves down a line.
    for (int tries = 0; tries < 8; ++tries) {
      // Two boxes are apart if one lies wholly left, right, above or below the other. After each
      // move all earlier boxes are tested again; after eight moves, 128 units down, the label
      // stays where it is.
      bool clear = true;
      for (const Box& b : placed)
        clear = clear &&
                (x + ext.x_advance + 2 < b.x0 || x - 2 > b.x1 || y + 4 < b.y0 || y - 12 > b.y1);
      if (clear) break;
      y += 16;
    }
    // The box kept here matches the white rectangle painted below, including its padding of 2 at
    // the sides.
    placed.push_back({x - 2, y - 12, x + ext.x_advance + 2, y + 4});
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_rectangle(cr, x - 2, y - 12, ext.x_advance + 4, 16);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, x, y, label, 12, 0, true);
  }

  // Title.
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, kMargin, 28, c.title, 17, 0, true);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  text(cr, kMargin, 46,
       c.colourNodes ? "Nodes coloured by the failure caused by stressing them"
                     : "Links coloured by the failure caused by their own failure",
       11, 0);

  // Colour bar: litres, or cubic metres for large volumes.
  const double scaleBy = largest >= 1e5 ? 1e-3 : 1.0;
  const std::string unit = largest >= 1e5 ? "m\u00b3" : "L";
  const double barX = width - kBarBand + 10, barTop = kTitleBand + 30, barH = 240, barW = 18;
  // Level 0 sits at the foot and the top level at the head. Each step is 240 / 101, about 2.4
  // high, and the extra 0.6 overlaps its neighbour so that no seams show.
  for (int i = 0; i <= kColourLevels; ++i) {
    const double step = barH / (kColourLevels + 1);
    setColour(cr, levelColour(i));
    cairo_rectangle(cr, barX, barTop + barH - (i + 1) * step, barW, step + 0.6);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, barX, barTop, barW, barH);
  cairo_stroke(cr);
  text(cr, barX - 4, barTop - 22, c.valueLabel, 11, 0, true);
  text(cr, barX - 4, barTop - 8, "(" + unit + ")", 11, 0);
  for (int i = 0; i <= 4; ++i) {
    // Five ticks at quarters of the largest value: 800 gives 0, 200, 400, 600 and 800.
    double v = largest * i / 4.0;
    double y = barTop + barH * (1 - i / 4.0);
    cairo_move_to(cr, barX + barW, y);
    cairo_line_to(cr, barX + barW + 5, y);
    cairo_stroke(cr);
    text(cr, barX + barW + 8, y + 4, tickText(v * scaleBy), 11, 0);
  }
  // A running baseline: each entry moves it down, so the symbols close up when the optional
  // entries are absent.
  double legendY = barTop + barH + 30;
  if (largest <= 0) {
    text(cr, barX - 4, legendY, "No failure by", 11, 0);
    text(cr, barX - 4, legendY + 14, "this measure", 11, 0);
    legendY += 36;
  }
  bool anyFailed = false;
  for (const auto& [id, v] : c.values) anyFailed = anyFailed || v.failed;
  if (anyFailed) {
    const double dash[] = {5.0, 4.0};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, barX, legendY - 4);
    cairo_line_to(cr, barX + 24, legendY - 4);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    text(cr, barX + 30, legendY, "failed run", 11, 0);
    legendY += 20;
  }
  // Symbol legend.
  cairo_set_source_rgb(cr, 0.35, 0.6, 0.9);
  cairo_rectangle(cr, barX + 4, legendY - 10, 12, 12);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, barX + 30, legendY, "reservoir", 11, 0);
  legendY += 20;
  cairo_set_source_rgb(cr, 0.35, 0.6, 0.9);
  cairo_rectangle(cr, barX + 5, legendY - 13, 10, 16);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, barX + 30, legendY, "tank", 11, 0);
  legendY += 20;
  cairo_move_to(cr, barX + 10, legendY - 12);
  cairo_line_to(cr, barX + 16, legendY);
  cairo_line_to(cr, barX + 4, legendY);
  cairo_close_path(cr);
  cairo_stroke(cr);
  text(cr, barX + 30, legendY, "pump", 11, 0);
  (void)height;
}

}  // namespace

Rgb viridis(double t) {
  // Viridis anchors at t = 0, 0.1, ..., 1.
  static const unsigned anchors[11] = {0x440154, 0x482475, 0x414487, 0x355f8d, 0x2a788e, 0x21918c,
                                       0x22a884, 0x44bf70, 0x7ad151, 0xbddf26, 0xfde725};
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  double at = t * 10;
  // The cap at 9 keeps anchors[i + 1] inside the table: t = 1 gives i = 9 and u = 1, exactly the
  // last anchor. For t = 0.25, i is 2 and u is 0.5, halfway between the third and fourth anchors.
  int i = std::min(9, static_cast<int>(at));
  double u = at - i;
  auto channel = [](unsigned c, int shift) { return ((c >> shift) & 0xff) / 255.0; };
  Rgb c;
  c.r = channel(anchors[i], 16) * (1 - u) + channel(anchors[i + 1], 16) * u;
  c.g = channel(anchors[i], 8) * (1 - u) + channel(anchors[i + 1], 8) * u;
  c.b = channel(anchors[i], 0) * (1 - u) + channel(anchors[i + 1], 0) * u;
  return c;
}

int colourLevel(double value, double largest) {
  // Covers zero, negative and NaN input, and keeps the division below from having a zero divisor.
  if (!(largest > 0) || !(value > 0)) return 0;
  double share = std::min(1.0, value / largest);
  // Rounds to the nearest step: 30 of 80 is 37.5 and becomes level 38. A positive value under half
  // a step, such as 0.4 of 100, shares level 0 with no failure.
  return static_cast<int>(std::lround(share * kColourLevels));
}

Rgb levelColour(int level) {
  // Reversed, since viridis ends in yellow: level 0 asks for t = 1 and the top level for t = 0.
  return viridis(1.0 - static_cast<double>(level) / kColourLevels);
}

Rgb mapColour(double value, double largest) {
  return levelColour(colourLevel(value, largest));
}

void mapSize(const NetworkGeometry& geometry, double& width, double& height) {
  double scale, w, h;
  fit(extentOf(geometry), scale, w, h);
  width = std::ceil(w + 2 * kMargin + kBarBand);
  // The floor of 420 leaves room for the colour bar and legend, whose last line can reach y = 452.
  // A drawing of 900 by 350 gives a page of 1160 by 536.
  height = std::ceil(std::max(h, 420.0) + kTitleBand + 2 * kMargin);
}

bool drawNetworkMap(const NetworkGeometry& geometry, const MapContent& content,
                    const std::string& basePath, std::string& error) {
  if (geometry.placedNodes == 0) {
    error = "the network has no coordinates";
    return false;
  }
  Extent e = extentOf(geometry);
  Frame f;
  double w, h;
  fit(e, f.scale, w, h);
  f.minX = e.minX, f.minY = e.minY;
  // Half of any spare width goes to the left. A network with no width gets an area of 200 and is
  // drawn at x = 30 + 100.
  f.left = kMargin + (w - std::max(e.maxX - e.minX, 0.0) * f.scale) / 2;
  f.top = kTitleBand + kMargin;
  // Frame measures y from the bottom edge, so taking off half the spare height moves the network
  // up to the middle.
  f.height = h - (h - std::max(e.maxY - e.minY, 0.0) * f.scale) / 2;
  double width, height;
  mapSize(geometry, width, height);

  // A cairo surface that cannot be created comes back as an object carrying an error status, not
  // as null, so testing the status at the end also covers creation.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                      static_cast<int>(height));
  cairo_t* cr = cairo_create(image);
  drawMap(cr, geometry, content, width, height, f);
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(image, (basePath + ".png").c_str());
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + basePath + ".png: " + cairo_status_to_string(status);
    return false;
  }
  cairo_surface_t* svg = cairo_svg_surface_create((basePath + ".svg").c_str(), width, height);
  cr = cairo_create(svg);
  drawMap(cr, geometry, content, width, height, f);
  cairo_destroy(cr);
  // Finishing writes out what is still pending, so the status is read only afterwards; read
  // earlier, it could miss a write error. The PNG written above stays if the SVG fails.
  cairo_surface_finish(svg);
  status = cairo_surface_status(svg);
  cairo_surface_destroy(svg);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + basePath + ".svg: " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace velmo::cli::report
