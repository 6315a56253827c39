// The session report: a page that stands alone, plots the samples, marks the longest stretch
// without a milestone, and is written next to the timeline it shows.
#include "apps/floe/report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace floe;

namespace {

Timeline Session() {
    Timeline timeline;
    int step = 0;
    for (double t = 0; t <= 200; t += 1) {
        GameSnapshot s;
        s.gameSeconds = t;
        s.sceneName = "S_Base";
        // Steps at 10 and 20 s, then none until 170 s: the longest stall is 20 to 170.
        if (t == 10 || t == 20 || t == 170) ++step;
        s.tutorialStep = step;
        s.money = static_cast<int>(t);
        s.sites = {{"Igloo_<1>", t >= 190}};
        timeline.Observe(s);
    }
    return timeline;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Report, PageStandsAloneAndMarksTheLongestStall) {
    Timeline timeline = Session();
    std::string html = ReportHtml(timeline);
    EXPECT_EQ(CountOf(html, "<svg"), 1u);
    // Nothing fetched: no scripts, no links, no images; the one URL is the SVG namespace.
    for (const char* outside : {"<script", "<link", "<img", "src=", "href="})
        EXPECT_EQ(CountOf(html, outside), 0u) << outside;
    EXPECT_EQ(CountOf(html, "http"), 1u);
    EXPECT_NE(html.find("longest stall 150.0 s at 0:20"), std::string::npos);
    // Money, wood, cargo limit and level, and one mark and one table row per milestone.
    EXPECT_EQ(CountOf(html, "<polyline"), 4u);
    EXPECT_EQ(timeline.milestones().size(), 4u);
    EXPECT_EQ(CountOf(html, "<td>tutorial step</td>"), 3u);
    // Names from the scene are escaped.
    EXPECT_EQ(CountOf(html, "Igloo_<1>"), 0u);
    EXPECT_NE(html.find("Igloo_&lt;1&gt;"), std::string::npos);
}

TEST(Report, WritesTheTimelineThePlotAndThePage) {
    Timeline timeline = Session();
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "floe-report/new";
    std::filesystem::remove_all(dir);
    std::string error;
    ASSERT_TRUE(WriteReport(timeline, dir.string(), error)) << error;
    auto read = [&](const char* name) {
        std::ifstream file(dir / name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    EXPECT_EQ(Json::parse(read("timeline.json")), timeline.ToJson());
    EXPECT_EQ(read("timeline.svg"), TimelineSvg(timeline));
    EXPECT_EQ(read("report.html"), ReportHtml(timeline));

    // A folder that cannot be made (a file stands in its way) is an error naming it.
    std::filesystem::path blocked = dir / "timeline.json" / "sub";
    EXPECT_FALSE(WriteReport(timeline, blocked.string(), error));
    EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
}

}  // namespace
