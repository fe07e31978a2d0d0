#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kvxscan {
namespace {

constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 80, kRight = 150, kTop = 50, kBottom = 60;  // margins; the legend sits on the right
constexpr size_t kMaxPoints = 2000;  // per channel; longer runs keep each bucket's extremes

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                                "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

std::string Fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// Tick step of about `count` steps over `span`: 1, 2 or 5 times a power of ten.
double TickStep(double span, int count) {
    double raw = span / count;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

struct Range {
    double low = 0, high = 1;
    void Pad() {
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
    auto xOf = [&](size_t s) { return byTime ? data.Elapsed(s) : static_cast<double>(s + 1); };

    Range x{xOf(0), scans > 0 ? xOf(scans - 1) : 1.0}, y{0, 0};
    bool any = false;
    for (size_t s = 0; s < scans; ++s) {
        for (size_t c = 0; c < data.channels.size(); ++c) {
            double v = data.Scan(s)[c];
            if (!IsMeasurement(v)) continue;
            y.low = any ? std::min(y.low, v) : v;
            y.high = any ? std::max(y.high, v) : v;
            any = true;
        }
    }
    if (x.high <= x.low) x.high = x.low + 1;
    y.Pad();
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto px = [&](double v) { return kLeft + (v - x.low) / (x.high - x.low) * plotW; };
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
    for (double t = std::ceil(x.low / xStep) * xStep; t <= x.high + 1e-9 * xStep; t += xStep)
        out << "<line x1=\"" << Fmt("%.1f", px(t)) << "\" y1=\"" << kTop << "\" x2=\"" << Fmt("%.1f", px(t))
            << "\" y2=\"" << kTop + plotH << "\"/>\n";
    for (double t = std::ceil(y.low / yStep) * yStep; t <= y.high + 1e-9 * yStep; t += yStep)
        out << "<line x1=\"" << kLeft << "\" y1=\"" << Fmt("%.1f", py(t)) << "\" x2=\"" << kLeft + plotW
            << "\" y2=\"" << Fmt("%.1f", py(t)) << "\"/>\n";
    out << "</g>\n<g fill=\"#333333\">\n";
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

    // One line per channel; a run without measurements breaks the line.
    const size_t bucket = std::max<size_t>(1, (scans + kMaxPoints - 1) / kMaxPoints);
    for (size_t c = 0; c < data.channels.size(); ++c) {
        const char* colour = kColours[c % (sizeof kColours / sizeof kColours[0])];
        out << "<path fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.5\" d=\"";
        bool pen = false;
        for (size_t first = 0; first < scans; first += bucket) {
            size_t last = std::min(scans, first + bucket);
            // The bucket's lowest and highest readings, in the order they came.
            size_t lo = last, hi = last;
            for (size_t s = first; s < last; ++s) {
                double v = data.Scan(s)[c];
                if (!IsMeasurement(v)) continue;
                if (lo == last || v < data.Scan(lo)[c]) lo = s;
                if (hi == last || v > data.Scan(hi)[c]) hi = s;
            }
            if (lo == last) {
                pen = false;
                continue;
            }
            for (size_t s : {std::min(lo, hi), std::max(lo, hi)}) {
                out << (pen ? " L" : " M") << Fmt("%.1f", px(xOf(s))) << "," << Fmt("%.1f", py(data.Scan(s)[c]));
                pen = true;
                if (lo == hi) break;
            }
        }
        out << "\"/>\n";
    }

    // Legend, squeezed to the plot's height when there are many channels.
    const double step = std::min(18.0, (plotH - 10) / std::max<double>(1, static_cast<double>(data.channels.size())));
    out << "<g font-size=\"" << Fmt("%.0f", std::max(6.0, std::min(12.0, step - 1))) << "\">\n";
    for (size_t c = 0; c < data.channels.size(); ++c) {
        double ly = kTop + 10 + step * static_cast<double>(c);
        const char* colour = kColours[c % (sizeof kColours / sizeof kColours[0])];
        out << "<line x1=\"" << kLeft + plotW + 15 << "\" y1=\"" << ly << "\" x2=\"" << kLeft + plotW + 40
            << "\" y2=\"" << ly << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/>"
            << "<text x=\"" << kLeft + plotW + 46 << "\" y=\"" << ly + 4 << "\">channel " << data.channels[c]
            << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

}  // namespace kvxscan
