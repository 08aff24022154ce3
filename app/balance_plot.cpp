/*
 * Draws the totals per level as two panels, win rate above level time, and saves the picture as a
 * PNG. WriteBalancePlot calls DrawBalancePlot, which works out the range of levels and the time
 * scale, draws the title and legend on a Canvas, and calls DrawPanel once per panel with a
 * function that picks the value to plot. All drawing ends in Canvas::Dot, which drops pixels
 * outside the picture, so callers need not clip. Later strokes cover earlier ones, hence the order
 * of band, grid, axes and data. Take moves the pixels out and has to come last.
 */
#include "app/balance_plot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/render/screenshot.h"

namespace bz::app {

namespace {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// A 5 x 7 pixel font of what the picture writes: digits, lower-case letters and a few signs;
// each row's five bits, the leftmost highest.
const std::map<char, std::array<uint8_t, 7>>& Glyphs() {
    // Built on the first call and shared from then on. Text leaves a blank of normal width for a
    // character that is not listed, which is how spaces work.
    static const std::map<char, std::array<uint8_t, 7>> glyphs = {
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0c, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}},
    {'b', {0x10, 0x10, 0x1e, 0x11, 0x11, 0x11, 0x1e}},
    {'c', {0x00, 0x00, 0x0e, 0x10, 0x10, 0x11, 0x0e}},
    {'d', {0x01, 0x01, 0x0f, 0x11, 0x11, 0x11, 0x0f}},
    {'e', {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e}},
    {'f', {0x06, 0x09, 0x08, 0x1c, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0f, 0x11, 0x11, 0x0f, 0x01, 0x0e}},
    {'h', {0x10, 0x10, 0x1e, 0x11, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0c, 0x04, 0x04, 0x04, 0x0e}},
    {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0c}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'l', {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'m', {0x00, 0x00, 0x1a, 0x15, 0x15, 0x11, 0x11}},
    {'n', {0x00, 0x00, 0x1e, 0x11, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0e, 0x11, 0x11, 0x11, 0x0e}},
    {'p', {0x00, 0x00, 0x1e, 0x11, 0x1e, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0f, 0x11, 0x0f, 0x01, 0x01}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0f, 0x10, 0x0e, 0x01, 0x1e}},
    {'t', {0x08, 0x08, 0x1c, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0d}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0a}},
    {'x', {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0f, 0x01, 0x0e}},
    {'z', {0x00, 0x00, 0x1f, 0x02, 0x04, 0x08, 0x1f}},
    };
    return glyphs;
}

// A picture held as rows of RGBA pixels from the top down, four bytes a pixel. It starts out
// opaque white, since each byte is set to 255.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), rgba_(static_cast<size_t>(w) * h * 4, 255) {}

    void Dot(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        // In a picture 1000 wide, the pixel at (110, 24) starts at byte (24 * 1000 + 110) * 4 =
        // 96440.
        uint8_t* p = &rgba_[(static_cast<size_t>(y) * w_ + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    }
    // Both corners are included and may come in either order: from (0, 0) to (4, 4) is 25 pixels.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Dot(x, y, c);
    }
    // A line `thick` pixels wide.
    void Line(double x0, double y0, double x1, double y1, Rgb c, int thick) {
        // One step more than the longer side, so neighbouring samples lie less than a pixel apart
        // and leave no gaps. The extra step also keeps the division below valid when both ends are
        // the same point.
        const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            // Stamps a square around the sample. Thickness 3 reaches one pixel to both sides;
            // thickness 2 reaches one up and left and none down and right.
            Fill(x - thick / 2, y - thick / 2, x + (thick - 1) / 2, y + (thick - 1) / 2, c);
        }
    }
    // Text at `scale` pixels per font pixel, its top-left corner at (x, y); returns its width.
    int Text(int x, int y, const std::string& text, Rgb c, int scale = 2) {
        int at = x;
        for (char ch : text) {
            // Capitals are drawn with the lower-case glyphs. The cast to unsigned char matters
            // because tolower is undefined for negative values other than EOF.
            auto g = Glyphs().find(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
            if (g != Glyphs().end())
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g->second[row] & (0x10 >> col))
                            Fill(at + col * scale, y + row * scale, at + col * scale + scale - 1,
                                 y + row * scale + scale - 1, c);
            // Five columns of glyph and one of space, taken for unknown characters too. At scale
            // 2, "win" is 36 pixels wide.
            at += 6 * scale;
        }
        return at - x;
    }
    // Must use the same advance per character as Text, or centred and right-aligned labels would
    // shift.
    static int TextWidth(const std::string& text, int scale = 2) { return static_cast<int>(text.size()) * 6 * scale; }

    Picture Take() { return {w_, h_, std::move(rgba_)}; }

private:
    int w_, h_;
    std::vector<uint8_t> rgba_;
};

const Rgb kInk{40, 40, 48}, kGrid{225, 225, 232}, kBand{222, 244, 226};

