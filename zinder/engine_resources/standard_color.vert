// Tinted sprites: like standard.vert, plus one colour per vertex.
uniform mat4 mvpMatrix;
attribute vec4 vertex;
attribute vec2 tex_coord0;
attribute vec4 color_coord0;
varying vec2 v_tex_coord;
varying vec4 v_color;

void main() {
    v_tex_coord = tex_coord0;
    v_color = color_coord0;
    gl_Position = mvpMatrix * vertex;
}
