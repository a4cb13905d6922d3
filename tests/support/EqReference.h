#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

// A reference three-band equaliser written from the audio-EQ cookbook in double
// precision, for checking the plug-in's equalisers against.
namespace EqReference
{
constexpr double pi = 3.14159265358979323846;

struct Settings
{
    double gain[3] { 0.0, 0.0, 0.0 };     // dB, low / mid / high
    double freq[3] { 100.0, 800.0, 3000.0 }; // Hz
    double q = 0.8;
    double level = 0.0;                    // dB
    bool on = true;
};

struct Section
{
    double b0, b1, b2, a1, a2; // a0 divided out
};

inline Section cookbook (int band, const Settings& s, double fs)
{
    const double A = std::pow (10.0, s.gain[band] / 40.0);
    double f = s.freq[band];

    if (band == 2)
        f = std::min (f, 0.45 * fs); // the high shelf never goes above 0.45 fs
    f = std::max (f, 2.0);

    const double w0 = 2.0 * pi * f / fs;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    double b0, b1, b2, a0, a1, a2;

    if (band == 1)
    {
        const double alpha = sw / (2.0 * s.q);
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cw;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cw;
        a2 = 1.0 - alpha / A;
    }
    else
    {
        const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * sw / (2.0 * 0.707);
        const double sign = band == 0 ? 1.0 : -1.0; // the high shelf mirrors the low one

        b0 = A * ((A + 1.0) - sign * (A - 1.0) * cw + twoSqrtAAlpha);
        b1 = sign * 2.0 * A * ((A - 1.0) - sign * (A + 1.0) * cw);
        b2 = A * ((A + 1.0) - sign * (A - 1.0) * cw - twoSqrtAAlpha);
        a0 = (A + 1.0) + sign * (A - 1.0) * cw + twoSqrtAAlpha;
        a1 = -sign * 2.0 * ((A - 1.0) + sign * (A + 1.0) * cw);
        a2 = (A + 1.0) + sign * (A - 1.0) * cw - twoSqrtAAlpha;
    }

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// |H(e^jw)| of the whole equaliser as the caller hears it: the three bands times
// the level when on, the dry signal when off.
inline double magnitude (const Settings& s, double hz, double fs)
{
    if (! s.on)
        return 1.0;

    const auto z1 = std::polar (1.0, -2.0 * pi * hz / fs);
    double m = std::pow (10.0, s.level / 20.0);

    for (int band = 0; band < 3; ++band)
    {
        const auto c = cookbook (band, s, fs);
        m *= std::abs ((c.b0 + z1 * (c.b1 + z1 * c.b2)) / (1.0 + z1 * (c.a1 + z1 * c.a2)));
    }

    return m;
}

struct DirectFormOne
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double process (const Section& c, double x)
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}