// An empty skill shares the colour of "expert", the name the legend gives it. Other names take
// turns by index, so index 4 gets the second colour. The legend and the panels must therefore
// number the skills alike, and both do so by first appearance.
Rgb SkillColour(const std::string& skill, size_t index) {
    if (skill == "casual") return {230, 120, 30};
    if (skill == "good") return {40, 110, 220};
    if (skill == "expert" || skill.empty()) return {30, 160, 80};
    const Rgb others[] = {{170, 60, 170}, {200, 50, 60}, {90, 90, 90}};
    return others[index % 3];
}

// The %g format drops trailing zeros, so a grid value of 10.0 reads "10".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One panel: a value per level for each skill, from yMin to yMax, with a shaded band.
struct Panel {
    std::string title;
    // yMax must lie above yMin, since their difference is a divisor, and yStep must be positive or
    // the grid loop would not end.
    double yMin = 0.0, yMax = 1.0, yStep = 1.0;
    // No band is drawn unless bandHi is above bandLo.
    double bandLo = 0.0, bandHi = 0.0;  // shaded: what the tuning aims for
    std::string unit;
};

// Here left and top are the corner of the plot area itself: the title, the value labels and the
// level numbers are drawn outside it, so the caller has to leave margins. The value function
// returns NaN where a level has nothing to show.
void DrawPanel(Canvas& c, int left, int top, int width, int height, const Panel& panel,
               const std::vector<LevelTotals>& levels, int firstLevel, int lastLevel, double (*value)(const LevelTotals&)) {
    // At least 1, so that a single level does not divide by zero; it then sits on the left edge.
    const double span = std::max(1, lastLevel - firstLevel);
    // With levels 1 to 11, left 110 and width 840, level 6 falls at 110 + 0.5 * 840 = 530.
    auto px = [&](double level) { return left + (level - firstLevel) / span * width; };
    // Pixel rows count downwards, so the value is subtracted from the bottom edge. With top 180,
    // height 360 and a range of 0 to 100, 85 lands at 540 - 306 = 234. Values out of range are
    // drawn on the nearest edge.
    auto py = [&](double v) { return top + height - (std::clamp(v, panel.yMin, panel.yMax) - panel.yMin) / (panel.yMax - panel.yMin) * height; };
    c.Text(left, top - 30, panel.title, kInk, 2);
    if (panel.bandHi > panel.bandLo)
        c.Fill(left, static_cast<int>(py(panel.bandHi)), left + width, static_cast<int>(py(panel.bandLo)), kBand);
    // The small allowance keeps the top grid line when repeated adding ends a hair above yMax.
    for (double v = panel.yMin; v <= panel.yMax + 1e-9; v += panel.yStep) {
        const int y = static_cast<int>(py(v));
        c.Line(left, y, left + width, y, kGrid, 1);
        const std::string label = Number(v) + panel.unit;
        // Right-aligned to end 12 pixels left of the axis; 7 is half the height of a glyph at
        // scale 2, which centres the label on its grid line.
        c.Text(left - 12 - Canvas::TextWidth(label), y - 7, label, kInk, 2);
    }
    // A tick at each level; a number at the levels played, and between them where there is
    // room, never one over another (the last level's always shows).
    std::vector<int> numbered;
    for (const LevelTotals& l : levels) numbered.push_back(l.level);
    // Whole-number division: up to 23 levels each one is a candidate, while levels 1 to 50 give a
    // step of 4, so 1, 5, 9 and so on.
    const int every = std::max(1, (lastLevel - firstLevel + 1) / 12);
    for (int level = firstLevel; level <= lastLevel; level += every) numbered.push_back(level);
    numbered.push_back(lastLevel);
    // Sorted first because unique removes only neighbouring duplicates, and because the spacing
    // test below works from left to right.
    std::sort(numbered.begin(), numbered.end());
    numbered.erase(std::unique(numbered.begin(), numbered.end()), numbered.end());
    constexpr int kGap = 10;
    auto labelWidth = [](int level) { return Canvas::TextWidth(std::to_string(level)); };
    // Far off to the left, so the first number has no neighbour to keep clear of.
    int shownRight = -1000000;
    for (size_t i = 0; i < numbered.size(); ++i) {
        const int level = numbered[i];
        const int x = static_cast<int>(px(level)), w = labelWidth(level);
        const bool isLast = level == lastLevel;
        // A number that would crowd the last level's is left out for it.
        const int lastLeft = static_cast<int>(px(lastLevel)) - labelWidth(lastLevel) / 2;
        // A number needs kGap pixels free both after the last one shown and before the final one.
        // The final number skips the test, which is why the others have to make room for it.
        if (!isLast && (x - w / 2 < shownRight + kGap || x + w / 2 + kGap > lastLeft)) continue;
        c.Text(x - w / 2, top + height + 12, std::to_string(level), kInk, 2);
        shownRight = x + w / 2;
    }
    for (int level = firstLevel; level <= lastLevel; ++level) {
        const int x = static_cast<int>(px(level));
        c.Line(x, top + height, x, top + height + 6, kInk, 1);
    }
    // Drawn after the band and the grid so that the axes cover their ends.
    c.Line(left, top, left, top + height, kInk, 2);
    c.Line(left, top + height, left + width, top + height, kInk, 2);
    std::vector<std::string> skills;
    for (const LevelTotals& l : levels)
        if (std::find(skills.begin(), skills.end(), l.skill) == skills.end()) skills.push_back(l.skill);
    for (size_t i = 0; i < skills.size(); ++i) {
        const Rgb colour = SkillColour(skills[i], i);
        // The previous point of this skill, or null at the start and after a gap, when there is
        // nothing to join to. Points are joined in list order, so a skill's levels should come in
        // ascending order, as TotalsPerLevel gives them.
        const LevelTotals* last = nullptr;
        for (const LevelTotals& l : levels) {
            if (l.skill != skills[i]) continue;
            // A level without a value (no level won, for the time) breaks the line.
            if (!std::isfinite(value(l))) {
                last = nullptr;
                continue;
            }
            if (last) c.Line(px(last->level), py(value(*last)), px(l.level), py(value(l)), colour, 3);
            const int x = static_cast<int>(px(l.level)), y = static_cast<int>(py(value(l)));
            // A marker of 9 by 9 pixels, so a level with gaps on both sides, or the only one,
            // still shows.
            c.Fill(x - 4, y - 4, x + 4, y + 4, colour);
            last = &l;
        }
    }
}

}  // namespace

