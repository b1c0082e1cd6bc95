// The drawing operations the layers above render/ use, each a few GL calls.
#include "render/gl_ops.h"

#include <GL/glew.h>

#include "core/frame_stats.h"
#include "core/color.h"
#include "core/matrix.h"
#include "render/texture.h"
#include "render/zinder_gl.h"

// ---------------------------------------------------------------------------
// Target

void gl_viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void gl_clear_to(const Color& c) {
    // The clear colour is also the window's background at every frame's
    // start, so it goes back to what it was.
    GLfloat previous[4];
    // The current clear colour is read back so it can be restored after the one-off clear.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void gl_bind_framebuffer(uint32_t framebuffer) { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }

// ---------------------------------------------------------------------------
// Textures and framebuffer objects

void gl_texture_storage(Texture* texture, int width, int height, int filter) {
    // A name is made only when the texture has none, so a second call re-specifies the same
    // texture, for example at a new size.
    if (texture->id == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture->id = name;
    }
    texture->bind();
    // Unsized RGB with the same format is what GLES 2 accepts too.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

// After the status check the window framebuffer is bound again, whatever was bound before the
// call.
const char* gl_framebuffer_attach(uint32_t* framebuffer, const Texture* color) {
    if (*framebuffer == 0) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        *framebuffer = name;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    // A null colour attaches texture 0, which detaches the colour attachment.
    GLuint texture = color ? color->id : 0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return status == GL_FRAMEBUFFER_COMPLETE ? nullptr : framebuffer_status_name(status);
}

void gl_framebuffer_delete(uint32_t framebuffer) {
    // Framebuffer 0 is the window and is never deleted.
    if (framebuffer == 0) return;
    GLuint name = framebuffer;
    glDeleteFramebuffers(1, &name);
}

// Taking an unsigned lets callers pass a status without GL types. Values not listed here return
// "unknown".
const char* framebuffer_status_name(unsigned status) {
    switch (status) {
        case 0x8219:
            return "GL_FRAMEBUFFER_UNDEFINED";
        case 0x8CD6:
            return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case 0x8CD7:
            return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case 0x8CDB:
            return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
        case 0x8CDC:
            return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
        case 0x8CDD:
            return "GL_FRAMEBUFFER_UNSUPPORTED";
        case 0x8D56:
            return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        default:
            return "unknown";
    }
}

// ---------------------------------------------------------------------------
// Buffers of the caller's own

void gl_buffers_create(unsigned* names, int count) { glGenBuffers(count, names); }

void gl_buffers_delete(const unsigned* names, int count) { glDeleteBuffers(count, names); }

// ---------------------------------------------------------------------------
// Uniforms

void gl_uniform_int(const Program* program, int slot, int value) {
    glUniform1i(program->uniform(slot), value);
}

void gl_uniform_float(const Program* program, int slot, float value) {
    glUniform1f(program->uniform(slot), value);
}

void gl_uniform_vec2(const Program* program, int slot, float x, float y) {
    glUniform2f(program->uniform(slot), x, y);
}

void gl_uniform_matrix(const Program* program, int slot, const Matrix44& m) {
    glUniformMatrix4fv(program->uniform(slot), 1, GL_FALSE, m.m);
}

// ---------------------------------------------------------------------------
// Vertex attributes

void gl_attribute_buffer(int attribute, const GLMemory& memory, int floats) {
    // The caller's buffer is read from offset 0 with the floats packed (stride 0).
    glEnableVertexAttribArray(GLuint(attribute));
    glBindBuffer(GL_ARRAY_BUFFER, memory.buffer);
    glVertexAttribPointer(GLuint(attribute), floats, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void gl_stream_attribute(int attribute, const void* values, size_t bytes, int floats) {
    // Each call uploads a copy into the ring's next buffer, so the caller may reuse `values` as
    // soon as it returns. The buffer is bound before glVertexAttribPointer because the pointer
    // records the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, next_buffer());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), values, GL_STREAM_DRAW);
    glEnableVertexAttribArray(GLuint(attribute));
    glVertexAttribPointer(GLuint(attribute), floats, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void gl_attribute_off(int attribute) { glDisableVertexAttribArray(GLuint(attribute)); }

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Any value not listed, PRIMITIVE_TRIANGLES included, maps to GL_TRIANGLES.
GLenum gl_mode(Primitive primitive) {
    switch (primitive) {
        case PRIMITIVE_POINTS:
            return GL_POINTS;
        case PRIMITIVE_LINES:
            return GL_LINES;
        case PRIMITIVE_LINE_STRIP:
            return GL_LINE_STRIP;
        case PRIMITIVE_LINE_LOOP:
            return GL_LINE_LOOP;
        default:
            return GL_TRIANGLES;
    }
}

}  // namespace

void gl_draw_vertices(Primitive primitive, int count) {
    // Each draw call is counted once in the frame statistics.
    frame_stats_count_draw();
    glDrawArrays(gl_mode(primitive), 0, GLsizei(count));
}

void gl_draw_vertex_ranges(Primitive primitive, const int* first, const int* count, int ranges) {
    // Because the sizes match, the caller's int arrays pass straight to GL without a copy.
    static_assert(sizeof(GLint) == sizeof(int) && sizeof(GLsizei) == sizeof(int), "GL sizes are ints");
    // An empty or negative range count returns before anything is counted or drawn.
    if (ranges <= 0) return;
    frame_stats_count_draw();
    glMultiDrawArrays(gl_mode(primitive), first, count, GLsizei(ranges));
}

void gl_point_size(float pixels) { glPointSize(pixels); }

void gl_draw_tinted_quad(const float corners[4][2], const float texcoords[4][2], const Color colors[4]) {
    // The four corners become six vertices: triangles (0, 1, 2) and (2, 3, 0).
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    float positions[6 * 3], uv[6 * 2], rgba[6 * 4];
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        positions[3 * i] = corners[k][0];
        positions[3 * i + 1] = corners[k][1];
        // Positions carry z = 0, so this attribute is streamed with three floats a vertex.
        positions[3 * i + 2] = 0.0f;
        uv[2 * i] = texcoords[k][0];
        uv[2 * i + 1] = texcoords[k][1];
        rgba[4 * i] = colors[k].r;
        rgba[4 * i + 1] = colors[k].g;
        rgba[4 * i + 2] = colors[k].b;
        rgba[4 * i + 3] = colors[k].a;
    }
    // ATTRIB_COLOR is turned off so an array left on by an earlier draw is not read past its
    // buffer.
    glDisableVertexAttribArray(ATTRIB_COLOR);
    gl_stream_attribute(ATTRIB_VERTEX, positions, sizeof positions, 3);
    gl_stream_attribute(ATTRIB_TEX_COORD0, uv, sizeof uv, 2);
    gl_stream_attribute(ATTRIB_COLOR_COORD0, rgba, sizeof rgba, 4);
    frame_stats_count_draw();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Only the colour array is turned off afterwards. The position and texture coordinate arrays
    // stay on.
    glDisableVertexAttribArray(ATTRIB_COLOR_COORD0);
}
