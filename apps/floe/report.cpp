// The report page: SVG written by hand (a few polylines and rectangles), so the page opens from
// a file anywhere, in CI artefacts as well as on a phone.
#include "apps/floe/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace floe {

namespace {

// Sizes are in viewBox units. Curves and marks lie between x = 118 and x = 980; the left margin
// holds the value labels and lane names, which end at x = 112.
constexpr double kWidth = 1000;
constexpr double kLeft = 118, kRight = 20;
// Panels start 130 + 34 = 164 apart, at y = 30, 194 and 358. The gap leaves room for the next
// panel's title, which sits 6 above its top.
constexpr double kPanelHeight = 130, kPanelGap = 34, kTop = 30;
constexpr double kLaneHeight = 16;
// Stretches without a milestone longer than this are marked as well as the longest one.
constexpr double kLongStallSeconds = 60;

// The order of the lanes from top to bottom and of the summary rows. A kind missing here would get
// neither, though its milestones would still appear in the table at the end; the picture's height
// follows from the length.
constexpr MilestoneKind kKinds[] = {
    MilestoneKind::TutorialStep,     MilestoneKind::SitePaid,      MilestoneKind::LevelLoaded,
    MilestoneKind::LevelCompleted,   MilestoneKind::UpgradeBought, MilestoneKind::HelperEarned,
    MilestoneKind::BuildingFinished,
};
// One colour per kind, shared by the lane label, its marks and the summary row, so the table
// doubles as the legend.
const char* KindColour(MilestoneKind kind) {
    switch (kind) {
        case MilestoneKind::TutorialStep:
            return "#8e44ad";
        case MilestoneKind::SitePaid:
            return "#d35400";
        case MilestoneKind::LevelLoaded:
            return "#2980b9";
        case MilestoneKind::LevelCompleted:
            return "#16a085";
        case MilestoneKind::UpgradeBought:
            return "#c0392b";
        case MilestoneKind::HelperEarned:
            return "#27ae60";
        case MilestoneKind::BuildingFinished:
            return "#7f8c8d";
    }
    return "#000";
}

// Formats with a fixed number of decimals, rounded: 12.34 gives "12.3", and with 0 decimals "12".
// Text beyond 31 characters would be cut.
std::string Num(double v, int decimals = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Milestone details go into both SVG titles and table cells, so characters with a meaning in
// markup are replaced. Working byte by byte leaves UTF-8 text intact, since its multi-byte
// sequences contain none of these characters.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Rounds to whole seconds before splitting, so the seconds part cannot read 60: 119.6 becomes 120
// and then "2:00". Negative times show as "0:00", and minutes do not roll over into hours: 3725 s
// is "62:05".
std::string Clock(double seconds) {
    int s = static_cast<int>(std::lround(std::max(seconds, 0.0)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

// A step of 1, 2 or 5 times a power of ten that cuts [0, top] into at most `most` parts.
double NiceStep(double top, int most) {
    // Written as a negation so that NaN is caught along with zero and negative values; the
    // logarithm below needs a positive number.
    if (!(top > 0)) return 1;
    double raw = top / most;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    // For a top of 730 in at most 4 parts, raw is 182.5 and power 100; 1 x 100 is too small, so
    // the step is 200. The 10 serves a raw step between 5 and 10 times the power, such as 7.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// Stretches without a milestone, in time order.
std::vector<Stall> Stalls(const Timeline& timeline) {
    // Gives one stretch more than there are milestones: with a session from 0 to 60 s and
    // milestones at 10 and 50, the stretches are 0-10, 10-50 and 50-60. Without milestones the
    // whole session is one stretch. Two milestones at the same time leave a stretch of zero length
    // between them.
    std::vector<Stall> out;
    double from = timeline.startSeconds();
    for (const Milestone& m : timeline.milestones()) {
        out.push_back({from, m.gameSeconds});
        from = m.gameSeconds;
    }
    out.push_back({from, timeline.endSeconds()});
    return out;
}

// Draws one timeline as one SVG. Each part appends to the shared stream `out_`, so call order is
// painting order, and a Plot is good for a single Svg() call: a second would append to the first
// picture. The timeline is held by reference and must outlive the Plot.
class Plot {
  public:
    explicit Plot(const Timeline& timeline) : timeline_(timeline) {
        t0_ = timeline.startSeconds();
        // Spans at least one second, so X() never divides by zero, even for a session that ends
        // when it starts.
        t1_ = std::max(timeline.endSeconds(), t0_ + 1);
    }

    std::string Svg() {
        // With seven kinds the lanes start at 30 + 3 x 164 = 522 and end at 522 + 7 x 16 = 634.
        // The 46 below them hold the time labels and the caption, for a height of 680.
        const double lanesTop = kTop + 3 * (kPanelHeight + kPanelGap);
        const double height = lanesTop + std::size(kKinds) * kLaneHeight + 46;
        // Must be set before Stalls() and TimeAxis(), which draw down to it.
        bottom_ = lanesTop + std::size(kKinds) * kLaneHeight;
        out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << Num(kWidth, 0) << " "
             << Num(height, 0) << "\" width=\"" << Num(kWidth, 0) << "\" height=\""
             << Num(height, 0)
             << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
                "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        // Drawn first because SVG paints in document order: the stall bands stay behind the curves
        // and marks.
        Stalls();
        const auto& samples = timeline_.samples();
        // Pairs each sample's game time with one value picked by `field`, so all panels share the
        // same time positions.
        auto series = [&](auto field) {
            std::vector<std::pair<double, double>> points;
            for (const TimelineSample& s : samples) points.emplace_back(s.gameSeconds, field(s));
            return points;
        };
        auto money = series([](const TimelineSample& s) { return double(s.money); });
        auto wood = series([](const TimelineSample& s) { return double(s.wood); });
        auto cargo = series([](const TimelineSample& s) { return double(s.cargoLimit); });
        auto level = series([](const TimelineSample& s) { return double(s.levelIndex); });
        Panel(0, "money (coins)", {{money, "#e0a800", false, "money"}});
        Panel(1, "wood carried / cargo limit (boxes)",
              {{cargo, "#95a5a6", true, "cargo limit"}, {wood, "#8e5b2e", false, "wood"}});
        Panel(2, "level index (levels completed)", {{level, "#2980b9", true, "level index"}});
        Lanes(lanesTop);
        TimeAxis(height - 22);
        out_ << "</svg>\n";
        return out_.str();
    }

  private:
    struct Series {
        std::vector<std::pair<double, double>> points;
        const char* colour;
        bool steps;  // drawn as a staircase (a value that jumps)
        const char* name;
    };

    // Maps game time to x: the session's start lands on 118 and its end on 980. In a session from
    // 0 to 600 s, 300 s is at 118 + 0.5 x 862 = 549.
    double X(double t) const { return kLeft + (t - t0_) / (t1_ - t0_) * (kWidth - kLeft - kRight); }

    void Stalls() {
        Stall longest = timeline_.LongestStall();
        // Qualified because this method hides the free function of the same name.
        for (const Stall& s : floe::Stalls(timeline_)) {
            // The longest stretch is recognised by its start. The length check matters when
            // milestones coincide: 10-10 and 10-50 both start at 10, and only the second may be
            // highlighted.
            bool isLongest = s.fromSeconds == longest.fromSeconds && s.seconds() > 0;
            // The longest stretch is drawn however short it is; the others only when they exceed
            // the limit, so one of exactly 60 s gets no band.
            if (!isLongest && s.seconds() <= kLongStallSeconds) continue;
            out_ << "<rect x=\"" << Num(X(s.fromSeconds)) << "\" y=\"" << Num(kTop - 8)
                 << "\" width=\"" << Num(std::max(X(s.toSeconds) - X(s.fromSeconds), 1.5))
                 << "\" height=\"" << Num(bottom_ - kTop + 8) << "\" fill=\""
                 << (isLongest ? "#ff6b6b" : "#ffd0d0") << "\" fill-opacity=\"0.45\"><title>"
                 << (isLongest ? "longest stretch without a milestone: " : "no milestone for ")
                 << Num(s.seconds()) << " s (" << Clock(s.fromSeconds) << " to "
                 << Clock(s.toSeconds) << ")</title></rect>\n";
            if (isLongest) {
                // In the right half the note ends at the stretch, so it stays inside the plot.
                bool right = X(s.fromSeconds) > kWidth / 2;
                out_ << "<text x=\"" << Num(right ? X(s.toSeconds) : X(s.fromSeconds)) << "\" y=\""
                     << Num(kTop - 12) << "\" fill=\"#c0392b\""
                     << (right ? " text-anchor=\"end\"" : "") << ">longest stall "
                     << Num(s.seconds()) << " s at " << Clock(s.fromSeconds) << "</text>\n";
            }
        }
    }

    // Draws one chart in the slot given by `index`. All its series share one vertical scale,
    // starting at 0, so the wood carried can be read directly against the cargo limit.
    void Panel(int index, const char* title, const std::vector<Series>& series) {
        double top = kTop + index * (kPanelHeight + kPanelGap);
        double bottom = top + kPanelHeight;
        // Starting at 1 gives an empty or all-zero series a usable scale and keeps the ceiling
        // above zero for the division in `y`.
        double highest = 1;
        for (const Series& s : series)
            for (auto& p : s.points) highest = std::max(highest, p.second);
        double step = NiceStep(highest, 4);
        // Rounds up to a whole number of steps so the top grid line is also the panel's top edge:
        // a highest value of 730 with step 200 gives a ceiling of 800.
        double ceiling = std::ceil(highest / step) * step;
        // SVG's y grows downwards, so 0 maps to the panel's bottom and the ceiling to its top.
        auto y = [&](double v) { return bottom - v / ceiling * kPanelHeight; };
        out_ << "<text x=\"" << Num(kLeft) << "\" y=\"" << Num(top - 6)
             << "\" font-weight=\"bold\">" << title << "</text>\n";
        // The half step of slack keeps the line at the ceiling when repeated adding drifts
        // slightly past it, without letting in another line.
        for (double v = 0; v <= ceiling + step / 2; v += step) {
            out_ << "<line x1=\"" << Num(kLeft) << "\" x2=\"" << Num(kWidth - kRight) << "\" y1=\""
                 << Num(y(v)) << "\" y2=\"" << Num(y(v)) << "\" stroke=\"#e5e5e5\"/>\n";
            out_ << "<text x=\"" << Num(kLeft - 6) << "\" y=\"" << Num(y(v) + 4)
                 << "\" text-anchor=\"end\" fill=\"#555\">" << Num(v, 0) << "</text>\n";
        }
        double legendX = kWidth - kRight;
        // Goes backwards because the legend is laid out from the right edge: names then read left
        // to right in the listed order. It also means the first series listed is painted last,
        // over the others.
        for (auto it = series.rbegin(); it != series.rend(); ++it) {
            const Series& s = *it;
            std::string points;
            double lastY = 0;
            bool any = false;
            for (auto& [t, v] : s.points) {
                // A staircase first runs level to the new time at the old value, then jumps. Level
                // 1 at 60 s and 2 at 120 s give the points (60, 1), (120, 1), (120, 2). The first
                // sample has no old value, hence `any`.
                if (s.steps && any) points += Num(X(t)) + "," + Num(lastY) + " ";
                points += Num(X(t)) + "," + Num(y(v)) + " ";
                lastY = y(v);
                any = true;
            }
            out_ << "<polyline fill=\"none\" stroke=\"" << s.colour
                 << "\" stroke-width=\"1.6\" points=\"" << points << "\"/>\n";
            // The text width is estimated at 6.5 units a character plus a gap of 8: "wood" starts
            // at 980 - 34 = 946, and "cargo limit" 79.5 further left, at 866.5.
            legendX -= 8 + 6.5 * std::string(s.name).size();
            out_ << "<text x=\"" << Num(legendX) << "\" y=\"" << Num(top - 6) << "\" fill=\""
                 << s.colour << "\">" << s.name << "</text>\n";
        }
        out_ << "<line x1=\"" << Num(kLeft) << "\" x2=\"" << Num(kLeft) << "\" y1=\"" << Num(top)
             << "\" y2=\"" << Num(bottom) << "\" stroke=\"#999\"/>\n";
    }

    void Lanes(double top) {
        out_ << "<text x=\"" << Num(kLeft) << "\" y=\"" << Num(top - 6)
             << "\" font-weight=\"bold\">milestones</text>\n";
        // Each lane goes through the whole milestone list and picks out its own kind, so a kind
        // that never occurred still shows its name and an empty line.
        for (size_t lane = 0; lane < std::size(kKinds); ++lane) {
            MilestoneKind kind = kKinds[lane];
            double y = top + lane * kLaneHeight;
            out_ << "<text x=\"" << Num(kLeft - 6) << "\" y=\"" << Num(y + 11)
                 << "\" text-anchor=\"end\" fill=\"" << KindColour(kind) << "\">"
                 << MilestoneName(kind) << "</text>\n";
            out_ << "<line x1=\"" << Num(kLeft) << "\" x2=\"" << Num(kWidth - kRight) << "\" y1=\""
                 << Num(y + kLaneHeight / 2) << "\" y2=\"" << Num(y + kLaneHeight / 2)
                 << "\" stroke=\"#eee\"/>\n";
            for (const Milestone& m : timeline_.milestones()) {
                if (m.kind != kind) continue;
                // The mark is 2 wide and shifted by 1 to centre it on its time. Its title carries
                // the time and detail, which browsers show on hover.
                out_ << "<rect x=\"" << Num(X(m.gameSeconds) - 1) << "\" y=\"" << Num(y + 2)
                     << "\" width=\"2\" height=\"" << Num(kLaneHeight - 4) << "\" fill=\""
                     << KindColour(kind) << "\"><title>" << Clock(m.gameSeconds) << " "
                     << MilestoneName(kind) << " " << Escape(m.detail) << "</title></rect>\n";
            }
        }
    }

    void TimeAxis(double y) {
        // Labels count minutes from the session's start, whereas the clock times in titles and
        // tables are game time. If the session starts at 300 s, the axis still begins at 0 there.
        double minutes = (t1_ - t0_) / 60;
        // A session of 30 minutes gives a raw step of 2.5 and so ticks every 5 minutes; one of 5
        // minutes gives ticks every 0.5, which is why labels get a decimal below a step of 1.
        double step = NiceStep(minutes, 12);
        // The small tolerance keeps the last tick when adding up steps lands a hair past the end.
        for (double m = 0; m <= minutes + 1e-9; m += step) {
            double x = X(t0_ + m * 60);
            out_ << "<line x1=\"" << Num(x) << "\" x2=\"" << Num(x) << "\" y1=\"" << Num(kTop)
                 << "\" y2=\"" << Num(bottom_) << "\" stroke=\"#f0f0f0\"/>\n";
            out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" text-anchor=\"middle\""
                 << " fill=\"#555\">" << Num(m, step < 1 ? 1 : 0) << "</text>\n";
        }
        out_ << "<text x=\"" << Num((kLeft + kWidth - kRight) / 2) << "\" y=\"" << Num(y + 16)
             << "\" text-anchor=\"middle\">game minutes</text>\n";
    }

    const Timeline& timeline_;
    std::ostringstream out_;
    double t0_ = 0, t1_ = 1, bottom_ = 0;
};

}  // namespace

std::string TimelineSvg(const Timeline& timeline) {
    // A fresh Plot for every call, since its stream cannot be reused. The text is returned by
    // value and does not depend on the Plot.
    return Plot(timeline).Svg();
}

std::string ReportHtml(const Timeline& timeline) {
    const auto& milestones = timeline.milestones();
    Stall longest = timeline.LongestStall();
    int longStalls = 0;
    // Each comparison adds 0 or 1. The limit is exclusive, as it is for the bands in the plot.
    for (const Stall& s : Stalls(timeline)) longStalls += s.seconds() > kLongStallSeconds;
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Floe economy session</title>\n<style>\n"
            "body{font-family:sans-serif;margin:16px;color:#222}"
            "svg{max-width:100%;height:auto;border:1px solid #ddd}"
            "table{border-collapse:collapse;margin:8px 0}"
            "td,th{border:1px solid #ddd;padding:2px 8px;text-align:left;font-size:13px}"
            "th{background:#f4f4f4}.bad{color:#c0392b;font-weight:bold}\n"
            "</style></head><body>\n<h1>Floe economy session</h1>\n";
    // The clock shows the game time at the end, the brackets the length of the session: from 300 s
    // to 900 s reads "15:00 (600 s)".
    html << "<table>\n<tr><th>game time</th><td>" << Clock(timeline.endSeconds()) << " ("
         << Num(timeline.endSeconds() - timeline.startSeconds(), 0) << " s)</td></tr>\n";
    html << "<tr><th>levels completed</th><td>" << timeline.Count(MilestoneKind::LevelCompleted)
         << "</td></tr>\n";
    html << "<tr><th>longest stretch without a milestone</th><td"
         << (longest.seconds() > kLongStallSeconds ? " class=\"bad\"" : "") << ">"
         << Num(longest.seconds()) << " s, " << Clock(longest.fromSeconds) << " to "
         << Clock(longest.toSeconds) << "</td></tr>\n";
    html << "<tr><th>stretches over " << Num(kLongStallSeconds, 0) << " s</th><td"
         << (longStalls ? " class=\"bad\"" : "") << ">" << longStalls << "</td></tr>\n";
    for (MilestoneKind kind : kKinds) {
        // The first match is the earliest because milestones are in time order. A kind that never
        // occurred shows just its count of 0.
        auto first = std::find_if(milestones.begin(), milestones.end(),
                                  [&](const Milestone& m) { return m.kind == kind; });
        html << "<tr><th style=\"color:" << KindColour(kind) << "\">" << MilestoneName(kind)
             << "</th><td>" << timeline.Count(kind);
        if (first != milestones.end()) html << ", the first at " << Clock(first->gameSeconds);
        html << "</td></tr>\n";
    }
    // The plot is embedded in the page itself, so report.html does not need timeline.svg beside
    // it.
    html << "</table>\n" << TimelineSvg(timeline);
    html << "<h2>Milestones</h2>\n<table>\n<tr><th>game time</th><th>since the last</th>"
            "<th>milestone</th><th>detail</th></tr>\n";
    // The first gap counts from the session's start, as in Stalls(). The stretch after the last
    // milestone has no row here; it shows only in the plot and the summary.
    double previous = timeline.startSeconds();
    for (const Milestone& m : milestones) {
        double gap = m.gameSeconds - previous;
        html << "<tr><td>" << Clock(m.gameSeconds) << "</td><td"
             << (gap > kLongStallSeconds ? " class=\"bad\"" : "") << ">" << Num(gap)
             << " s</td><td>" << MilestoneName(m.kind) << "</td><td>" << Escape(m.detail)
             << "</td></tr>\n";
        previous = m.gameSeconds;
    }
    html << "</table>\n</body></html>\n";
    return html.str();
}

bool WriteReport(const Timeline& timeline, const std::string& dir, std::string& error) {
    std::error_code ec;
    // An existing folder is not an error, and files of the same names in it are overwritten. The
    // error-code form reports failure through `ec` instead of throwing a filesystem error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir + ": cannot create the folder (" + ec.message() + ")";
        return false;
    }
    auto write = [&](const char* name, const std::string& text) {
        std::string path = (std::filesystem::path(dir) / name).string();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        // Closed before the check so that buffered text is flushed and a late failure, such as a
        // full disk, is noticed. A file that did not open fails the same check, as writing to it
        // does nothing.
        file.close();
        if (!file) error = path + ": cannot write the file";
        return static_cast<bool>(file);
    };
    // Stops at the first file that fails, so `error` names that one; files written before it stay
    // in the folder.
    return write("timeline.json", timeline.ToJson().dump(1) + "\n") &&
           write("timeline.svg", TimelineSvg(timeline)) &&
           write("report.html", ReportHtml(timeline));
}

}  // namespace floe
