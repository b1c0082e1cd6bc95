// Drawing operations for the layers above render/: the one way world/,
// effects/, ai/, components/ and app/ reach GL, since only render/ and
// platform/ call GL or include its headers (a render test scans the other
// folders' sources to keep it so). Each is a small step over calls that GL
// ES 2.0 and WebGL have as well (gl_point_size alone is desktop GL's), in
// the engine's own terms, so another GL flavour changes render/ alone. The
// program to draw with comes from render/zinder_gl.h (get_program,
// Program::use); textures bind through render/texture.h.
//
// Render side only: call them from render commands and renderables, on the
// thread that owns the GL context. None of them allocates on the heap.
#pragma once

#include <cstddef>
#include <cstdint>

struct Color;
struct GLMemory;
class Matrix44;
class Program;
class Texture;

// What gl_draw_vertices makes of its vertices.
enum Primitive {
    PRIMITIVE_POINTS,      // one point each, gl_point_size across
    PRIMITIVE_LINES,       // pairs: 0-1, 2-3, ...
    PRIMITIVE_LINE_STRIP,  // 0-1-2-...
    PRIMITIVE_LINE_LOOP,   // the strip closed back to 0
    PRIMITIVE_TRIANGLES,   // triples: 0 1 2, 3 4 5, ...
};

// ---- Target ----------------------------------------------------------------
void gl_viewport(int x, int y, int width, int height);  // the target's pixels drawn into; (x, y) bottom-left
void gl_clear_to(const Color& c);                // the whole target to c; the frames' clear colour stays
void gl_bind_framebuffer(uint32_t framebuffer);  // draws into a framebuffer object; 0: the window

// ---- Textures and framebuffer objects --------------------------------------
// Storage: binds the texture (made first when it has no name) and gives it
// width x height RGB texels, contents undefined, clamped at the edges;
// `filter` is GL's NEAREST (9728) or LINEAR (9729) as scripts give it,
// passed on unchecked. Attach: makes *framebuffer when it is 0 and has it
// draw into `color` (null: into nothing); returns null when the result is
// complete, else the status's name; the window is bound afterwards.
void gl_texture_storage(Texture* texture, int width, int height, int filter);  // (re)allocates a texture
const char* gl_framebuffer_attach(uint32_t* framebuffer,
                                  const Texture* color);  // sets up a framebuffer object
void gl_framebuffer_delete(uint32_t framebuffer);         // deletes one; 0: nothing
const char* framebuffer_status_name(unsigned status);     // a framebuffer status's name; "unknown" for others

// ---- Buffers of the caller's own, outside the streaming ring ---------------
void gl_buffers_create(unsigned* names, int count);        // `count` new buffer names into `names`
void gl_buffers_delete(const unsigned* names, int count);  // deletes them

// ---- Uniforms of the current program, by UniformSlot (one it lacks: fatal) --
void gl_uniform_int(const Program* program, int slot, int value);             // int or sampler (texture unit)
void gl_uniform_float(const Program* program, int slot, float value);         // float
void gl_uniform_vec2(const Program* program, int slot, float x, float y);     // vec2
void gl_uniform_matrix(const Program* program, int slot, const Matrix44& m);  // mat4, not transposed

// ---- Vertex attributes, by AttribLocation -----------------------------------
// `floats` floats a vertex, packed; a copy goes into the next buffer of the
// streaming ring. An array left on is still read by the next draw, past the
// end of the buffer it had for an earlier one: turn off what a program does
// not read.
void gl_attribute_buffer(int attribute, const GLMemory& memory, int floats);  // on, reading a claimed buffer
void gl_stream_attribute(int attribute, const void* values, size_t bytes, int floats);  // on, reading a copy
void gl_attribute_off(int attribute);                                                   // off

// ---- Drawing ---------------------------------------------------------------
void gl_draw_vertices(Primitive primitive,
                      int count);  // the first `count` vertices of the arrays that are on
// Ranges of those vertices, first[i] to first[i] + count[i] - 1, in order,
// as one draw; nothing when `ranges` is 0.
void gl_draw_vertex_ranges(Primitive primitive, const int* first, const int* count, int ranges);
void gl_point_size(float pixels);  // points' size (a GLES 2 shader sets gl_PointSize alone)
// One quad as two triangles (bl, br, tr) and (tr, tl, bl), a texture
// coordinate and a colour a corner, corners in the order bl, br, tr, tl. The
// caller has made a per-vertex-colour textured program current, set its
// uniforms and bound the texture; the colour array is off afterwards.
void gl_draw_tinted_quad(const float corners[4][2], const float texcoords[4][2], const Color colors[4]);
