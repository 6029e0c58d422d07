// The stretch's axis plans: where the draw switches from area averaging to
// samples, and the units a source pixel is counted in.
#include <gtest/gtest.h>

#include <string>

#include "winapi/gdi/plan.h"

namespace {

using namespace gdi_stretch;

struct AxisCase {
  i64 srcLen;
  i64 destLen;
  AxisMode mode;
  u32 unit;  // what a source pixel weighs
};

std::string Name(const AxisCase& c) { return std::to_string(c.srcLen) + " onto " + std::to_string(c.destLen); }

// Area averaging up to a shrink of exactly 1024:1, samples past it. A
// source pixel counts as many units as the reduced destination extent while
// the reduced source extent is at most 2048 (every boundary exact), else
// the whole number nearest to 2048 units per destination pixel.
const AxisCase kColumnCases[] = {
    {1000, 1000, AxisMode::Nearest, 1},
    {999, 1000, AxisMode::Nearest, 1},
    {1024, 1, AxisMode::Area, 1},
    {1025, 1, AxisMode::Samples, 1},
    {1024000, 1000, AxisMode::Area, 1},
    {1024001, 1000, AxisMode::Samples, 1},
    {3, 1, AxisMode::Area, 1},
    {2047, 3, AxisMode::Area, 3},   // reduced source 2047: exact units
    {2048, 3, AxisMode::Area, 3},   // 2048: still exact
    {2053, 3, AxisMode::Area, 3},   // 2053: 2048 * 3 / 2053 = 2.9927, nearest 3
    {2049, 2, AxisMode::Samples, 1},  // past 1024:1 by half a pixel
    {5689, 10, AxisMode::Area, 4},      // 3.59999, nearest 4
    {4099, 1000, AxisMode::Area, 500},  // 499.6, nearest 500
    {3001, 1000, AxisMode::Area, 682},  // 682.4, nearest 682
    {1024 * 1000 - 1, 1000, AxisMode::Area, 2},  // 2.000002, just under a shrink of 1024:1
};

// Each destination pixel's weights add up to its share of the source, and
// the shares cover the source exactly once.
void ExpectAreaCovers(const AxisCase& c, const std::vector<i64>& totals, u32 unit) {
  i64 sum = 0;
  for (i64 t : totals) {
    sum += t;
    EXPECT_LE(t * c.destLen, static_cast<i64>(unit) * c.srcLen + c.destLen);
    EXPECT_GE(t * c.destLen, static_cast<i64>(unit) * c.srcLen - c.destLen);
  }
  EXPECT_EQ(sum, static_cast<i64>(unit) * c.srcLen);
}

TEST(StretchPlan, ColumnsSwitchAtTheRatioAndRoundTheirUnit) {
  for (const AxisCase& c : kColumnCases) {
    SCOPED_TRACE(Name(c));
    const HorizontalPlan p = PlanColumns(MakeAxis(0, c.destLen, 0, c.srcLen, c.destLen), c.srcLen);
    EXPECT_EQ(p.mode, c.mode);
    EXPECT_EQ(p.unit, c.unit);
    if (c.mode != AxisMode::Area) continue;
    ExpectAreaCovers(c, p.totals, p.unit);
    // A whole-factor shrink averages whole blocks: every pixel weighs alike.
    if (c.srcLen % c.destLen == 0) {
      for (const ColumnPlan& col : p.columns) EXPECT_EQ(col.weightL, p.unit);
    }
  }
}

// Rows switch at the same ratio; their unit keeps each row's total times
// the largest column total within the budget that keeps the sums exact.
TEST(StretchPlan, RowsSwitchAtTheRatioAndStayWithinTheBudget) {
  const struct {
    AxisCase axis;
    i64 maxColumnTotal;
  } cases[] = {
      {{1024, 1, AxisMode::Area, 1}, 1},
      {{1025, 1, AxisMode::Samples, 1}, 1},
      {{1024000, 1000, AxisMode::Area, 1}, 2048},
      {{1024001, 1000, AxisMode::Samples, 1}, 2048},
      // Budget 4194304 / 2561 = 1637: a reduced source of 4099 is past it, and
      // the unit is the nearest to 818 units per row: 199.6, so 200.
      {{4099, 1000, AxisMode::Area, 200}, 2561},
      // Budget 2048: a reduced source of exactly 2048 is still exact.
      {{2048, 3, AxisMode::Area, 3}, 2048},
      // 2053 is not: 1024 * 3 / 2053 = 1.4963, nearest 1.
      {{2053, 3, AxisMode::Area, 1}, 2048},
      // Nearest columns leave the rows the whole budget: exact units.
      {{4099, 1000, AxisMode::Area, 1000}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.axis) + ", column total " + std::to_string(c.maxColumnTotal));
    const VerticalPlan p = PlanRows(MakeAxis(0, c.axis.destLen, 0, c.axis.srcLen, c.axis.destLen), c.axis.srcLen,
                                    c.maxColumnTotal);
    EXPECT_EQ(p.mode, c.axis.mode);
    EXPECT_EQ(p.unit, c.axis.unit);
    if (c.axis.mode != AxisMode::Area) continue;
    std::vector<i64> totals;
    for (const RowPlan& r : p.rows) {
      totals.push_back(r.total);
      EXPECT_LE(r.total * c.maxColumnTotal, kMaxTotal);
    }
    ExpectAreaCovers(c.axis, totals, p.unit);
  }
}

}  // namespace
