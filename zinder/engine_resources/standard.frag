// Textured sprites: the texel as it is, alpha included.
uniform sampler2D textureUnit0;
varying vec2 v_tex_coord;

void main() {
    gl_FragColor = texture2D(textureUnit0, v_tex_coord);
}
