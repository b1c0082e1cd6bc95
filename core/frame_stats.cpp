// Frame figures: the marks of the frame loop and the named counters.
#include "core/frame_stats.h"

#include <SDL.h>

#include <vector>

namespace frame_stats_detail {
long draw_calls = 0;
long sprites = 0;
}  // namespace frame_stats_detail

namespace {

FrameFigures last;
FrameFigures current;
double frame_started = -1;  // ms; negative before the first frame
double update_started = 0;
double update_ended = 0;

// Frames per second over a window of about a second: frames counted since
// the window opened, and the rate of the last full window.
double fps_window_start = -1;
long fps_frames = 0;
double fps = 0;

struct Counter {
    const char* name;
    StatCounter read;
};
std::vector<Counter>& counters() {
    static std::vector<Counter> table;
    return table;
}

}  // namespace

double frame_stats_now_ms() {
    static const double ms_per_tick = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) * ms_per_tick;
}

const FrameFigures& frame_stats_last() { return last; }
double frame_stats_fps() {
    // Before the first whole second: the rate of the last frame alone.
    if (fps == 0 && last.frame_ms > 0) return 1000.0 / last.frame_ms;
    return fps;
}

void frame_stats_frame_start() {
    const double now = frame_stats_now_ms();
    if (frame_started >= 0) {
        current.frame_ms = now - frame_started;
        current.draw_calls = frame_stats_detail::draw_calls;
        current.sprites = frame_stats_detail::sprites;
        last = current;
    }
    current = FrameFigures();
    frame_stats_detail::draw_calls = 0;
    frame_stats_detail::sprites = 0;
    frame_started = now;
    update_started = now;

    if (fps_window_start < 0) fps_window_start = now;
    ++fps_frames;
    if (now - fps_window_start >= 1000.0) {
        fps = static_cast<double>(fps_frames) * 1000.0 / (now - fps_window_start);
        fps_window_start = now;
        fps_frames = 0;
    }
}

void frame_stats_update_done() {
    update_ended = frame_stats_now_ms();
    current.update_ms = update_ended - update_started;
}

void frame_stats_frame_done() { current.swap_ms = frame_stats_now_ms() - update_ended; }

void frame_stats_add_render_time(double ms) { current.render_ms += ms; }

void frame_stats_add_counter(const char* name, StatCounter counter) {
    for (Counter& c : counters())
        if (c.name == name) {
            c.read = counter;
            return;
        }
    counters().push_back(Counter{name, counter});
}

size_t frame_stats_counter_count() { return counters().size(); }
const char* frame_stats_counter_name(size_t i) { return counters()[i].name; }
double frame_stats_counter_value(size_t i) { return counters()[i].read(); }
