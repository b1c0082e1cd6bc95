// Drawing for the render tests: an axis-aligned rectangle as two triangles,
// written through the renderer's streaming buffers, with an optional
// texture window. Enough to see the backend's programs, buffers and
// textures on screen without the sprite renderers.
#pragma once

#include <GL/glew.h>

#include "core/renderer.h"
#include "render/zinder_gl.h"

struct TexWindow {
    float s0, t0;  // at the rectangle's bottom-left corner
    float s1, t1;  // at its top-right corner
};

// Makes `program` current, sets mvpMatrix from the renderer's transform
// (and textureUnit0 = 0 when `tex` is given) and draws (x0, y0)-(x1, y1).
inline void draw_rect(Renderer* r, Program* program, float x0, float y0, float x1, float y1,
                      const TexWindow* tex = nullptr) {
    program->use();
    glUniformMatrix4fv(program->uniform(UNIFORM_MVP_MATRIX), 1, GL_FALSE, r->transform.m);

    const float corner_x[6] = {x0, x1, x1, x1, x0, x0};
    const float corner_y[6] = {y0, y0, y1, y1, y1, y0};

    GLMemory positions;
    r->gl_bufinit(&positions);
    float* p = static_cast<float*>(r->gl_claim(&positions, 6 * 3 * sizeof(float)));
    for (int i = 0; i < 6; ++i) {
        p[3 * i] = corner_x[i];
        p[3 * i + 1] = corner_y[i];
        p[3 * i + 2] = 0.0f;
    }
    glEnableVertexAttribArray(ATTRIB_VERTEX);
    glBindBuffer(GL_ARRAY_BUFFER, positions.buffer);
    glVertexAttribPointer(ATTRIB_VERTEX, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    r->gl_unclaim(&positions);

    if (tex) {
        glUniform1i(program->uniform(UNIFORM_TEXTURE_UNIT0), 0);
        GLMemory texcoords;
        r->gl_bufinit(&texcoords);
        float* t = static_cast<float*>(r->gl_claim(&texcoords, 6 * 2 * sizeof(float)));
        for (int i = 0; i < 6; ++i) {
            t[2 * i] = corner_x[i] == x0 ? tex->s0 : tex->s1;
            t[2 * i + 1] = corner_y[i] == y0 ? tex->t0 : tex->t1;
        }
        glEnableVertexAttribArray(ATTRIB_TEX_COORD0);
        glBindBuffer(GL_ARRAY_BUFFER, texcoords.buffer);
        glVertexAttribPointer(ATTRIB_TEX_COORD0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        r->gl_unclaim(&texcoords);
    } else {
        glDisableVertexAttribArray(ATTRIB_TEX_COORD0);
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
}
