// Flat-coloured shapes: one colour for the whole draw.
uniform vec4 color;

void main() {
    gl_FragColor = color;
}
