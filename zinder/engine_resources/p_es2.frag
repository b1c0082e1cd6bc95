// Quad particles: the texel as it is.
uniform sampler2D textureUnit0;
varying vec2 v_tex_coord;

void main() {
    gl_FragColor = texture2D(textureUnit0, v_tex_coord);
}
