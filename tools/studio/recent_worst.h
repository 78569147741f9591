// The longest frame of the last second, swap to swap, as the window shows
// them: what a hitch at a cut looks like to the person watching. Time the
// studio spends waiting for input (paused, nothing changing) is no frame.
#pragma once

#include <algorithm>
#include <deque>
#include <utility>

class RecentWorst {
public:
    static constexpr double kWindow = 1.0;  // seconds

    // A frame was swapped at `now` (seconds on a steady clock).
    void swapped(double now)
    {
        if (last_ >= 0)
            frames_.emplace_back(now, (now - last_) * 1000.0);
        last_ = now;
        while (!frames_.empty() && frames_.front().first <= now - kWindow)
            frames_.pop_front();
    }
    // Nothing was drawn until `now`: the next frame is timed from here.
    void idle(double now) { last_ = now; }
    // Milliseconds of the longest frame that ended in the second before `now`; -1 when none did.
    double worst(double now) const
    {
        double w = -1;
        for (const auto &f : frames_)
            if (f.first > now - kWindow)
                w = std::max(w, f.second);
        return w;
    }

private:
    double last_ = -1;
    std::deque<std::pair<double, double>> frames_;  // (swapped at, milliseconds)
};
