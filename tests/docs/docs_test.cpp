// Keeps the documents true where a program can tell.
#include "tests/support/engine_fixture.h"

#include <regex>
#include <sstream>

namespace ravo::test
{
namespace
{

using testing::HasSubstr;

// Paths count from the source tree, so the result doesn't depend on the directory the tests run
// in.
std::string ReadFile(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(SOURCE_DIRECTORY "/" + path).rdbuf();
    return text.str();
}

// One panel: the steps between the targets that the drive received, a pixel for two cycles or one count.
std::string DrawSpeed(const std::vector<int32_t>& targets, const char* title, int left)
{
    std::ostringstream svg;
    svg << "<g transform='translate(" << left
        << " 150)'>\n<path d='M0 -120V0H230' fill='none' stroke='#888'/>\n"
        << "<text x='115' y='-128' text-anchor='middle' font-weight='bold'>" << title << "</text>\n"
        << "<text x='-4' y='-96' text-anchor='end'>100</text>\n<text x='-4' y='4' "
           "text-anchor='end'>0</text>\n"
        << "<path d='M200 0v4' stroke='#888'/><text x='200' y='17' text-anchor='middle'>400 ms</text>\n"
        << "<polyline fill='none' stroke='#06c' stroke-width='1.5' points='0,0";
    // The x axis moves only for targets that differ from the first, which drops the standstill
    // before the move. Targets 0, 0, 100, 200 give the points 0.5,-100 and 1,-100; the step is
    // negated because y grows downwards in SVG.
    size_t cycle = 0;
    for (size_t i = 1; i < targets.size(); ++i)
    {
        if (targets[i] != targets.front())
            svg << ' ' << static_cast<double>(++cycle) / 2 << ',' << targets[i - 1] - targets[i];
    }
    svg << "'/>\n</g>\n";
    return svg.str();
}

using Documents = EngineTest;

TEST_F(Documents, ThePictureOfTheProfilesIsWhatADriveReceives)
{
    Start({sim::ServoDrive(1)});
    ecmSxCtl_SetSvon(kNet, 0, 1, &err);
    Cycles(100);

    std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 850 180' font-family='sans-serif' "
        "font-size='12'>\n<rect width='850' height='180' fill='white'/>\n"
        "<text transform='translate(14 95) rotate(-90)' text-anchor='middle'>counts per cycle</text>\n";
    // The mode is raised only in the last argument below, so the three panels start at 55, 325 and
    // 595, and the call that sets the profile still sees the old value.
    for (uint32_t mode = 0;
         const char* title : {"RAVO_SPEED_CONSTANT", "RAVO_SPEED_TRAPEZOID", "RAVO_SPEED_S_CURVE"})
    {
        ecmSxCfg_SetSpeedPatt(kNet, 0, mode, 0, 0, 100'000, 800'000, 800'000, &err);
        segment[1].Drive().RecordTargets();
        Cycles(2);
        ASSERT_EQ(ecmSxMot_Move(kNet, 0, 30'000, &err), 1);
        Cycles(5);
        svg += DrawSpeed(segment[1].Drive().Targets(), title, 55 + 270 * static_cast<int>(mode++));
    }
    svg += "</svg>\n";

    // Written before the comparison, so that a failing run leaves the new picture behind. The
    // comparison is a plain truth value, which keeps both pictures out of the failure message.
    std::ofstream(BUILD_DIRECTORY "/speed-profiles.svg") << svg;
    EXPECT_TRUE(svg == ReadFile("docs/speed-profiles.svg")) << "a new picture is in " BUILD_DIRECTORY;
}

TEST(ErrorCodes, AreAllListed)
{
    const std::string header = ReadFile("include/ravoswecatengine.h");
    const std::string list = ReadFile("docs/error-codes.md");
    // Only negative constants written with one space on each side of the equals sign match. Each
    // needs a table row that starts with number and name, in that order.
    const std::regex constant("(RAVO_ERR_\\w+) = (-\\d+)");
    int count = 0;
    for (std::sregex_iterator found(header.begin(), header.end(), constant), end; found != end;
         ++found, ++count)
        EXPECT_THAT(list, HasSubstr("| " + found->str(2) + " | `" + found->str(1) + "` |"));
    // With no match the loop would check nothing and the test would pass.
    EXPECT_GT(count, 0);
}

TEST(Readme, ShowsWhatTheDemoPrints)
{
    // The output must stand in the text in one piece and begin at the start of a line.
    EXPECT_THAT(ReadFile("README.md"), HasSubstr("\n" + ReadFile("tests/examples/demo.expected")));
}

} // namespace
} // namespace ravo::test
