// The route of an input's samples, chosen from the formats, the gain and
// the dither choice alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "convert/plan.h"

namespace {

using zvconvert::Format;
using zvconvert::Plan;
using zvconvert::Route;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct RouteCase {
  Format read, written;
  double gain;
  bool dither;
  Route route;
  bool mixes, resamples, dithers;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << c.read.samp_bit << "/" << c.read.num_channel << "/" << c.read.samp_freq << " -> "
      << c.written.samp_bit << "/" << c.written.num_channel << "/" << c.written.samp_freq
      << " gain " << c.gain << (c.dither ? " dither" : "");
}

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, TakesTheLeastWorkThatMakesTheWritersSamples) {
  const RouteCase& c = GetParam();
  const Plan plan = zvconvert::planRoute(c.read, c.written, c.gain, c.dither);
  EXPECT_EQ(plan.refusal, "");
  EXPECT_EQ(plan.route, c.route);
  EXPECT_EQ(plan.mixes, c.mixes);
  EXPECT_EQ(plan.resamples, c.resamples);
  EXPECT_EQ(plan.dithers, c.dithers);
  // Only mixing and resampling need the reader's samples as doubles.
  EXPECT_EQ(plan.doubles(), c.mixes || c.resamples);
  EXPECT_EQ(plan.in, c.read);
  EXPECT_EQ(plan.out, c.written);
  EXPECT_EQ(plan.gain, c.gain);
}

constexpr Route kPass = Route::kPassThrough, kKernel = Route::kKernelPass,
                kDithered = Route::kDitheredPass, kStage = Route::kStage;

INSTANTIATE_TEST_SUITE_P(
    Formats, RouteTest,
    ::testing::Values(
        RouteCase{{16, 2, 44100}, {16, 2, 44100}, 1.0, true, kPass, false, false, false},
        RouteCase{{64, 6, 96000}, {64, 6, 96000}, 1.0, false, kPass, false, false, false},
        RouteCase{{16, 2, 44100}, {16, 2, 44100}, 0.5, true, kKernel, false, false, false},
        RouteCase{{16, 2, 44100}, {24, 2, 44100}, 1.0, true, kKernel, false, false, false},
        RouteCase{{24, 2, 44100}, {33, 2, 44100}, 1.0, true, kKernel, false, false, false},
        RouteCase{{24, 2, 44100}, {16, 2, 44100}, 1.0, false, kKernel, false, false, false},
        RouteCase{{24, 2, 44100}, {16, 2, 44100}, 1.0, true, kDithered, false, false, true},
        RouteCase{{33, 1, 8000}, {16, 1, 8000}, -1.5, true, kDithered, false, false, true},
        RouteCase{{64, 2, 44100}, {8, 2, 44100}, 3.0, true, kDithered, false, false, true},
        RouteCase{{32, 2, 44100}, {24, 2, 44100}, 0.0, true, kKernel, false, false, false},
        RouteCase{{32, 2, 44100}, {24, 2, 44100}, kInfinity, true, kKernel, false, false, false},
        RouteCase{{16, 2, 44100}, {16, 1, 44100}, 1.0, true, kStage, true, false, false},
        RouteCase{{24, 1, 44100}, {16, 2, 44100}, 1.0, true, kStage, true, false, true},
        RouteCase{{16, 6, 48000}, {16, 2, 48000}, 0.5, false, kStage, true, false, false},
        RouteCase{{16, 2, 44100}, {16, 2, 48000}, 1.0, true, kStage, false, true, false},
        RouteCase{{24, 2, 44100}, {16, 2, 48000}, 3.0, true, kStage, false, true, true},
        RouteCase{{16, 2, 8000}, {32, 1, 16000}, 1.0, true, kStage, true, true, false}));

// A faded input travels as doubles, whatever the formats would have
// taken; a fade of nothing leaves the route as it was.
TEST(FadedRouteTest, AFadedInputTravelsAsDoubles) {
  const struct {
    Format read, written;
    bool dither;
    Route unfaded;
  } cases[] = {
      {{16, 2, 44100}, {16, 2, 44100}, true, kPass},
      {{16, 2, 44100}, {24, 2, 44100}, true, kKernel},
      {{24, 2, 44100}, {16, 2, 44100}, true, kDithered},
      {{16, 2, 44100}, {16, 1, 48000}, true, kStage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unfaded));
    const zvconvert::Fade none(0, 0, 1000), faded(10, 0, 1000);
    const Plan unfaded = zvconvert::planRoute(c.read, c.written, 1.0, c.dither, none);
    EXPECT_EQ(unfaded.route, c.unfaded);
    const Plan plan = zvconvert::planRoute(c.read, c.written, 1.0, c.dither, faded);
    EXPECT_EQ(plan.route, kStage);
    EXPECT_TRUE(plan.doubles());
    EXPECT_EQ(plan.dithers, unfaded.dithers);
    EXPECT_EQ(plan.fade.inFrames(), 10);
  }
}

