#pragma once
// The economy simulator's report: a session's timeline as a plot (inline SVG) and a page that
// needs nothing but itself (no script, no network).
#include <string>

#include "apps/floe/timeline.hpp"

namespace floe {

// The plot: money, the wood carried against the cargo's limit and the level over game time, the
// milestones in one lane per kind below, and the longest stretch without a milestone shaded.
std::string TimelineSvg(const Timeline& timeline);

// The page: a summary, the plot and the milestones as a table.
std::string ReportHtml(const Timeline& timeline);

// Writes DIR/timeline.json, DIR/timeline.svg and DIR/report.html, creating DIR; false with
// `error` set (naming the file) when a file cannot be written.
bool WriteReport(const Timeline& timeline, const std::string& dir, std::string& error);

}  // namespace floe
