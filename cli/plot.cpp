// Layout: a title band, then three panels side by side. Axes get "nice"
// tick steps (1, 2 or 5 times a power of ten) so that values read easily.
#include "cli/plot.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace velmo::cli {
namespace {

// The size counts pixels in the PNG and points in the SVG. Both bands come off the height, leaving
// the panels 500 - 70 - 60 = 370.
constexpr double kWidth = 1350, kHeight = 500;
constexpr double kLegendBand = 60;  // legend line and its notes
constexpr double kTitleBand = 70;

struct Rgb {
  double r, g, b;
};
// Minimum, mean, maximum: colour-blind-safe blue, black, vermilion.
const Rgb kSeriesColour[3] = {{0.0, 0.45, 0.70}, {0.1, 0.1, 0.1}, {0.84, 0.37, 0.0}};
// The order matches kSeriesColour and Panel::series: index 1 is the mean, which is drawn solid
// while the others are dashed.
const char* kSeriesName[3] = {"Minimum", "Mean", "Maximum"};

// Rounds the raw step up to a nice one: a range of 870 with 5 ticks gives 174 = 1.74 * 100, so the
// step is 200. The real number of ticks can therefore be lower than the target.
double niceStep(double range, int targetTicks) {
  // log10 has no finite value for 0, so an empty range gets a step of 1.
  if (range <= 0) return 1.0;
  double raw = range / targetTicks;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  double unit = raw / power;
  double nice = unit <= 1 ? 1 : unit <= 2 ? 2 : unit <= 5 ? 5 : 10;
  return nice * power;
}

std::string formatTick(double value, double step) {
  char text[32];
  if (step >= 1 || value == 0)
    std::snprintf(text, sizeof text, "%.0f", value);
  else {
    // Just enough decimals to tell neighbouring ticks apart: a step of 0.05 gives ceil(1.30) = 2,
    // a step of 0.2 gives 1. Six is the most shown.
    int decimals = std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  }
  return text;
}

// alignX is the share of the text's width lying before x: 0 starts the text there, 0.5 centres it
// and 1 ends it there.
void showText(cairo_t* cr, double x, double y, const std::string& text, double alignX, double size,
              bool bold = false, bool vertical = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  // Turns the axes before the relative move, so the alignment shift runs along the text, which
  // then reads upwards. The save and restore around it keep the turn from later drawing.
  if (vertical) cairo_rotate(cr, -M_PI / 2);
  cairo_rel_move_to(cr, -alignX * ext.x_advance, 0);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// fewRuns and each series must have one entry per entry of x, since drawPanel uses the same index
// for them all.
struct Panel {
  std::string heading, yLabel;
  std::vector<int> x;
  std::vector<bool> fewRuns;  // per point: the magnitude rests on few sound runs
  std::vector<double> series[3];
};

void drawPanel(cairo_t* cr, const Panel& panel, double left, double top, double width,
               double height, const std::string& xLabel) {
  // The margins leave room for the tick labels and the turned axis label on the left, the heading
  // above, and the ticks and axis label below.
  const double plotLeft = left + 80, plotRight = left + width - 15;
  const double plotTop = top + 30, plotBottom = top + height - 55;

  cairo_set_source_rgb(cr, 0, 0, 0);
  showText(cr, (plotLeft + plotRight) / 2, top + 16, panel.heading, 0.5, 14, true);

  // At least 1, because px divides by it; this also covers a curve without rows.
  int xMax = panel.x.empty() ? 1 : std::max(1, *std::max_element(panel.x.begin(), panel.x.end()));
  double yMax = 0;
  for (const auto& s : panel.series)
    for (double v : s)
      if (std::isfinite(v)) yMax = std::max(yMax, v);
  // When all values are zero or missing the axis runs from 0 to 1, which keeps py from dividing by
  // zero.
  if (yMax <= 0) yMax = 1;
  double yStep = niceStep(yMax, 5);
  // Raises the top to a whole number of steps: 870 with a step of 200 gives 1000, so the highest
  // point stays inside the frame.
  yMax = std::ceil(yMax / yStep) * yStep;
  // Magnitudes are whole numbers, so ticks are never closer than 1.
  double xStep = std::max(1.0, niceStep(xMax, 8));

  auto px = [&](double v) { return plotLeft + (plotRight - plotLeft) * v / xMax; };
  // Subtracts because cairo's y grows downwards, while the values must grow upwards.
  auto py = [&](double v) { return plotBottom - (plotBottom - plotTop) * v / yMax; };

  // Grid and ticks.
  cairo_set_line_width(cr, 1);
  // The extra half step absorbs the rounding error of repeated addition, so the top grid line is
  // not lost.
  for (double y = 0; y <= yMax + yStep / 2; y += yStep) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, plotLeft, py(y));
    cairo_line_to(cr, plotRight, py(y));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    showText(cr, plotLeft - 6, py(y) + 4, formatTick(y, yStep), 1.0, 11);
  }
  for (double x = 0; x <= xMax + 0.5; x += xStep) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, px(x), plotBottom);
    cairo_line_to(cr, px(x), plotBottom + 5);
    cairo_stroke(cr);
    showText(cr, px(x), plotBottom + 18, formatTick(x, 1), 0.5, 11);
  }
  // Axes.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.2);
  cairo_move_to(cr, plotLeft, plotTop);
  cairo_line_to(cr, plotLeft, plotBottom);
  cairo_line_to(cr, plotRight, plotBottom);
  cairo_stroke(cr);
  showText(cr, (plotLeft + plotRight) / 2, plotBottom + 38, xLabel, 0.5, 12);
  showText(cr, left + 16, (plotTop + plotBottom) / 2, panel.yLabel, 0.5, 12, false, true);

  // One stroked path per series, then its markers.
  for (int s = 0; s < 3; ++s) {
    const Rgb& c = kSeriesColour[s];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, s == 1 ? 2.4 : 1.8);
    if (s != 1) {
      const double dash[] = {6.0, 3.0};
      cairo_set_dash(cr, dash, 2, 0);
    }
    // A value that was not computed breaks the curve: the next one starts anew.
    bool inSegment = false;
    for (size_t i = 0; i < panel.x.size(); ++i) {
      double v = panel.series[s][i];
      if (!std::isfinite(v)) {
        inSegment = false;
        continue;
      }
      // A point with gaps on both sides adds no line, so only its marker shows.
      if (!inSegment) cairo_move_to(cr, px(panel.x[i]), py(v));
      else cairo_line_to(cr, px(panel.x[i]), py(v));
      inSegment = true;
    }
    cairo_stroke(cr);
    // Back to solid lines; otherwise the outlines of hollow markers and the mean curve drawn next
    // would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    for (size_t i = 0; i < panel.x.size(); ++i) {
      double v = panel.series[s][i];
      if (!std::isfinite(v)) continue;
      // Without a new sub-path cairo_arc would join the circle to the current point with a line.
      cairo_new_sub_path(cr);
      cairo_arc(cr, px(panel.x[i]), py(v), 3.0, 0, 2 * M_PI);
      // A hollow marker: the point rests on fewer sound runs than a statistic needs.
      if (panel.fewRuns[i]) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Keeps the circle's path after the white fill, so the same path can be stroked as its
        // outline.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
  }
}

