/*
 * Turns the stored scans into an SVG chart written straight to the stream. WriteSvgPlot first
 * finds the data ranges, then builds the px and py mappings from data to pixels, which the grid,
 * labels and channel lines all share. Long runs are thinned in buckets that keep their extremes,
 * so short spikes stay visible. StyleOf gives a channel the same colour, dash and marker in its
 * line and in the legend.
 */
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kvxscan {
namespace {

// With the margins below, the plot area is 730 by 430: 960 - 80 - 150 and 540 - 50 - 60.
constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 80, kRight = 150, kTop = 50, kBottom = 60;  // margins; the legend sits on the right
constexpr size_t kMaxPoints = 2000;  // per channel; longer runs keep each bucket's extremes

std::string Fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr size_t kColourCount = sizeof kColours / sizeof kColours[0];
// After the colours run out, the dash pattern and the marker change: ten
// colours by five styles tell 50 channels apart.
const char* const kDashes[] = {"", "6,3", "2,2", "9,3,2,3", "4,4"};
// Also the number of marker shapes: StyleOf uses it for both, so a new dash pattern needs a new
// case in Marker.
constexpr size_t kStyleCount = sizeof kDashes / sizeof kDashes[0];
constexpr size_t kMarkersPerLine = 12;  // at most; every point when there are fewer

struct Style {
    const char* colour;
    const char* dash;
    size_t marker;  // circle, square, triangle, diamond, cross
};

Style StyleOf(size_t c) {
    // Channel index 23 gets colour 3, dash 2 and marker 2 (the triangle); index 50 is back at the
    // style of index 0. The index is the position in the channel list, not the channel number.
    return {kColours[c % kColourCount], kDashes[(c / kColourCount) % kStyleCount], (c / kColourCount) % kStyleCount};
}

// Writes no colour of its own: the shape takes stroke and fill from the group the caller has
// opened.
void Marker(std::ostream& out, const Style& style, double x, double y) {
    const std::string at = Fmt("%.1f", x) + "," + Fmt("%.1f", y);
    switch (style.marker) {
        case 0:
            out << "<circle class=\"m0\" cx=\"" << Fmt("%.1f", x) << "\" cy=\"" << Fmt("%.1f", y) << "\" r=\"3\"/>";
            break;
        case 1:
            out << "<rect class=\"m1\" x=\"" << Fmt("%.1f", x - 3) << "\" y=\"" << Fmt("%.1f", y - 3)
                << "\" width=\"6\" height=\"6\"/>";
            break;
        case 2:
            out << "<polygon class=\"m2\" points=\"" << Fmt("%.1f", x) << "," << Fmt("%.1f", y - 4) << " "
                << Fmt("%.1f", x - 4) << "," << Fmt("%.1f", y + 3) << " " << Fmt("%.1f", x + 4) << ","
                << Fmt("%.1f", y + 3) << "\"/>";
            break;
        case 3:
            out << "<polygon class=\"m3\" points=\"" << Fmt("%.1f", x) << "," << Fmt("%.1f", y - 4) << " "
                << Fmt("%.1f", x + 4) << "," << Fmt("%.1f", y) << " " << Fmt("%.1f", x) << "," << Fmt("%.1f", y + 4)
                << " " << Fmt("%.1f", x - 4) << "," << Fmt("%.1f", y) << "\"/>";
            break;
        default:
            // The stroke returns to the centre after each arm, so a single polyline draws both
            // diagonals of the cross.
            out << "<polyline class=\"m4\" fill=\"none\" points=\"" << Fmt("%.1f", x - 4) << "," << Fmt("%.1f", y - 4)
                << " " << at << " " << Fmt("%.1f", x + 4) << "," << Fmt("%.1f", y + 4) << " " << at << " "
                << Fmt("%.1f", x - 4) << "," << Fmt("%.1f", y + 4) << " " << at << " " << Fmt("%.1f", x + 4) << ","
                << Fmt("%.1f", y - 4) << "\"/>";
    }
}

// Enough for text between tags; quotes pass unchanged, so the result does not suit attribute
// values.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Tick step of about `count` steps over `span`: 1, 2 or 5 times a power of ten.
double TickStep(double span, int count) {
    // The span must be above zero for the logarithm, which the widening of both ranges ensures. A
    // span of 10 in 8 steps gives raw 1.25 and power 1, so the step is 2; rounding up keeps the
    // number of steps from exceeding `count`.
    double raw = span / count;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

struct Range {
    double low = 0, high = 1;
    void Pad() {
        // A flat range would make the pixel mapping divide by zero: 20 to 20 becomes 19.5 to 20.5.
        // Otherwise 5% is added at each end, so 20 to 30 becomes 19.5 to 30.5.
        if (high - low < 1e-9) {
            low -= 0.5;
            high += 0.5;
        } else {
            double pad = 0.05 * (high - low);
            low -= pad;
            high += pad;
        }
    }
};

}  // namespace

void WriteSvgPlot(std::ostream& out, const ScanData& data, const std::string& unit, const std::string& title) {
    const size_t scans = data.Scans();
    const bool byTime = scans > 1 && data.Elapsed(scans - 1) > 0;
    // Scan numbers start at 1 on the axis, while s starts at 0.
    auto xOf = [&](size_t s) { return byTime ? data.Elapsed(s) : static_cast<double>(s + 1); };

    // The x range comes from the first and last scan alone, which relies on scans being stored in
    // time order. Without scans it is 1 to 1 and is widened below.
    Range x{xOf(0), scans > 0 ? xOf(scans - 1) : 1.0}, y{0, 0};
    bool any = false;
    for (size_t s = 0; s < scans; ++s) {
        for (size_t c = 0; c < data.channels.size(); ++c) {
            double v = data.Scan(s)[c];
            if (!IsMeasurement(v)) continue;
            // `any` marks whether a measurement has been seen; without one y stays 0 to 0 and Pad
            // makes it -0.5 to 0.5, so an empty chart still has axes.
            y.low = any ? std::min(y.low, v) : v;
            y.high = any ? std::max(y.high, v) : v;
            any = true;
        }
    }
    if (x.high <= x.low) {  // one scan (or one start time): in the middle
        x.low -= 0.5;
        x.high = x.low + 1;
    }
    y.Pad();
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto px = [&](double v) { return kLeft + (v - x.low) / (x.high - x.low) * plotW; };
    // SVG's y grows downwards, hence the subtraction from the bottom edge: y.low lands at 480 and
    // y.high at 50.
    auto py = [&](double v) { return kTop + plotH - (v - y.low) / (y.high - y.low) * plotH; };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kWidth / 2 << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" << Escape(title)
        << "</text>\n";

    // Grid, ticks and tick labels.
    double xStep = TickStep(x.high - x.low, 8), yStep = TickStep(y.high - y.low, 6);
    out << "<g stroke=\"#dddddd\">\n";
    // Ticks start at the first multiple of the step inside the range. The small tolerance keeps a
    // last tick that repeated addition has pushed just past the edge.
    for (double t = std::ceil(x.low / xStep) * xStep; t <= x.high + 1e-9 * xStep; t += xStep)
        out << "<line x1=\"" << Fmt("%.1f", px(t)) << "\" y1=\"" << kTop << "\" x2=\"" << Fmt("%.1f", px(t))
            << "\" y2=\"" << kTop + plotH << "\"/>\n";
    for (double t = std::ceil(y.low / yStep) * yStep; t <= y.high + 1e-9 * yStep; t += yStep)
        out << "<line x1=\"" << kLeft << "\" y1=\"" << Fmt("%.1f", py(t)) << "\" x2=\"" << kLeft + plotW << "\" y2=\""
            << Fmt("%.1f", py(t)) << "\"/>\n";
    out << "</g>\n<g fill=\"#333333\">\n";
    // Same bounds as the grid loop, so each label meets its line. Adding steps can miss zero
    // slightly (-0.3 plus three times 0.1 gives about 3e-17), and such a tick is labelled 0.
    for (double t = std::ceil(x.low / xStep) * xStep; t <= x.high + 1e-9 * xStep; t += xStep)
        out << "<text x=\"" << Fmt("%.1f", px(t)) << "\" y=\"" << kTop + plotH + 18 << "\" text-anchor=\"middle\">"
            << Fmt("%g", std::fabs(t) < 1e-12 * xStep ? 0.0 : t) << "</text>\n";
    for (double t = std::ceil(y.low / yStep) * yStep; t <= y.high + 1e-9 * yStep; t += yStep)
        out << "<text x=\"" << kLeft - 8 << "\" y=\"" << Fmt("%.1f", py(t) + 4) << "\" text-anchor=\"end\">"
            << Fmt("%g", std::fabs(t) < 1e-12 * yStep ? 0.0 : t) << "</text>\n";
    out << "</g>\n";

    // Axes and their titles.
    out << "<g stroke=\"black\" fill=\"none\"><rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << plotW
        << "\" height=\"" << plotH << "\"/></g>\n"
        << "<text x=\"" << kLeft + plotW / 2 << "\" y=\"" << kHeight - 15 << "\" text-anchor=\"middle\">"
        << (byTime ? "time since the first scan (s)" : "scan") << "</text>\n"
        << "<text transform=\"translate(22," << kTop + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">"
        << "reading (" << Escape(unit) << ")</text>\n";

    // One line per channel, with markers along it (a single scan shows as
    // its markers); a run without measurements breaks the line.
    const size_t bucket = std::max<size_t>(1, (scans + kMaxPoints - 1) / kMaxPoints);
    // The bucket size is scans / 2000 rounded up: 10000 scans give buckets of 5. Each bucket adds
    // at most two points, so a line has at most 4000.
    for (size_t c = 0; c < data.channels.size(); ++c) {
        const Style style = StyleOf(c);
        std::vector<std::pair<double, double>> points;
        // The path sets its own fill to none because the group's fill colour is meant for the
        // markers.
        out << "<g data-channel=\"" << data.channels[c] << "\" stroke=\"" << style.colour << "\" fill=\""
            << style.colour << "\">\n<path fill=\"none\" stroke-width=\"1.5\""
            << (*style.dash ? std::string(" stroke-dasharray=\"") + style.dash + "\"" : std::string()) << " d=\"";
        // False means that the next point starts a new piece with M instead of being joined with
        // L.
        bool pen = false;
        for (size_t first = 0; first < scans; first += bucket) {
            size_t last = std::min(scans, first + bucket);
            // The bucket's lowest and highest readings, in the order they came.
            size_t lo = last, hi = last;
            // `last` lies outside the bucket and so stands for "none found yet". The strict
            // comparisons keep the first of equal readings, so a constant bucket ends with lo ==
            // hi.
            for (size_t s = first; s < last; ++s) {
                double v = data.Scan(s)[c];
                if (!IsMeasurement(v)) continue;
                if (lo == last || v < data.Scan(lo)[c]) lo = s;
                if (hi == last || v > data.Scan(hi)[c]) hi = s;
            }
            // Only a bucket with no measurement at all breaks the line. With buckets of one scan
            // that is every overload; in larger buckets a lone overload is passed over.
            if (lo == last) {
                pen = false;
                continue;
            }
            for (size_t s : {std::min(lo, hi), std::max(lo, hi)}) {
                points.emplace_back(px(xOf(s)), py(data.Scan(s)[c]));
                out << (pen ? " L" : " M") << Fmt("%.1f", points.back().first) << ","
                    << Fmt("%.1f", points.back().second);
                pen = true;
                // Lowest and highest are the same scan, so a second point would only repeat the
                // first.
                if (lo == hi) break;
            }
        }
        out << "\"/>\n";
        // Rounded up to stay within the limit: 100 points give a spacing of 9 and 12 markers. The
        // first point always gets one, which makes a lone reading visible, since a path with just
        // an M draws nothing.
        const size_t every = std::max<size_t>(1, (points.size() + kMarkersPerLine - 1) / kMarkersPerLine);
        for (size_t i = 0; i < points.size(); i += every) Marker(out, style, points[i].first, points[i].second);
        out << "\n</g>\n";
    }

    // Legend, squeezed to the plot's height when there are many channels.
    const double step = std::min(18.0, (plotH - 10) / std::max<double>(1, static_cast<double>(data.channels.size())));
    // Up to 23 channels keep the full spacing of 18. With 48 it shrinks to 420 / 48 = 8.75, and
    // the font size to 8; the font stays between 6 and 12.
    out << "<g font-size=\"" << Fmt("%.0f", std::max(6.0, std::min(12.0, step - 1))) << "\">\n";
    for (size_t c = 0; c < data.channels.size(); ++c) {
        double ly = kTop + 10 + step * static_cast<double>(c);
        const Style style = StyleOf(c);
        out << "<g stroke=\"" << style.colour << "\" fill=\"" << style.colour << "\"><line x1=\"" << kLeft + plotW + 15
            << "\" y1=\"" << ly << "\" x2=\"" << kLeft + plotW + 40 << "\" y2=\"" << ly << "\" stroke-width=\"2\""
            << (*style.dash ? std::string(" stroke-dasharray=\"") + style.dash + "\"" : std::string()) << "/>";
        // The middle of the sample line, which runs from 15 to 40 right of the plot.
        Marker(out, style, kLeft + plotW + 27.5, ly);
        out << "</g><text x=\"" << kLeft + plotW + 46 << "\" y=\"" << ly + 4 << "\">channel " << data.channels[c]
            << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

}  // namespace kvxscan
