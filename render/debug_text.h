// The engine's own small text: a monospaced font it carries in its resource
// folder (mono_font.png, 16 x 6 cells for characters 32 to 127), drawn in
// window pixels from the top-left corner. It is what the engine itself
// writes into the window (the error screen, the statistics overlay), so it
// needs nothing from the game: no atlas, no font the game loaded, no camera.
//
// Render side only (the thread that owns the GL context). The font loads on
// first use; when it cannot, nothing is drawn and debug_text_ready says so.
#pragma once

struct Color;

// Loads the font when it has not been; false when it cannot be loaded.
bool debug_text_ready();
// One cell of the font, in pixels (8 x 14 for the engine's own).
int debug_text_cell_width();
int debug_text_cell_height();

// Draws `text` with its top-left corner at (x, y), window pixels from the
// top left, each cell `scale` times its size; '\n' starts a new line and a
// tab moves to the next multiple of eight columns. Characters outside 32 to
// 126 show as '?'. Lines are not wrapped: the caller wraps them.
void debug_text_draw(const char* text, float x, float y, float scale, const Color& color);

// A filled rectangle in the same coordinates, for a panel behind text.
void debug_text_panel(float x, float y, float width, float height, const Color& color);

// Sets up drawing in window pixels over whatever was bound: the window's
// framebuffer, its whole viewport, alpha blending. Call once before the
// draws of a frame.
void debug_text_begin(int window_width, int window_height);