// Draws the whole figure on any cairo context. drawResponseCurve calls it once for each format, so
// both files show the same content.
void drawFigure(cairo_t* cr, const ResponseCurve& curve, const PlotLabels& labels) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Paints the background first: a new RGB24 image is black and a new SVG page is transparent.
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  std::string heading = curve.effectLine.empty() ? curve.aspect + " failure" : curve.effectLine;
  showText(cr, kWidth / 2, 28, heading, 0.5, 18, true);
  if (!labels.title.empty()) showText(cr, kWidth / 2, 50, labels.title, 0.5, 13);

  const std::vector<std::string> headings = panelHeadings(curve.aspect);
  Panel panels[3];
  panels[0].heading = headings[0];
  panels[0].yLabel = "Volume (L)";
  panels[1].heading = headings[1];
  panels[1].yLabel = "Largest fraction in a period";
  panels[2].heading = headings[2];
  panels[2].yLabel = "Duration (h)";
  // Large volumes read better in cubic metres (1 m3 = 1000 L).
  double largestVolume = 0;
  for (const ResponseRow& row : curve.rows)
    for (double v : row.volume) largestVolume = std::max(largestVolume, v);
  // One scale serves every row, so the curves stay comparable: with a largest volume of 250000 L
  // the axis shows 250 m³, while 99999 L stays in litres.
  const double volumeScale = largestVolume >= 1e5 ? 1e-3 : 1.0;
  if (volumeScale != 1.0) panels[0].yLabel = "Volume (m\u00b3)";
  bool gaps = false;
  // A negative value means not computed. It becomes NaN, which drawPanel leaves out of the scale,
  // curve and markers, and gaps is set so that the note appears. Zero is a real result and is
  // drawn.
  auto shown = [&gaps](double value, double scale) {
    if (value >= 0) return value * scale;
    gaps = true;
    return std::nan("");
  };
  bool fewShown = false;
  for (const ResponseRow& row : curve.rows) {
    bool few = std::find(labels.fewRunMagnitudes.begin(), labels.fewRunMagnitudes.end(),
                         row.magnitude) != labels.fewRunMagnitudes.end();
    fewShown = fewShown || few;
    // Every panel gets the same x and mark for the row, and the loop below adds one value per
    // series, which keeps the vectors equal in length.
    for (auto& p : panels) {
      p.x.push_back(row.magnitude);
      p.fewRuns.push_back(few);
    }
    for (int s = 0; s < 3; ++s) {
      panels[0].series[s].push_back(shown(row.volume[s], volumeScale));
      panels[1].series[s].push_back(shown(row.fraction[s], 1.0));
      // Durations arrive in seconds and are shown in hours: 5400 s becomes 1.5.
      panels[2].series[s].push_back(shown(row.durationSec[s], 1.0 / 3600.0));
    }
  }
  const std::string xLabel = magnitudeAxisLabel(labels.stressMode);
  const double panelWidth = kWidth / 3;
  for (int i = 0; i < 3; ++i)
    drawPanel(cr, panels[i], i * panelWidth, kTitleBand, panelWidth,
              kHeight - kTitleBand - kLegendBand, xLabel);

  // Notes under the legend: what the mean is over, and what a gap means.
  std::string notes = labels.meanNote;
  // Two spaces separate the notes, but only when one already stands before.
  if (gaps) notes += std::string(notes.empty() ? "" : "  ") + "Gaps: not computed (n/a).";
  if (fewShown)
    notes += std::string(notes.empty() ? "" : "  ") + "Hollow points: fewer than 3 sound runs.";
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  if (!notes.empty()) showText(cr, kWidth / 2, kHeight - 10, notes, 0.5, 11);

  // Legend along the bottom.
  double x = kWidth / 2 - 190, y = kHeight - 34;
  for (int s = 0; s < 3; ++s) {
    const Rgb& c = kSeriesColour[s];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, 2.4);
    if (s != 1) {
      const double dash[] = {6.0, 3.0};
      cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x + 28, y - 4);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    showText(cr, x + 34, y, std::string(kSeriesName[s]) + " failure", 0.0, 12);
    x += 160;
  }
}

}  // namespace

