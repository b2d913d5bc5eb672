/*
 * Eases a time fraction along a cubic bezier whose ends are fixed at 0 and 1. The x controls turn
 * the time into the curve parameter u, by Newton steps or else by bisection, and the y controls
 * turn u into the result.
 */
#include "quillmere_core/motion/easing.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere::core {
namespace {

double bezier_at(double u, double c1, double c2) {
    double v = 1.0 - u;
    return 3.0 * u * v * v * c1 + 3.0 * u * u * v * c2 + u * u * u;
}

}  // namespace

double bezier_ease(const BezierControls& controls, double t) {
    double x1 = controls[0] / 1000.0;
    double y1 = controls[1] / 1000.0;
    double x2 = controls[2] / 1000.0;
    double y2 = controls[3] / 1000.0;
    t = std::clamp(t, 0.0, 1.0);
    // The ends return exactly, without the solver's error.
    if (t == 0.0 || t == 1.0) return t;

    double u = t;
    double error = bezier_at(u, x1, x2) - t;
    if (std::fabs(error) < 1e-9) return bezier_at(u, y1, y2);
    for (int step = 0; step < 8; ++step) {
        double v = 1.0 - u;
        double slope = 3.0 * v * v * x1 + 6.0 * u * v * (x2 - x1) + 3.0 * u * u * (1.0 - x2);
        if (std::fabs(slope) < 1e-6) break;
        u = std::clamp(u - error / slope, 0.0, 1.0);
        error = bezier_at(u, x1, x2) - t;
        if (std::fabs(error) < 1e-9) return bezier_at(u, y1, y2);
    }
    // Newton gave up (flat slope or no convergence): bisection always lands.
    double lo = 0.0;
    double hi = 1.0;
    double mid = 0.5;
    for (int round = 0; round < 60; ++round) {
        // The root stays between lo and hi as long as x rises with u, which x controls within 0 to
        // 1000 ensure.
        mid = (lo + hi) / 2.0;
        if (bezier_at(mid, x1, x2) < t) lo = mid;
        else hi = mid;
    }
    return bezier_at(mid, y1, y2);
}

}  // namespace quillmere::core
