// Figures of the frame loop, for the statistics overlay and game:stats():
// where the last frame's time went and what it drew. The game logic marks
// the phases of a frame, the renderer times its render commands, and the
// drawing code counts its sprites and draw calls; the counts of the frame
// being built move to "last frame" when the next one starts, so a reader
// always sees whole frames. Layers above core add their own figures (game
// objects, bodies, particles) as named counters read on demand, so nothing
// is counted unless someone looks.
//
// Main thread only (the non-threaded renderer runs its commands there too).
// Nothing here allocates while frames run: counters are registered at
// start-up into a fixed table that grows only when a layer registers one.
#pragma once

#include <cstddef>

// The figures of one frame, in milliseconds and counts.
struct FrameFigures {
    double frame_ms = 0;   // from the start of this frame's step to the next
    double update_ms = 0;  // the game update: scripts, worlds, and the render pass they ran
    double render_ms = 0;  // the render commands run inside it (drawing the worlds)
    double swap_ms = 0;    // the end of the frame: overlays and the buffer swap
    long sprites = 0;      // sprites drawn
    long draw_calls = 0;   // GL draw calls
};

// The last whole frame, and frames per second over about the last second.
const FrameFigures& frame_stats_last();
double frame_stats_fps();

// The frame loop's marks: a frame starts (the previous one's figures become
// "last"), its update is over, its end (swap) is over. Times are the
// performance counter's.
void frame_stats_frame_start();
void frame_stats_update_done();
void frame_stats_frame_done();

// Counting, from the drawing code.
void frame_stats_add_render_time(double ms);
inline void frame_stats_count_draw();
inline void frame_stats_count_sprites(long n);

// Seconds as the performance counter reads them, for timing a phase.
double frame_stats_now_ms();

// A named figure that a higher layer computes when asked (live game
// objects, bodies, particles). `name` is a static string; registering a
// name again replaces its counter.
using StatCounter = double (*)();
void frame_stats_add_counter(const char* name, StatCounter counter);
size_t frame_stats_counter_count();
const char* frame_stats_counter_name(size_t i);
double frame_stats_counter_value(size_t i);

// ---- inline counting ----------------------------------------------------------

namespace frame_stats_detail {
extern long draw_calls;
extern long sprites;
}  // namespace frame_stats_detail

inline void frame_stats_count_draw() { ++frame_stats_detail::draw_calls; }
inline void frame_stats_count_sprites(long n) { frame_stats_detail::sprites += n; }
