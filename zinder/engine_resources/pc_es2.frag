// Coloured quad particles: the texel multiplied by the particle's colour.
uniform sampler2D textureUnit0;
varying vec2 v_tex_coord;
varying vec4 v_color;

void main() {
    gl_FragColor = texture2D(textureUnit0, v_tex_coord) * v_color;
}