std::string magnitudeAxisLabel(int stressMode) {
  switch (stressMode) {
    case 1: return "Number of pipes failed";
    case 2: return "Number of pumps failed";
    case 3: return "Number of nodes with demand increase";
    case 4: return "Number of nodes contaminated";
  }
  return "Number of elements stressed";
}

// Returns three headings in the order volume, fraction, duration, which drawFigure reads by index.
// An aspect other than "Pressure" or "Supply" gets the contamination headings.
std::vector<std::string> panelHeadings(const std::string& aspect) {
  if (aspect == "Pressure")
    return {"Volume of demand at low pressure", "Fraction of demand at low pressure",
            "Pressure failure duration"};
  if (aspect == "Supply")
    // The supply file repeats the pressure durations: supply fails while pressure is low.
    return {"Volume of demand not supplied", "Fraction of demand not supplied",
            "Supply failure duration (low pressure)"};
  return {"Volume of supply contaminated", "Fraction of supply contaminated",
          "Contamination duration"};
}

// Writes basePath.png, then basePath.svg. The first failure sets error and returns false, so a
// failed PNG means no SVG is attempted; a failed SVG leaves the finished PNG in place. On success
// error is not touched.
bool drawResponseCurve(const ResponseCurve& curve, const PlotLabels& labels,
                       const std::string& basePath, std::string& error) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(image);
  drawFigure(cr, curve, labels);
  cairo_destroy(cr);
  cairo_status_t pngStatus = cairo_surface_write_to_png(image, (basePath + ".png").c_str());
  cairo_surface_destroy(image);
  if (pngStatus != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + basePath + ".png: " + cairo_status_to_string(pngStatus);
    return false;
  }

  cairo_surface_t* svg = cairo_svg_surface_create((basePath + ".svg").c_str(), kWidth, kHeight);
  cr = cairo_create(svg);
  drawFigure(cr, curve, labels);
  cairo_destroy(cr);
  // Finishing the surface writes out the rest of the SVG, so the status is read after it to
  // include late write errors, and before the surface is destroyed.
  cairo_surface_finish(svg);
  cairo_status_t svgStatus = cairo_surface_status(svg);
  cairo_surface_destroy(svg);
  if (svgStatus != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + basePath + ".svg: " + cairo_status_to_string(svgStatus);
    return false;
  }
  return true;
}

}  // namespace velmo::cli
