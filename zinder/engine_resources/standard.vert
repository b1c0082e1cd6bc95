// Textured sprites (and, with solid.frag, flat rectangles): positions in
// pixels through the renderer's transform, texture coordinates passed on.
// Positions are declared vec4 throughout the engine's shaders so that two-
// and three-float vertex data both arrive with z = 0 and w = 1.
uniform mat4 mvpMatrix;
attribute vec4 vertex;
attribute vec2 tex_coord0;
varying vec2 v_tex_coord;

void main() {
    v_tex_coord = tex_coord0;
    gl_Position = mvpMatrix * vertex;
}
