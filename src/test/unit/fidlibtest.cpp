/*
 * Designs filters from spec strings and compares their frequency response with values worked out
 * here independently: closed-form gains, the Bessel polynomial, window sums and pole positions.
 * design() yields an owned list of elements, response() evaluates it at a frequency in Hz, and
 * shape() walks it where the structure matters. Other tests call match_spec_string directly, hold
 * the flat array of fid_design_coef against the elements of the list, or change LC_NUMERIC around
 * the number parsing. The library ends the process on an error, so failing designs are run as
 * death tests.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fidlib/fiddesign.h"
#include "fidlib/fidlib.h"

// The filter design library: every design routine's response against the
// magnitude its kind of filter has by construction, the spec-string
// matcher, the flattening into coefficients, and the fatal errors.
namespace {

constexpr double kRate = 44100.0;
constexpr double kHalfPower = 0.70710678118654752;
constexpr double kPi = 3.14159265358979323846;

// The library's lists and messages are released with free, so a unique_ptr holding one needs this
// in place of delete.
struct FreeDeleter {
    void operator()(void* p) const {
        std::free(p);
    }
};
using Filter = std::unique_ptr<FidFilter, FreeDeleter>;

// A frequency of -1 means that no default is given, so the spec string has to carry its own. A
// nonzero adjust asks for the same correction as "=" before the frequency in the spec.
Filter design(const char* spec, double f0 = -1, double f1 = -1, int adjust = 0) {
    return Filter(fid_design_filter(spec, kRate, f0, f1, adjust, nullptr));
}

std::string describe(const char* spec, double f0 = -1, double f1 = -1) {
    char* text = nullptr;
    Filter filter(fid_design_filter(spec, kRate, f0, f1, 0, &text));
    std::string result(text);
    std::free(text);
    return result;
}

double response(const Filter& filter, double hz) {
    // fid_response takes the frequency as a fraction of the sampling rate, so kRate / 2 becomes
    // 0.5, the Nyquist point.
    return fid_response(filter.get(), hz / kRate);
}

// Elements of a list as (type, count) pairs.
std::vector<std::pair<int, int>> shape(const Filter& filter) {
    std::vector<std::pair<int, int>> result;
    // An element of type 0 ends the list, so an empty filter gives an empty result.
    for (const FidFilter* ff = filter.get(); ff->type; ff = fid_next(ff)) {
        result.emplace_back(ff->type, ff->count);
    }
    return result;
}

// |H| at the edge of a Chebyshev pass band with this ripple (dB, negative).
double chebyshevEdge(double rippleDb) {
    // A ripple of -1 dB gives 10^(-0.05), about 0.891.
    return std::pow(10.0, rippleDb / 20.0);
}

// Bessel: magnitude of the reverse Bessel polynomial's filter, scaled to
// -3.01dB at 1 rad/s, worked out from the polynomial itself.
class BesselMagnitude {
  public:
    explicit BesselMagnitude(int order) {
        // The coefficient of s^k is (2n-k)! / (2^(n-k) k! (n-k)!), with tgamma(m + 1) standing for
        // m!. Order 2 gives 24/8 = 3, 6/2 = 3 and 2/2 = 1, the polynomial s^2 + 3s + 3. They are
        // stored lowest power first, as unscaled() expects.
        for (int k = 0; k <= order; ++k) {
            m_coefficients.push_back(std::tgamma(2 * order - k + 1) /
                    (std::pow(2.0, order - k) * std::tgamma(k + 1) *
                            std::tgamma(order - k + 1)));
        }
        double lo = 0.01;
        double hi = 100;
        // Bisection on a logarithmic scale. The magnitude falls as omega grows, so a value above
        // half power means the trial is too low and becomes the new lower bound. The first trial
        // is sqrt(0.01 * 100) = 1, which is already the answer for order 1; 200 rounds go well
        // past the precision of a double.
        for (int i = 0; i < 200; ++i) {
            m_scale = std::sqrt(lo * hi);
            (unscaled(m_scale) > kHalfPower ? lo : hi) = m_scale;
        }
    }
    double at(double omega) const {
        return unscaled(omega * m_scale);
    }

  private:
    double unscaled(double omega) const {
        std::complex<double> sum = 0;
        std::complex<double> power = 1;
        const std::complex<double> s(0, omega);
        for (double c : m_coefficients) {
            sum += c * power;
            power *= s;
        }
        // Dividing the constant term by the polynomial makes the magnitude 1 at omega 0.
        return m_coefficients[0] / std::abs(sum);
    }
    std::vector<double> m_coefficients;
    double m_scale = 1;
};

TEST(FidlibDesignTest, PrototypeFiltersMeetTheirMagnitudesAtDcCornersAndNyquist) {
    // Bilinear designs: the corner frequencies map exactly, so each kind has
    // fixed magnitudes there (Chebyshev: the pass-band edge of its ripple).
    struct Proto {
        const char* code;
        const char* args;
        int maxOrder;
    };
    const Proto protos[] = {{"Be", "", 10}, {"Bu", "", 64}, {"Ch", "/-1", 64}};
    const int orders[] = {1, 2, 3, 4, 5, 6, 8, 10, 16, 32};
    const double lowCorner = 600;
    const double highCorner = 4000;
    for (const Proto& proto : protos) {
        // Only the Chebyshev row carries an argument, its ripple, so a non-empty string picks out
        // that kind.
        const bool chebyshev = proto.args[0] != 0;
        const double edge = chebyshevEdge(-1);
        for (int order : orders) {
            // With the orders listed this skips 16 and 32 for Bessel, whose limit is 10.
            if (order > proto.maxOrder) {
                continue;
            }
            // Low-pass, high-pass and band-stop normalise at a point where a
            // Chebyshev of even order sits in a ripple dip.
            const double corner = chebyshev ? (order % 2 ? edge : 1.0) : kHalfPower;
            // An even-order Chebyshev is already at -1 dB at its reference point. Scaling that
            // point to 1 lifts the corner to 1 as well, while an odd order keeps 0.891 there. The
            // band-pass is expected at 0.891 for odd and even orders alike.
            const double bandCorner = chebyshev ? edge : kHalfPower;
            struct Case {
                std::string spec;
                double f0, f1;
                double dc, atF0, atF1, nyquist;
            };
            const std::string o = std::to_string(order);
            std::vector<Case> cases = {
                    {"Lp" + std::string(proto.code) + o + proto.args, 1000, -1, 1, corner,
                            NAN, 0},
                    {"Hp" + std::string(proto.code) + o + proto.args, 1000, -1, 0, corner,
                            NAN, 1},
            };
            // A band design doubles the order of its prototype, so the library accepts these kinds
            // up to 32 where the others go to 64.
            if (order <= 32) {
                cases.push_back({"Bp" + std::string(proto.code) + o + proto.args, lowCorner,
                        highCorner, 0, bandCorner, bandCorner, 0});
                cases.push_back({"Bs" + std::string(proto.code) + o + proto.args, lowCorner,
                        highCorner, 1, corner, corner, 1});
            }
            for (const Case& c : cases) {
                SCOPED_TRACE(c.spec);
                Filter filter = design(c.spec.c_str(), c.f0, c.f1);
                EXPECT_NEAR(c.dc, response(filter, 0), 1e-6);
                EXPECT_NEAR(c.atF0, response(filter, c.f0), 1e-6);
                // NAN marks the kinds with a single corner. Comparing against it would fail
                // whatever the response, so the check is left out for them.
                if (!std::isnan(c.atF1)) {
                    EXPECT_NEAR(c.atF1, response(filter, c.f1), 1e-6);
                }
                EXPECT_NEAR(c.nyquist, response(filter, kRate / 2), 1e-6);
            }
        }
    }
}

TEST(FidlibDesignTest, BesselLowPassFollowsTheBesselPolynomial) {
    // The whole road (pole table, prewarping, bilinear transform, gain):
    // a digital frequency f is the analogue tan(pi f) / tan(pi f0).
    const double corner = 1000;
    for (int order = 1; order <= 10; ++order) {
        SCOPED_TRACE(order);
        const BesselMagnitude expected(order);
        const std::string spec = "LpBe" + std::to_string(order);
        Filter filter = design(spec.c_str(), corner);
        for (double hz : {100.0, 500.0, 1000.0, 1500.0, 3000.0, 8000.0}) {
            // The bilinear transform compresses the frequency axis, so ratios of tangents replace
            // ratios of frequencies. At the corner omega is 1; at 8000 Hz it is about 8.98 and not
            // 8.
            const double omega = std::tan(kPi * hz / kRate) / std::tan(kPi * corner / kRate);
            EXPECT_NEAR(expected.at(omega), response(filter, hz), 2e-9) << hz;
        }
        // And the high-pass mirrors it: f maps to tan(pi f0) / tan(pi f).
        Filter high = design(("HpBe" + std::to_string(order)).c_str(), corner);
        for (double hz : {300.0, 1000.0, 5000.0}) {
            const double omega = std::tan(kPi * corner / kRate) / std::tan(kPi * hz / kRate);
            EXPECT_NEAR(expected.at(omega), response(high, hz), 2e-9) << hz;
        }
    }
}

TEST(FidlibDesignTest, MatchedDesignsKeepTheirZerosAndNormalisation) {
    // The matched z-transform does not keep the corner's magnitude; what it
    // keeps is where the zeros go and the point the gain is set at.
    for (const char* proto : {"Be", "Bu", "Ch"}) {
        for (int order : {1, 2, 4, 5}) {
            const std::string o = std::to_string(order);
            const std::string args = std::strcmp(proto, "Ch") == 0 ? "/-0.5" : "";
            const std::string lp = "Lp" + std::string(proto) + "Z" + o + args;
            const std::string hp = "Hp" + std::string(proto) + "Z" + o + args;
            const std::string bp = "Bp" + std::string(proto) + "Z" + o + args;
            const std::string bs = "Bs" + std::string(proto) + "Z" + o + args;
            SCOPED_TRACE(lp);
            Filter low = design(lp.c_str(), 1000);
            EXPECT_NEAR(1, response(low, 0), 1e-9);
            // The only FIR elements allowed here are single taps, which are plain gains and put no
            // zero anywhere.
            for (auto element : shape(low)) {
                EXPECT_TRUE(element.first == FID_IIR || element.second == 1)
                        << "matched low-pass has no zeros";
            }
            Filter high = design(hp.c_str(), 1000);
            EXPECT_NEAR(0, response(high, 0), 1e-9);
            EXPECT_NEAR(1, response(high, kRate / 2), 1e-9);
            Filter band = design(bp.c_str(), 600, 4000);
            EXPECT_NEAR(0, response(band, 0), 1e-9);
            // 1549 Hz is about sqrt(600 * 4000), the geometric centre of the band, where the
            // response has to be well up. The bound is loose because the matched transform fixes
            // no exact value there.
            EXPECT_GT(response(band, 1549), 0.5);
            Filter stop = design(bs.c_str(), 600, 4000);
            EXPECT_NEAR(1, response(stop, 0), 1e-9);
            // The band-stop's zero pair sits on the unit circle at the
            // geometric centre of the prewarped corners, exp(j w0).
            const double w0 = 2 * std::sqrt(std::tan(kPi * 600 / kRate) *
                                          std::tan(kPi * 4000 / kRate));
            // Turns the angle w0 back into Hz. For 600 and 4000 Hz this gives about 1571 Hz, not
            // the 1549 Hz of the plain geometric mean, since the corners were prewarped first.
            const double matchedCentre = w0 / (2 * kPi) * kRate;
            EXPECT_NEAR(0, response(stop, matchedCentre), 1e-9);
        }
    }
}

TEST(FidlibDesignTest, MatchedButterworthFollowsItsExponentialPoles) {
    // Digital poles exp(s_k) of the Butterworth poles s_k at the prewarped
    // corner, normalised at DC (low-pass) or Nyquist (high-pass).
    const double corner = 2000;
    // The prewarped corner in radians per sample: about 0.2869 for 2000 Hz, where 2 pi f / rate
    // would give 0.2850.
    const double w = 2 * std::tan(kPi * corner / kRate);
    for (int order : {1, 2, 3, 6}) {
        SCOPED_TRACE(order);
        std::vector<std::complex<double>> lowPoles;
        std::vector<std::complex<double>> highPoles;
        for (int k = 0; k < order; ++k) {
            // Poles of the unit Butterworth circle, in the left half plane: order 1 has the single
            // pole -1, order 2 has poles at 135 and 225 degrees.
            const std::complex<double> unit =
                    std::polar(1.0, kPi / 2 + kPi * (2 * k + 1) / (2 * order));
            lowPoles.push_back(std::exp(w * unit));
            // Going from low-pass to high-pass replaces s by its reciprocal, so the pole is w
            // divided by the unit pole instead of multiplied by it.
            highPoles.push_back(std::exp(w / unit));
        }
        // Multiplies the distance ratios of one zero and one pole at a time, each divided by its
        // value at the reference frequency, so the result is 1 there. A zero at 0 has distance 1
        // from every point of the unit circle and so changes nothing, which is how the low-pass
        // without zeros is expressed.
        auto magnitude = [](const std::vector<std::complex<double>>& poles, double hz,
                                 double zero, double reference) {
            const std::complex<double> z = std::polar(1.0, 2 * kPi * hz / kRate);
            const std::complex<double> zRef = std::polar(1.0, 2 * kPi * reference / kRate);
            double value = 1;
            for (const auto& p : poles) {
                value *= std::abs((z - zero) / (z - p)) / std::abs((zRef - zero) / (zRef - p));
            }
            return value;
        };
        Filter low = design(("LpBuZ" + std::to_string(order)).c_str(), corner);
        Filter high = design(("HpBuZ" + std::to_string(order)).c_str(), corner);
        for (double hz : {0.0, corner, kRate / 2}) {
            EXPECT_NEAR(magnitude(lowPoles, hz, 0, 0), response(low, hz), 1e-9) << hz;
            // With the zero at z = 1 the expected value at 0 Hz is exactly 0, and at Nyquist, the
            // reference, it is 1.
            EXPECT_NEAR(magnitude(highPoles, hz, 1, kRate / 2), response(high, hz), 1e-9) << hz;
        }
    }
}

TEST(FidlibDesignTest, WideOddBandDesignsSplitTheRealPole) {
    // A real prototype pole on a band wide against its centre becomes two
    // real poles; a single slot would put a double pole there and miss the
    // corners.
    for (const char* spec : {"BpBe1", "BpBu3", "BpBe5", "BsBu3", "BsBe1"}) {
        SCOPED_TRACE(spec);
        // For a prototype pole at -1 the band transform solves s^2 + B s + c^2 = 0, which has two
        // real roots once B exceeds 2c. The prewarped corners of 100 and 15000 Hz give B of about
        // 1.81 against 2c of about 0.23. The specs are of odd order because only those have a real
        // prototype pole.
        Filter filter = design(spec, 100, 15000);
        EXPECT_NEAR(kHalfPower, response(filter, 100), 1e-6);
        EXPECT_NEAR(kHalfPower, response(filter, 15000), 1e-6);
    }
}

TEST(FidlibDesignTest, ButterworthBesselCrossMovesBetweenItsEnds) {
    Filter butterworth = design("LpBu4", 1000);
    Filter bessel = design("LpBe4", 1000);
    // The argument is the percentage of Bessel in the mix, so 0 has to reproduce LpBu4 and 100 has
    // to reproduce LpBe4.
    Filter atZero = design("LpBuBe4/0", 1000);
    Filter atHundred = design("LpBuBe4/100", 1000);
    Filter half = design("LpBuBe4/50", 1000);
    for (double hz : {0.0, 300.0, 1000.0, 2500.0, 9000.0, 22050.0}) {
        SCOPED_TRACE(hz);
        EXPECT_NEAR(response(butterworth, hz), response(atZero, hz), 1e-12);
        EXPECT_NEAR(response(bessel, hz), response(atHundred, hz), 1e-12);
    }
    EXPECT_NEAR(1, response(half, 0), 1e-12);
    EXPECT_NEAR(0, response(half, kRate / 2), 1e-12);
    // Between the two at 2.5 kHz, where Butterworth falls faster.
    EXPECT_LT(response(butterworth, 2500), response(half, 2500));
    EXPECT_LT(response(half, 2500), response(bessel, 2500));
}

TEST(FidlibDesignTest, ResonatorsPlaceTheirPoleAtTheRadiusOfTheirQ) {
    const double hz = 1000;
    const double theta = 2 * kPi * hz / kRate;
    for (double q : {2.0, 10.0, 50.0}) {
        SCOPED_TRACE(q);
        // A higher Q moves the pole closer to the unit circle: at 1000 Hz a Q of 10 gives a radius
        // of about 0.9929, and a Q of 2 about 0.9650.
        const double radius = std::exp(-theta / (2 * q));
        Filter band = design(("BpRe/" + std::to_string(q)).c_str(), hz);
        // gain, 'I' 1 -2a a^2+b^2, 'F' 1 0 -1
        const FidFilter* iir = fid_next(band.get());
        ASSERT_EQ(FID_IIR, iir->type);
        // The poles are a conjugate pair, so the last denominator coefficient is their product,
        // the radius squared.
        EXPECT_NEAR(radius * radius, iir->coef[2], 1e-12);
        // The pole's angle is chosen so that the response has no phase at
        // the resonance.
        const std::complex<double> z = std::polar(1.0, theta);
        const std::complex<double> h =
                (z * z - 1.0) / (z * z + iir->coef[1] * z + iir->coef[2]);
        // No phase at the resonance means that the response is a real number there, so the
        // imaginary part has to vanish against the real one.
        EXPECT_LT(std::abs(h.imag() / h.real()), 1e-9);
        EXPECT_NEAR(0, response(band, 0), 1e-12);
        EXPECT_NEAR(0, response(band, kRate / 2), 1e-12);
        EXPECT_GT(response(band, hz), response(band, hz * 0.9));
        EXPECT_GT(response(band, hz), response(band, hz * 1.1));

        Filter stop = design(("BsRe/" + std::to_string(q)).c_str(), hz);
        EXPECT_NEAR(0, response(stop, hz), 1e-9);
        EXPECT_NEAR(radius * radius, fid_next(stop.get())->coef[2], 1e-12);

        // All-pass: the zeros mirror the pole, leaving 1 / radius^2 flat.
        Filter all = design(("ApRe/" + std::to_string(q)).c_str(), hz);
        // The response is flat but not 1: for Q 2 it is about 1.074 at each of the three points.
        // Code that wants unit gain has to scale it.
        for (double at : {0.0, hz, kRate / 2}) {
            EXPECT_NEAR(1 / (radius * radius), response(all, at), 1e-9) << at;
        }
    }
    // Q 0: the pole on the unit circle, so the resonance has no bound.
    Filter infinite = design("BpRe/0", hz);
    EXPECT_NEAR(1, fid_next(infinite.get())->coef[2], 1e-15);
    EXPECT_GT(response(infinite, hz), 1e9);
}

TEST(FidlibDesignTest, ProportionalIntegralFilters) {
    const double hz = 1000;
    // The prewarped corner, used in both forms of the filter. The angle w below is not prewarped
    // and only says where on the unit circle the response is taken.
    const double a = 2 * std::tan(kPi * hz / kRate); // 2 pi f'
    const double w = 2 * kPi * hz / kRate;
    Filter pi = design("Pi", hz);
    // (s + a) / s through the bilinear transform, scaled by 2 / (2 + a).
    EXPECT_TRUE(std::isinf(response(pi, 0)));
    // At the corner s equals j a, so (s + a) / s has magnitude sqrt(2), times the scale 2 / (2 +
    // a). At Nyquist s is infinite and the fraction is 1, which leaves the scale alone, about
    // 0.933. At DC the pole at z = 1 makes the response infinite.
    EXPECT_NEAR(std::sqrt(2.0) * 2 / (2 + a), response(pi, hz), 1e-12);
    EXPECT_NEAR(2 / (2 + a), response(pi, kRate / 2), 1e-12);

    Filter piz = design("PiZ", hz);
    const std::complex<double> z = std::polar(1.0, w);
    EXPECT_TRUE(std::isinf(response(piz, 0)));
    // The matched form puts its zero at exp(-a) and its pole at 1, and applies no further scale.
    // At Nyquist z is -1, which gives (1 + exp(-a)) / 2, about 0.9335.
    EXPECT_NEAR(std::abs((z - std::exp(-a)) / (z - 1.0)), response(piz, hz), 1e-12);
    EXPECT_NEAR((1 + std::exp(-a)) / 2, response(piz, kRate / 2), 1e-12);
}

TEST(FidlibDesignTest, BiquadsMeetTheirClosedFormGains) {
    const double hz = 2000;
    const double q = 0.7;
    const double gainDb = 6;
    // Peaking gains are met at the centre frequency, shelf gains at the far end with half the
    // decibels at the corner: 6 dB is a factor of about 1.995 and 3 dB about 1.413. An order
    // multiplies whole sections, so HsBq3 reaches g cubed, or 18 dB, and LpBq2 falls to 0.49 at
    // its corner.
    const double g = std::pow(10.0, gainDb / 20); // amplitude of gainDb
    const double halfG = std::pow(10.0, gainDb / 40);
    struct Case {
        const char* spec;
        double dc, atF0, nyquist;
    };
    const Case cases[] = {
            {"LpBq/0.7", 1, q, 0},
            {"LpBq2/0.7", 1, q * q, 0},
            {"HpBq/0.7", 0, q, 1},
            {"BpBq/0.7", 0, 1, 0},
            {"BsBq/0.7", 1, 0, 1},
            {"ApBq/0.7", 1, 1, 1},
            {"PkBq/0.7/6", 1, g, 1},
            {"LsBq/1/6", g, halfG, 1},
            {"HsBq/1/6", 1, halfG, g},
            {"HsBq3/1/6", 1, halfG * halfG * halfG, g * g * g},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        Filter filter = design(c.spec, hz);
        EXPECT_NEAR(c.dc, response(filter, 0), 1e-9);
        EXPECT_NEAR(c.atF0, response(filter, hz), 1e-9);
        EXPECT_NEAR(c.nyquist, response(filter, kRate / 2), 1e-9);
    }
    // An order repeats the group of elements.
    EXPECT_EQ(3 * shape(design("LpBq/0.7", hz)).size(), shape(design("LpBq3/0.7", hz)).size());
}

TEST(FidlibDesignTest, WindowsAverageToOneAndFallToHalfPowerAtTheirCorner) {
    struct Case {
        // The half length of the window in samples is k * rate / corner, and v gives the weight i
        // samples from the centre. The centre weight is 1 for each of these windows, which is why
        // the sum below starts at 1 and counts the other taps twice.
        const char* spec;
        double k;
        double (*v)(int i, double w);
    };
    const Case cases[] = {
            {"LpBl", 0.4109205,
                    [](int i, double w) {
                        return 0.42 + 0.5 * std::cos(i * kPi / w) + 0.08 * std::cos(2 * i * kPi / w);
                    }},
            {"LpHm", 0.3262096, [](int i, double w) { return 0.54 + 0.46 * std::cos(i * kPi / w); }},
            {"LpHn", 0.360144, [](int i, double w) { return 0.5 + 0.5 * std::cos(i * kPi / w); }},
            {"LpBa", 0.3189435, [](int i, double w) { return 1 - i / w; }},
    };
    for (const Case& c : cases) {
        for (double hz : {300.0, 1000.0, 2500.0}) {
            SCOPED_TRACE(std::string(c.spec) + " " + std::to_string(hz));
            // Expected: the window's own transform, 1 + 2 sum v(i) cos(2 pi f i),
            // divided by its value at 0.
            const double w = c.k * kRate / hz;
            auto transform = [&](double f) {
                double sum = 1;
                for (int i = 1; i <= static_cast<int>(w); ++i) {
                    sum += 2 * c.v(i, w) * std::cos(2 * kPi * f / kRate * i);
                }
                return sum;
            };
            Filter filter = design(c.spec, hz);
            ASSERT_EQ(1u, shape(filter).size());
            // LpHn at 1000 Hz has a half length of 15.88, cut to 15 taps on each side of the
            // centre, so the filter has 31.
            EXPECT_EQ(2 * static_cast<int>(w) + 1, filter->count);
            EXPECT_NEAR(1, response(filter, 0), 1e-12);
            EXPECT_NEAR(std::abs(transform(hz) / transform(0)), response(filter, hz), 1e-12);
            EXPECT_NEAR(std::abs(transform(kRate / 2) / transform(0)),
                    response(filter, kRate / 2), 1e-12);
            // The constant k places half power at the corner only approximately, so this tolerance
            // is much wider than that of the comparisons with the window's own transform.
            EXPECT_NEAR(kHalfPower, response(filter, hz), 0.01);
        }
    }
    // A corner above K: a single tap of 1, which flattens to a gain alone.
    Filter single = design("LpHn/20000");
    // 0.360144 * 44100 / 20000 is about 0.79, so no tap fits beside the centre one.
    ASSERT_EQ(1, single->count);
    EXPECT_EQ(1.0, single->coef[0]);
    // No coefficients are asked for, so the array is not filled and the whole filter is the
    // returned gain.
    double unused[1];
    EXPECT_EQ(1.0, fid_design_coef(unused, 0, "LpHn/20000", kRate, -1, -1, 0));
}

TEST(FidlibDesignTest, AutoAdjustMovesTheDesignToHalfPowerAtTheCorners) {
    for (const char* spec : {"LpBl/=1000", "LpBe4/=1000", "HpBe2/=1000"}) {
        SCOPED_TRACE(spec);
        Filter filter = design(spec);
        const double r = response(filter, 1000);
        // The two bounds lie about 3.54e-7 below and above half power, which is a relative error
        // of 5e-7. The lower bound is included and the upper one is not.
        EXPECT_GE(r, 0.7071064276331575);
        EXPECT_LT(r, 0.7071071347399387);
    }
    // The adjust flag also comes with the default frequency.
    Filter byDefault = design("LpHm", 1000, -1, 1);
    EXPECT_NEAR(kHalfPower, response(byDefault, 1000), 1e-6);

    for (const char* spec : {"BpBe4/=600-4000", "BsBe2/=600-4000"}) {
        SCOPED_TRACE(spec);
        // Both corners have to be corrected together, since moving one edge of a band also changes
        // the response at the other.
        Filter filter = design(spec);
        EXPECT_NEAR(kHalfPower, response(filter, 600), 4.99e-7);
        EXPECT_NEAR(kHalfPower, response(filter, 4000), 4.99e-7);
    }
}

TEST(FidlibDesignTest, StackFilterOfOrderZeroIsAnEmptyListWithUnitResponse) {
    // The element descriptions travel as C varargs, so a coefficient has to be written as a
    // double, 2.0 and not 2; an int in its place would be undefined behaviour.
    Filter empty(stack_filter(0, 1, 1, FID_FIR, 0, 1, 2.0));
    EXPECT_EQ(0, empty->type);
    // The response is a product over the elements, and with none of them it stays 1.
    EXPECT_EQ(1.0, fid_response(empty.get(), 0.1));
    Filter twice(stack_filter(2, 1, 2, FID_IIR, 0, 2, 1.0, -0.5));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{FID_IIR, 2}, {FID_IIR, 2}}), shape(twice));
    EXPECT_NEAR(4, fid_response(twice.get(), 0), 1e-12); // 1 / (1 - 0.5)^2
}

TEST(FidlibCoefTest, BesselFourthOrderFlattensToItsDenominators) {
    // LpBe4: gain, then two sections 'I' 1 a1 a2 and 'F' 1 2 1.
    Filter filter = design("LpBe4", 600);
    EXPECT_EQ((std::vector<std::pair<int, int>>{
                      {FID_FIR, 1}, {FID_IIR, 3}, {FID_FIR, 3}, {FID_IIR, 3}, {FID_FIR, 3}}),
            shape(filter));
    const FidFilter* first = fid_next(filter.get());
    // Two steps, because the FIR of the first section stands between the two IIR elements.
    const FidFilter* second = fid_next(fid_next(first));
    double coef[4];
    const double gain = fid_design_coef(coef, 4, "LpBe4", kRate, 600, 0, 0);
    // a2 then a1 of each section; the gain includes the design's gain.
    EXPECT_DOUBLE_EQ(first->coef[2], coef[0]);
    EXPECT_DOUBLE_EQ(first->coef[1], coef[1]);
    EXPECT_DOUBLE_EQ(second->coef[2], coef[2]);
    EXPECT_DOUBLE_EQ(second->coef[1], coef[3]);
    EXPECT_DOUBLE_EQ(filter->coef[0], gain);
    // With the fixed numerators 1 2 1 the gain makes DC exactly 1.
    const double dc = gain * 16 / ((1 + coef[1] + coef[0]) * (1 + coef[3] + coef[2]));
    // At DC z is 1, so each numerator sums to 1 + 2 + 1 = 4 and the two together give the 16
    // above.
    EXPECT_NEAR(1, dc, 1e-12);

    double band[8];
    // Four sections of two coefficients each: the band-pass has twice the sections of LpBe4.
    fid_design_coef(band, 8, "BpBe4", kRate, 600, 4000, 0);
    Filter bandFilter = design("BpBe4", 600, 4000);
    // A middle term of -2 puts a double zero at DC, +2 one at Nyquist. These numerators are fixed
    // and do not appear in the flat array, so code that applies the array has to use them in this
    // same order.
    std::vector<double> numerators;
    for (const FidFilter* ff = bandFilter.get(); ff->type; ff = fid_next(ff)) {
        if (ff->type == FID_FIR && ff->count == 3) {
            numerators.push_back(ff->coef[1]);
        }
    }
    EXPECT_EQ((std::vector<double>{-2, -2, 2, 2}), numerators);
}

TEST(FidlibCoefTest, VariableNumeratorCoefficientsFollowTheirDenominators) {
    // Band-stop (map 5): per section a2, a1, then the FIR's middle term.
    Filter filter = design("BsBu2", 600, 4000);
    double coef[6];
    // Two sections of three values. Unlike the low-pass above, the middle term of the numerator
    // depends on the frequencies here, so it has to be part of the array.
    fid_design_coef(coef, 6, "BsBu2", kRate, 600, 4000, 0);
    const FidFilter* iir = fid_next(filter.get());
    const FidFilter* fir = fid_next(iir);
    EXPECT_DOUBLE_EQ(iir->coef[2], coef[0]);
    EXPECT_DOUBLE_EQ(iir->coef[1], coef[1]);
    EXPECT_DOUBLE_EQ(fir->coef[1], coef[2]);
    // A biquad's IIR does not start with 1: it is divided through.
    double biquad[2];
    const double gain = fid_design_coef(biquad, 2, "LpBq/0.7", kRate, 2000, -1, 0);
    Filter lp = design("LpBq/0.7", 2000);
    const FidFilter* lpIir = lp.get();
    EXPECT_DOUBLE_EQ(lpIir->coef[2] / lpIir->coef[0], biquad[0]);
    EXPECT_DOUBLE_EQ(lpIir->coef[1] / lpIir->coef[0], biquad[1]);
    // The third element of the list is the gain, and it is divided by the leading IIR coefficient
    // just like the others.
    EXPECT_DOUBLE_EQ(fid_next(fid_next(lpIir))->coef[0] / lpIir->coef[0], gain);
}

TEST(FidlibMatchTest, SpecStringsSelectTheirRowAndValues) {
    struct Case {
        const char* spec;
        double defaultF0, defaultF1;
        // The row the matcher chose in its format table. The number follows the order of the rows,
        // so inserting one shifts the values expected for the rows after it.
        int format;
        // A format with an optional order gives 1 when the spec leaves it out, as for LpBq, and a
        // format without any order gives 0, as for Pi.
        int order;
        // With a single-frequency format f1 comes out as 0 even when its default was -1, as the
        // LpCh6 case shows.
        double f0, f1;
        int adjust;
        std::vector<double> args;
    };
    const Case cases[] = {
            {"LpBe4", 600, 0, 5, 4, 600, 0, 0, {}},
            {"LpBeZ4", 600, 0, 17, 4, 600, 0, 0, {}},
            {"BpBe4", 600, 4000, 7, 4, 600, 4000, 0, {}},
            {"BpBe4/600-600", -1, -1, 7, 4, 600, 600, 0, {}},
            {"LpBe4/=1000", -1, -1, 5, 4, 1000, 0, 1, {}},
            {"BpBu2/=100.25-200.5", -1, -1, 11, 2, 100.25, 200.5, 1, {}},
            {"LpBq/0.7/1000", -1, -1, 30, 1, 1000, 0, 0, {0.7}},
            {"LpBq2/0.7/1000", -1, -1, 30, 2, 1000, 0, 0, {0.7}},
            {"PkBq/1.5/-6/1000", -1, -1, 35, 1, 1000, 0, 0, {1.5, -6}},
            {"LpBuBe3/25/800", -1, -1, 29, 3, 800, 0, 0, {25}},
            {"LpCh6/-0.5", 900, -1, 13, 6, 900, 0, 0, {-0.5}},
            {"Pi", 50, -1, 3, 0, 50, 0, 0, {}},
            {"PiZ/50", -1, -1, 4, 0, 50, 0, 0, {}},
            {"ApRe/0/440", -1, -1, 2, 0, 440, 0, 0, {0}},
            {"LpBa/1000", -1, -1, 41, 0, 1000, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        SpecMatch m{};
        m.spec = c.spec;
        m.default_f0 = c.defaultF0;
        m.default_f1 = c.defaultF1;
        char* error = match_spec_string(&m);
        ASSERT_EQ(nullptr, error) << error;
        EXPECT_EQ(c.format, m.format_index);
        EXPECT_EQ(c.order, m.order);
        EXPECT_EQ(c.f0, m.f0);
        EXPECT_EQ(c.f1, m.f1);
        EXPECT_EQ(c.adjust, m.adjust);
        // Only the first arg_count entries of args belong to the match.
        EXPECT_EQ(c.args, std::vector<double>(m.args, m.args + m.arg_count));
    }
}

TEST(FidlibMatchTest, MatcherErrorsNameTheSpecString) {
    struct Case {
        const char* spec;
        const char* error;
    };
    const Case cases[] = {
            {"LpBe0", "Bad order 0 in spec-string \"LpBe0\""},
            {"LpBe-2", "Bad order -2 in spec-string \"LpBe-2\""},
            {"LpBe", "Bad match of spec-string \"LpBe\" to format \"LpBe#O/#F\""},
            {"Xy4", "Spec-string \"Xy4\" matches no known format"},
            // The first row's format is not used up.
            {"", "Bad match of spec-string \"\" to format \"BpRe/#V/#F\""},
            {"BpBe4/4000-600", "Backwards frequency range in spec-string \"BpBe4/4000-600\""},
            {"BpBe4/600", "Bad match of spec-string \"BpBe4/600\" to format \"BpBe#O/#R\""},
            {"LpBq/x/1000", "Spec-string \"LpBq/x/1000\" matches no known format"},
            {"LpBq//1000", "Bad match of spec-string \"LpBq//1000\" to format \"LpBq#o/#V/#F\""},
            // Characters after a complete format are not ignored.
            {"LpBe4/1000x", "Bad match of spec-string \"LpBe4/1000x\" to format \"LpBe#O/#F\""},
            // Numbers must be finite.
            {"LpBe4/=nan", "Bad match of spec-string \"LpBe4/=nan\" to format \"LpBe#O/#F\""},
            {"LpBe4/-inf", "Bad match of spec-string \"LpBe4/-inf\" to format \"LpBe#O/#F\""},
            {"LpBe4/1e999", "Bad match of spec-string \"LpBe4/1e999\" to format \"LpBe#O/#F\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        SpecMatch m{};
        m.spec = c.spec;
        // With a default frequency supplied, a case without one fails for the reason it lists and
        // not for a missing frequency.
        m.default_f0 = 1000;
        m.default_f1 = -1;
        // The message is allocated by the matcher and belongs to the caller.
        std::unique_ptr<char, FreeDeleter> error(match_spec_string(&m));
        ASSERT_NE(nullptr, error);
        EXPECT_STREQ(c.error, error.get());
    }
    SpecMatch noDefault{};
    noDefault.spec = "BpBe4";
    // One default is not enough for a band filter: f1 is still -1, so the frequencies count as
    // omitted.
    noDefault.default_f0 = 600;
    noDefault.default_f1 = -1;
    std::unique_ptr<char, FreeDeleter> error(match_spec_string(&noDefault));
    EXPECT_STREQ("Frequency omitted from filter-spec, and no default provided", error.get());
}

TEST(FidlibMatchTest, DescriptionsFillInOrderFrequenciesAndArguments) {
    EXPECT_EQ("Lowpass Bessel filter, order 4, -3.01dB frequency 600", describe("LpBe4", 600));
    EXPECT_EQ("Bandpass Bessel filter, order 4, -3.01dB frequencies 600-4000",
            describe("BpBe4", 600, 4000));
    EXPECT_EQ("Peaking biquad filter, order 2, Q=0.5, dBgain=-3.5, frequency 1000.5",
            describe("PkBq2/0.5/-3.5/1000.5"));
    EXPECT_EQ("Lowpass Butterworth-Bessel 30% cross, order 2, -3.01dB frequency 800",
            describe("LpBuBe2/30/800"));
}

// Sets LC_NUMERIC to a decimal-comma locale for the scope.
class CommaLocale {
  public:
    CommaLocale() {
        // A null name only queries the locale. The returned text may be overwritten by the next
        // setlocale call, so it is copied before the loop changes anything.
        m_previous = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                // A locale that can be set is not enough; it must really use a comma. When no name
                // qualifies, active() stays false and the test has to check it.
                m_active = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
                if (m_active) {
                    break;
                }
            }
        }
    }
    // Runs when an assertion leaves the test early too, so the tests that follow do not inherit
    // the comma.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
    bool active() const {
        return m_active;
    }

  private:
    std::string m_previous;
    bool m_active = false;
};

TEST(FidlibLocaleTest, SpecNumbersReadTheSameUnderADecimalCommaLocale) {
    const CommaLocale locale;
    ASSERT_TRUE(locale.active())
            << "no decimal-comma locale installed (tools/install-deps installs locales-all)";
    // The locale is really in force: the C library's own conversion stops
    // at the point.
    EXPECT_EQ(1000.0, std::strtod("1000.5", nullptr));

    SpecMatch m{};
    m.spec = "LpCh4/-0.25/1000.5";
    m.default_f0 = -1;
    m.default_f1 = -1;
    ASSERT_EQ(nullptr, match_spec_string(&m));
    EXPECT_EQ(1000.5, m.f0);
    ASSERT_EQ(1, m.arg_count);
    EXPECT_EQ(-0.25, m.args[0]);
    // A comma is no decimal point in a spec string.
    SpecMatch comma{};
    comma.spec = "LpBe4/1000,5";
    std::unique_ptr<char, FreeDeleter> error(match_spec_string(&comma));
    EXPECT_NE(nullptr, error);

    EXPECT_EQ("Lowpass Chebyshev filter, order 4, passband ripple -0.25dB, -3.01dB frequency "
              "1000.5",
            describe("LpCh4/-0.25/1000.5"));
    double coef[4];
    double underComma = fid_design_coef(coef, 4, "LpBe4/1000.5", kRate, -1, -1, 0);
    // Both designs have to run while the object lives: the first under the comma, the second under
    // the C locale. The destructor then restores the setting from before the test.
    std::setlocale(LC_NUMERIC, "C");
    double coefC[4];
    double underC = fid_design_coef(coefC, 4, "LpBe4/1000.5", kRate, -1, -1, 0);
    EXPECT_EQ(underC, underComma);
    // Compares the bytes, so even a difference in the last bit would show.
    EXPECT_EQ(0, std::memcmp(coef, coefC, sizeof(coef)));
}

// Every failure ends the process with status 1 and one line on stderr.
class FidlibFatalTest : public testing::Test {
  protected:
    void SetUp() override {
        // This style starts the test program anew for a death test instead of only forking, so the
        // child does not depend on the state of other threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

struct FatalCase {
    const char* spec;
    double f0, f1;
    // Searched for in the output as a regular expression, so part of the line is enough, and a new
    // case has to escape characters that are special there.
    const char* message;
};

void expectFatal(const FatalCase& c) {
    SCOPED_TRACE(c.spec);
    // The free is reached only if the design returns, and then the expected exit has not happened
    // and the check fails.
    EXPECT_EXIT(std::free(fid_design_filter(c.spec, kRate, c.f0, c.f1, 0, nullptr)),
            testing::ExitedWithCode(1), std::string("fidlib error: ") + c.message);
}

TEST_F(FidlibFatalTest, MalformedSpecStringsEndWithTheirMessage) {
    // Has to outlive the cases, since one of them keeps a pointer into its text.
    const std::string longSpec(3000, 'Q');
    const FatalCase cases[] = {
            {"LpBe", 1000, -1, "Bad match of spec-string \"LpBe\" to format \"LpBe#O/#F\""},
            {"Xy4", 1000, -1, "Spec-string \"Xy4\" matches no known format"},
            {"LpBe0", 1000, -1, "Bad order 0 in spec-string"},
            {"LpBe4", -1, -1, "Frequency omitted from filter-spec, and no default provided"},
            {"LpBe4/30000", -1, -1,
                    "Frequency of 30000Hz out of range with sampling rate of 44100Hz"},
            // A default that is no number fails the range check too.
            {"LpBe4", NAN, -1, "Frequency of nanHz out of range"},
            {"LpCh4/0", 1000, -1, "Chebyshev ripple in dB should be -ve"},
            // A message longer than the buffer is cut, not overrun.
            {longSpec.c_str(), -1, -1, "strdupf exceeded buffer"},
    };
    for (const FatalCase& c : cases) {
        expectFatal(c);
    }
    // LpBe4 needs two sections of two coefficients. The array has room for 5, so the call that
    // passes 5 states a wrong count but not more space than there is.
    double coef[5];
    EXPECT_EXIT(fid_design_coef(coef, 3, "LpBe4", kRate, 600, 0, 0), testing::ExitedWithCode(1),
            "Given 3, expecting 4");
    EXPECT_EXIT(fid_design_coef(coef, 5, "LpBe4", kRate, 600, 0, 0), testing::ExitedWithCode(1),
            "Given 5, expecting 4");
    // Exactly half the rate passes.
    std::free(fid_design_filter("LpBu2/22050", kRate, -1, -1, 0, nullptr));
}

TEST_F(FidlibFatalTest, OrdersOutsideTheTablesEndBeforeAnyTableIsRead) {
    // Most cases lie just past a limit, such as 11 against 10 or 33 against 32; the huge orders
    // check that a number beyond the range of int does not wrap round to a small one.
    const FatalCase cases[] = {
            {"LpBe11", 1000, -1, "Maximum Bessel order is 10"},
            {"BsBeZ11", 600, 4000, "Maximum Bessel order is 10"},
            {"LpBuBe11/50", 1000, -1, "Maximum Bessel order is 10"},
            // Far too large to be an int: clamped, so it still reaches the check.
            {"LpBe99999999999999", 1000, -1, "Maximum Bessel order is 10"},
            {"LpBu65", 1000, -1, "Maximum butterworth/chebyshev order is 64"},
            {"HpCh99999999999999/-1", 1000, -1, "Maximum butterworth/chebyshev order is 64"},
            {"BpBu33", 600, 4000, "Maximum order for bandpass filters is 32"},
            {"BsCh33/-1", 600, 4000, "Maximum order for bandstop filters is 32"},
            // A biquad or window whose list could not be allocated at all.
            {"LpBq99999999999999/0.7", 1000, -1, "Out of memory"},
            {"LpBl/0", -1, -1, "Out of memory"},
    };
    for (const FatalCase& c : cases) {
        expectFatal(c);
    }
    // The largest orders that fit are designed.
    for (const char* spec : {"LpBe10", "LpBu64", "BpBu32", "BsCh32/-1"}) {
        // The low-pass specs ignore the second frequency, so one pair serves them all. This runs
        // in the test process itself, and a refused order would end the whole run.
        std::free(fid_design_filter(spec, kRate, 600, 4000, 0, nullptr));
    }
}

} // namespace