struct RefusalCase {
  Format read, written;
  std::string refusal;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.read.num_channel << "/" << c.read.samp_freq << " -> " << c.written.num_channel << "/"
      << c.written.samp_freq;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A pair there is no conversion for is refused by the plan, with the
// reason of the step that cannot be made; the channels are judged first.
TEST_P(RefusalTest, RefusesWhatNoStepConverts) {
  const RefusalCase& c = GetParam();
  const Plan plan = zvconvert::planRoute(c.read, c.written, 1.0, true);
  EXPECT_EQ(plan.refusal, c.refusal);
  if (!c.refusal.empty()) {
    EXPECT_EQ(zvconvert::whyNot(plan), c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RefusalTest,
    ::testing::Values(
        RefusalCase{{16, 2, 8000}, {16, 3, 8000}, zvconvert::mixRefusal(2, 3)},
        RefusalCase{{16, 3, 8000}, {16, 2, 8000}, zvconvert::mixRefusal(3, 2)},
        RefusalCase{{16, 2, 8000}, {16, 3, 1e15}, zvconvert::mixRefusal(2, 3)},
        RefusalCase{{16, 1, 1e15}, {16, 1, 8000}, zvconvert::rateRefusal(1e15, 8000)},
        RefusalCase{{16, 1, 8000}, {16, 1, 1e-300}, zvconvert::rateRefusal(8000, 1e-300)},
        RefusalCase{{16, 1, kInfinity}, {16, 1, 8000}, zvconvert::rateRefusal(kInfinity, 8000)},
        RefusalCase{{16, 1, 8000}, {16, 1, -1}, zvconvert::rateRefusal(8000, -1)},
        RefusalCase{{16, 1, 1}, {16, 1, 16777217}, zvconvert::rateRefusal(1, 16777217)},
        RefusalCase{{16, 1, 1}, {16, 1, 16777216}, ""},
        RefusalCase{{16, 1, 4294967295.0}, {16, 1, 8000}, ""},
        RefusalCase{{16, 6, 44100}, {16, 2, 48000}, ""}));

// NaN is no rate: not even equal to itself, so it always asks for a
// change of rate, which is refused.
TEST(RefusalTest, ARateThatIsNoNumberIsRefused) {
  const double nan = std::nan("");
  const Plan plan = zvconvert::planRoute({16, 1, nan}, {16, 1, 8000}, 1.0, false);
  EXPECT_EQ(plan.refusal, zvconvert::rateRefusal(nan, 8000));
}

// A meter beside the writer takes doubles: every route becomes the
// stage's, with the same work in it; a refused plan stays refused.
TEST(RouteTest, TakingDoublesKeepsThePlansWork) {
  const struct {
    Format read, written;
    double gain;
    bool dither;
  } cases[] = {
      {{16, 2, 44100}, {16, 2, 44100}, 1.0, true},   // passed through
      {{16, 2, 44100}, {16, 2, 44100}, 0.5, true},   // one kernel pass
      {{24, 2, 44100}, {16, 2, 44100}, 1.0, true},   // dithered in the kernel
      {{16, 2, 44100}, {16, 1, 48000}, 2.0, false},  // the stage already
  };
  for (const auto& c : cases) {
    const Plan planned = zvconvert::planRoute(c.read, c.written, c.gain, c.dither);
    Plan taken = planned;
    zvconvert::takeDoubles(&taken);
    EXPECT_EQ(taken.route, Route::kStage);
    EXPECT_TRUE(taken.doubles());
    EXPECT_EQ(taken.mixes, planned.mixes);
    EXPECT_EQ(taken.resamples, planned.resamples);
    EXPECT_EQ(taken.dithers, planned.dithers);
    EXPECT_EQ(taken.gain, planned.gain);
  }
  Plan refused = zvconvert::planRoute({16, 2, 8000}, {16, 3, 8000}, 1.0, false);
  zvconvert::takeDoubles(&refused);
  EXPECT_EQ(zvconvert::whyNot(refused), zvconvert::mixRefusal(2, 3));
  EXPECT_FALSE(refused.doubles());
}

}  // namespace