Picture DrawBalancePlot(const std::vector<LevelTotals>& levels) {
    constexpr int kWidth = 1000, kHeight = 1100;
    constexpr int kLeft = 110, kPanelWidth = 840, kPanelHeight = 360;
    Canvas c(kWidth, kHeight);
    // With no levels the range is just level 1, and the panels are drawn empty.
    int firstLevel = levels.empty() ? 1 : levels.front().level, lastLevel = firstLevel;
    // The time axis reaches at least 90 seconds, which keeps the shaded band up to 75 in view when
    // all levels are short.
    double longest = 90.0;
    for (const LevelTotals& l : levels) {
        firstLevel = std::min(firstLevel, l.level);
        lastLevel = std::max(lastLevel, l.level);
        longest = std::max(longest, l.medianTimeWon);
    }
    c.Text(kLeft, 24, "balance: win rate and level time by level", kInk, 3);
    // Legend: one swatch per skill.
    int x = kLeft;
    std::vector<std::string> skills;
    for (const LevelTotals& l : levels)
        if (std::find(skills.begin(), skills.end(), l.skill) == skills.end()) skills.push_back(l.skill);
    for (size_t i = 0; i < skills.size(); ++i) {
        const std::string name = skills[i].empty() ? "expert" : skills[i];
        c.Fill(x, 78, x + 24, 90, SkillColour(skills[i], i));
        // Moves past the 24-pixel swatch and its gap, the name and another gap: "good" takes 34 +
        // 48 + 24 = 106 pixels.
        x += 34 + c.Text(x + 34, 78, name, kInk, 2) + 24;
    }
    const int played = levels.empty() ? 0 : levels.front().totals.levels;
    c.Text(kLeft, 104, std::to_string(played) + (played == 1 ? " seed" : " seeds") + " a level and skill; shaded: what the tuning aims for",
           kInk, 2);
    Panel win{"win rate (%)", 0.0, 100.0, 10.0, 85.0, 100.0, ""};
    DrawPanel(c, kLeft, 180, kPanelWidth, kPanelHeight, win, levels, firstLevel, lastLevel,
              [](const LevelTotals& l) { return 100.0 * l.totals.winRate; });
    // The top is rounded up to a multiple of the step so that the last grid line falls on the
    // upper edge: a longest time of 97 gives 7 * 15 = 105.
    Panel time{"level time of the levels won, median (s)", 0.0, std::ceil(longest / 15.0) * 15.0, 15.0, 35.0, 75.0, ""};
    DrawPanel(c, kLeft, 640, kPanelWidth, kPanelHeight, time, levels, firstLevel, lastLevel,
              [](const LevelTotals& l) { return l.totals.won > 0 ? l.medianTimeWon : std::nan(""); });
    const std::string axis = "level";
    c.Text(kLeft + kPanelWidth / 2 - Canvas::TextWidth(axis) / 2, 640 + kPanelHeight + 40, axis, kInk, 2);
    return c.Take();
}

// Returns an empty string on success and otherwise the message from WritePng, which RunBalance
// prints.
std::string WriteBalancePlot(const std::vector<LevelTotals>& levels, const std::string& file) {
    Picture p = DrawBalancePlot(levels);
    std::string error;
    if (!WritePng(file, p.width, p.height, p.rgba, &error)) return error;
    return {};
}

}  // namespace bz::app
