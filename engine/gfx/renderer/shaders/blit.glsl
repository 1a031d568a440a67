// The "blit" module: the scaled target box-filtered onto the output, up to
// 4x4 bilinear taps a pixel.
layout(binding = 0) uniform sampler2D src;  // group 0: binding 0 src, binding 1 smp

#ifdef QN_VERTEX
layout(location = 0) out vec2 v_uv;
void vs() {
  int i = gl_VertexID;
  vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
  v_uv = uv;
}
#else
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void fs() {
  vec2 px = vec2(abs(dFdx(v_uv.x)), abs(dFdy(v_uv.y)));
  vec2 texels = px * vec2(textureSize(src, 0));
  ivec2 n = ivec2(clamp(ceil(texels * 0.5), vec2(1.0), vec2(4.0)));
  vec4 sum = vec4(0.0);
  for (int y = 0; y < n.y; ++y) {
    for (int x = 0; x < n.x; ++x) {
      vec2 o = (vec2(x, y) + 0.5) / vec2(n) - 0.5;
      sum += textureLod(src, v_uv + o * px, 0.0);
    }
  }
  o_color = sum / float(n.x * n.y);
}
#endif
