// Bunnymark: N sprites bouncing under gravity inside the 1280 x 720 window,
// every one moved each frame by one script coroutine (the world's
// pre_render) that writes its game object's position; each game object
// carries a CStaticSprite. Two sizes: "large" sprites of 26 x 37 px (pixels
// dominate) and "small" ones of 3 x 4 px (per-sprite costs dominate).
// The same scene as a game folder run by the real executable, side by side
// with LÖVE, is the bunnymark workload of bench/vs_love.sh; this harness
// drives frames itself, with a fixed 16 ms a frame.
//
// Needs an X server: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_bunnymark N large|small [frames]
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_bunnymark max60 large|small
// The first form settles the scene for 30 frames and prints
//   zinder bunnymark N SIZE fps=<frames per second> faults_per_frame=<f>
// over the next `frames` frames (300 by default): fps from the wall clock,
// faults_per_frame the minor page faults of the whole process (the GL
// driver's included) per frame. The second prints
//   zinder bunnymark max60 SIZE n=<largest N holding 60 fps>
// found by doubling N until a scene falls under 60 fps, then bisecting to
// within 2%.
//
// Frames run as the entry runs them (begin_frame: clear and event pump;
// Game::update(16); end_frame: swap), through the same start-up (lib_init)
// as the executable.
#include <stb/stb_image_write.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window_bench.h"

namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

constexpr unsigned kArenaSize = 1u << 20;  // as the engine's window renderer

// `big` is set by the program before each make_scene. The motion is done in
// a y-down box, as LÖVE draws, and flipped when placed: the pictures land
// where LÖVE puts them.
const char kInit[] =
    "function game_init() end\n"
    "function make_scene(n)\n"
    "  local w = game:create_world()\n"
    "  w:gravity({0, 0})\n"
    "  local name = big and 'bunny' or 'speck'\n"
    "  local entry = game:atlas_entry(game:atlas(name), name)\n"
    "  local bw, bh = 3, 4\n"
    "  if big then bw, bh = 26, 37 end\n"
    "  local maxx, maxy = 1280 - bw, 720 - bh\n"
    "  local gos, xs, ys, vxs, vys = {}, {}, {}, {}, {}\n"
    "  for i = 1, n do\n"
    "    local go = w:create_go()\n"
    "    go:add_component('CStaticSprite', {entry = entry})\n"
    "    gos[i] = go\n"
    "    xs[i] = (i * 37) % maxx\n"
    "    ys[i] = (i * 91) % maxy\n"
    "    vxs[i] = (i % 19) * 0.5 - 4.5\n"
    "    vys[i] = (i % 23) * 0.4 - 4.4\n"
    "  end\n"
    "  local p = {0, 0}\n"
    "  local hw, top = bw / 2, 720 - bh / 2\n"
    "  w:pre_render(coroutine.create(function()\n"
    "    while true do\n"
    "      for i = 1, n do\n"
    "        local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i] + 0.5\n"
    "        if x > maxx then x = maxx; vx = -vx elseif x < 0 then x = 0; vx = -vx end\n"
    "        if y > maxy then y = maxy; vy = -vy elseif y < 0 then y = 0; vy = 0 end\n"
    "        xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy\n"
    "        p[1] = x + hw\n"
    "        p[2] = top - y\n"
    "        gos[i]:pos(p)\n"
    "      end\n"
    "      coroutine.yield()\n"
    "    end\n"
    "  end))\n"
    "  return w\n"
    "end\n";

// A 26 x 37 bunny-ish shape: opaque body, transparent corners (so the
// blend does real work at the edges).
window_bench::Picture bunny() {
    const int w = 26, h = 37;
    window_bench::Picture p{"bunny", w, h, std::vector<unsigned char>(size_t(w * h * 4))};
    for (int i = 0; i < w * h; ++i) {
        const int x = i % w, y = i / w;
        const bool ear = y < 12 && (x % 13 > 3 && x % 13 < 9);
        const int dx = x - 13, dy = y - 24;
        const bool body = y >= 12 && dx * dx * 144 + dy * dy * 169 <= 144 * 169;
        unsigned char* px = &p.rgba[size_t(i * 4)];
        px[0] = 240;
        px[1] = (ear || body) ? 240 : 0;
        px[2] = (ear || body) ? 235 : 0;
        px[3] = (ear || body) ? 255 : 0;
    }
    return p;
}

window_bench::Bench* open(bool big) {
    window_bench::Bench* b = window_bench::bench("bench_bunnymark", kInit, bunny(), kArenaSize);
    if (!b) exit(1);
    // The small picture beside the large one, in the game folder the
    // harness made current.
    static bool written = false;
    if (!written) {
        const unsigned char speck[3 * 4 * 4] = {200, 80,  40, 255, 200, 80,  40, 255, 200, 80,  40, 255,  //
                                                250, 200, 60, 255, 250, 200, 60, 255, 250, 200, 60, 255,  //
                                                250, 200, 60, 255, 250, 200, 60, 255, 250, 200, 60, 255,  //
                                                200, 80,  40, 255, 200, 80,  40, 255, 200, 80,  40, 255};
        stbi_write_png("speck.png", 3, 4, 4, speck, 3 * 4);
        written = true;
    }
    lua_pushboolean(b->game->lua, big);
    lua_setglobal(b->game->lua, "big");
    return b;
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

struct Result {
    double fps;
    double faults_per_frame;
};

Result run(window_bench::Bench* b, int n, int settle, int frames) {
    World* w = b->scene(n, settle);
    const long faults = minor_faults();
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < frames; ++i) b->frame(16);
    const double seconds = Seconds(SteadyClock::now() - t0).count();
    const Result r{frames / seconds, double(minor_faults() - faults) / frames};
    b->drop(w);
    return r;
}

bool holds_60(window_bench::Bench* b, int n) {
    const Result r = run(b, n, 10, 60);
    fprintf(stderr, "  %d sprites: %.1f fps\n", n, r.fps);
    return r.fps >= 60.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[2], "large") != 0 && strcmp(argv[2], "small") != 0)) {
        fprintf(stderr, "usage: bench_bunnymark N|max60 large|small [frames]\n");
        return 2;
    }
    const bool big = strcmp(argv[2], "large") == 0;
    window_bench::Bench* b = open(big);
    if (strcmp(argv[1], "max60") == 0) {
        int lo = 0, hi = 1000;
        while (holds_60(b, hi)) {
            lo = hi;
            hi *= 2;
        }
        while (hi - lo > hi / 50) {
            const int mid = (lo + hi) / 2;
            (holds_60(b, mid) ? lo : hi) = mid;
        }
        printf("zinder bunnymark max60 %s n=%d\n", argv[2], lo);
        return 0;
    }
    const int n = atoi(argv[1]);
    const int frames = argc > 3 ? atoi(argv[3]) : 300;
    if (n <= 0 || frames <= 0) {
        fprintf(stderr, "bench_bunnymark: N and frames must be positive\n");
        return 2;
    }
    const Result r = run(b, n, 30, frames);
    printf("zinder bunnymark %d %s fps=%.1f faults_per_frame=%.1f\n", n, argv[2], r.fps, r.faults_per_frame);
    return 0;
}
