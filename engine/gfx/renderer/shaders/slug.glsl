// slug.wgsl in GLSL 450: every entry point of the module is a function here;
// the GPU layer compiles a pipeline's vertex and fragment entries with
// QN_VERTEX or QN_FRAGMENT and QN_VS_<entry>, QN_FS_<entry> defined, and
// the pipeline-overridable constant count_visits as a #define.
//
// Bindings: group g binding b is GL unit (uniform block or texture) 8g + b.

#ifndef count_visits
#define count_visits 0
#endif
#ifndef lean_paint
#define lean_paint 0
#endif
#ifndef cached_pages
#define cached_pages 0
#endif
#ifndef cached_tap_px
#define cached_tap_px 0
#endif
#ifndef cached_exact
#define cached_exact 0
#endif
#ifndef cached_draft
#define cached_draft 0
#endif

const uint CURVE_W = 4096u;
const uint BAND_W = 4096u;
const uint LAYER_W = 1024u;
const uint RAMP_W = 256u;
const uint LAYER_TEXELS = 8u;

const uint PAINT_SOLID = 0u;
const uint PAINT_LINEAR = 1u;
const uint PAINT_RADIAL = 2u;
const uint FLAG_COMBINE = 0x100u;
const uint FLAG_NOISE = 0x200u;
const uint FLAG_STROKE = 0x400u;

const uint HAS_NBR_A = 1u;
const uint HAS_NBR_B = 2u;
const uint NBR_A_FIRST = 4u;
const uint NBR_B_FIRST = 8u;
const float LINE_HALF = 0.5;
const float LINE_REACH = 0.875;  // pixels

const float EPS16 = 1.0 / 65536.0;

layout(std140, binding = 0) uniform View {
  vec2 scale;
  vec2 offset;
  float time;
  float px;
  vec2 origin;
} view;

layout(binding = 1) uniform sampler2D curve_tex;
layout(binding = 2) uniform usampler2D band_tex;
layout(binding = 3) uniform usampler2D layer_tex;
layout(binding = 4) uniform sampler2D ramp_tex;
layout(binding = 5) uniform sampler2D bitmap_tex;  // sampler: binding 6 "sharp bilinear"
layout(binding = 8) uniform sampler2D atlas_tex;   // group 1: page and its sampler

#ifdef QN_VERTEX
#define VARY out
#else
#define VARY in
layout(location = 0) out vec4 o_color;
#endif

// ------------------------------------------------------------ texel access

vec4 curve_texel(uint i) { return texelFetch(curve_tex, ivec2(int(i % CURVE_W), int(i / CURVE_W)), 0); }
uvec2 band_texel(uint i) { return texelFetch(band_tex, ivec2(int(i % BAND_W), int(i / BAND_W)), 0).xy; }
uvec4 layer_texel(uint layer, uint k) {
  uint i = layer * LAYER_TEXELS + k;
  return texelFetch(layer_tex, ivec2(int(i % LAYER_W), int(i / LAYER_W)), 0);
}
uvec4 lattice(uint base, uint i) {
  uint t = base + (i & 255u);
  return texelFetch(layer_tex, ivec2(int(t % LAYER_W), int(t / LAYER_W)), 0);
}

vec2 transform_point(vec2 p, vec4 m0, vec2 m1) { return p.x * m0.xy + p.y * m0.zw + m1; }
vec4 clip_position(vec2 s) { return vec4(s * view.scale + view.offset, 0.5, 1.0); }
vec2 quad_corner(int v) { return vec2(float(v & 1), float((v >> 1) & 1)); }

// ------------------------------------------------------------ coverage

uint root_code(float y1, float y2, float y3) {
  uint k = (y1 > 0.0 ? 1u : 0u) + (y2 > 0.0 ? 2u : 0u) + (y3 > 0.0 ? 4u : 0u);
  return (0x2E74u >> (2u * k)) & 3u;
}

// The x of the two crossings of y = 0.
vec2 solve(vec2 p1, vec2 p2, vec2 p3) {
  vec2 a = p1 - 2.0 * p2 + p3;
  vec2 b = p1 - p2;
  float t1;
  float t2;
  if (abs(a.y) < EPS16) {
    t1 = p1.y * 0.5 / b.y;
    t2 = t1;
  } else {
    float d = sqrt(max(b.y * b.y - a.y * p1.y, 0.0));
    float q = b.y >= 0.0 ? b.y + d : b.y - d;
    float near_t = p1.y / q;
    float far_t = q / a.y;
    if (b.y >= 0.0) {
      t1 = near_t;
      t2 = far_t;
    } else {
      t1 = far_t;
      t2 = near_t;
    }
  }
  return vec2((a.x * t1 - 2.0 * b.x) * t1 + p1.x, (a.x * t2 - 2.0 * b.x) * t2 + p1.x);
}

vec2 stroke_offset(vec2 n, vec4 m0, float half_px) {
  return n * half_px / max(length(n.x * m0.xy + n.y * m0.zw), EPS16);
}

void load_curve(uint ci, vec2 rc, bool stroke, vec4 m0, float half_px, out vec2 p1, out vec2 p2, out vec2 p3) {
  vec4 A = curve_texel(ci);
  vec4 B = curve_texel(ci + 1u);
  if (!stroke) {
    p1 = A.xy - rc;
    p2 = A.zw - rc;
    p3 = B.xy - rc;
  } else {
    p1 = A.xy + stroke_offset(B.xy, m0, half_px) - rc;
    p3 = A.zw + stroke_offset(B.zw, m0, half_px) - rc;
    p2 = (p1 + p3) * 0.5;
  }
}

float crossings_coverage(vec4 c) {
  float blended = abs(c.x * c.y + c.z * c.w) / max(c.y + c.w, EPS16);
  return clamp(max(blended, min(abs(c.x), abs(c.z))), 0.0, 1.0);
}

float coverage(vec2 rc, vec2 ppe, uint layer, vec4 m0, float half_px, inout uint visits) {
  vec4 bbox = uintBitsToFloat(layer_texel(layer, 0u));
  vec2 margin = 0.5 / ppe;
  if (rc.x < bbox.x - margin.x || rc.y < bbox.y - margin.y || rc.x > bbox.z + margin.x || rc.y > bbox.w + margin.y)
    return 0.0;
  uvec4 t1 = layer_texel(layer, 1u);
  uint band_base = t1.x;
  uint hbands = t1.y;
  uint vbands = t1.z;
  bool stroke = (t1.w & FLAG_STROKE) != 0u;
  vec2 band_scale = uintBitsToFloat(layer_texel(layer, 7u).xy);
  vec4 c = vec4(0.0);

  // Horizontal ray, along x.
  {
    float hf = clamp(floor((rc.y - bbox.y) * band_scale.y), 0.0, float(max(hbands, 1u) - 1u));
    uvec2 hdr = band_texel(band_base + uint(hf));
    bool low = !stroke && rc.x < (bbox.x + bbox.z) * 0.5;
    uint start = low ? hdr.y + hdr.x : hdr.y;
    for (uint k = 0u; k < hdr.x; ++k) {
      visits += 1u;
      vec2 p1, p2, p3;
      load_curve(band_texel(start + k).x, rc, stroke, m0, half_px, p1, p2, p3);
      if (low) {
        if (min(p1.x, min(p2.x, p3.x)) * ppe.x > 0.5) break;
      } else if (max(p1.x, max(p2.x, p3.x)) * ppe.x < -0.5) {
        if (stroke) continue;
        break;
      }
      uint code = root_code(p1.y, p2.y, p3.y);
      if (code == 0u) continue;
      vec2 r = solve(p1, p2, p3) * ppe.x;
      if ((code & 1u) != 0u) {
        c.x += low ? -clamp(0.5 - r.x, 0.0, 1.0) : clamp(r.x + 0.5, 0.0, 1.0);
        c.y = max(c.y, clamp(1.0 - 2.0 * abs(r.x), 0.0, 1.0));
      }
      if (code > 1u) {
        c.x += low ? clamp(0.5 - r.y, 0.0, 1.0) : -clamp(r.y + 0.5, 0.0, 1.0);
        c.y = max(c.y, clamp(1.0 - 2.0 * abs(r.y), 0.0, 1.0));
      }
    }
  }
  // Vertical ray, along y: the curve's points taken as (y, x).
  {
    float vf = clamp(floor((rc.x - bbox.x) * band_scale.x), 0.0, float(max(vbands, 1u) - 1u));
    uvec2 hdr = band_texel(band_base + hbands + uint(vf));
    bool low = !stroke && rc.y < (bbox.y + bbox.w) * 0.5;
    uint start = low ? hdr.y + hdr.x : hdr.y;
    for (uint k = 0u; k < hdr.x; ++k) {
      visits += 1u;
      vec2 p1, p2, p3;
      load_curve(band_texel(start + k).x, rc, stroke, m0, half_px, p1, p2, p3);
      p1 = p1.yx;
      p2 = p2.yx;
      p3 = p3.yx;
      if (low) {
        if (min(p1.x, min(p2.x, p3.x)) * ppe.y > 0.5) break;
      } else if (max(p1.x, max(p2.x, p3.x)) * ppe.y < -0.5) {
        if (stroke) continue;
        break;
      }
      uint code = root_code(p1.y, p2.y, p3.y);
      if (code == 0u) continue;
      vec2 r = solve(p1, p2, p3) * ppe.y;
      if ((code & 1u) != 0u) {
        c.z += low ? clamp(0.5 - r.x, 0.0, 1.0) : -clamp(r.x + 0.5, 0.0, 1.0);
        c.w = max(c.w, clamp(1.0 - 2.0 * abs(r.x), 0.0, 1.0));
      }
      if (code > 1u) {
        c.z += low ? -clamp(0.5 - r.y, 0.0, 1.0) : clamp(r.y + 0.5, 0.0, 1.0);
        c.w = max(c.w, clamp(1.0 - 2.0 * abs(r.y), 0.0, 1.0));
      }
    }
  }
  return crossings_coverage(c);
}

// ------------------------------------------------------------ paints

vec4 ramp(uint row, float t) {
  float x = clamp(t, 0.0, 1.0) * 256.0 - 0.5;
  float fl = floor(x);
  int i0 = int(clamp(fl, 0.0, 255.0));
  int i1 = min(i0 + 1, 255);
  float f = x < 0.0 ? 0.0 : clamp(x - fl, 0.0, 1.0);
  return mix(texelFetch(ramp_tex, ivec2(i0, int(row)), 0), texelFetch(ramp_tex, ivec2(i1, int(row)), 0), f);
}

float ramp_t(uint kind, vec4 geom, vec2 p) {
  if (kind == PAINT_RADIAL) return length(p - geom.xy) / geom.z;
  vec2 d = geom.zw - geom.xy;
  return dot(p - geom.xy, d) / max(dot(d, d), 0.000001);
}

vec2 lattice_gradient(uint base, uint n) { return uintBitsToFloat(lattice(base, n).yz); }

float noise2(uint base, vec2 v) {
  vec2 t = v + 4096.0;
  vec2 ft = floor(t);
  // int() of an out-of-range float is undefined: clamp first.
  ivec2 bi = ivec2(clamp(ft, -1073741824.0, 1073741824.0));
  uvec2 b0 = uvec2(bi & 255);
  uvec2 b1 = (b0 + 1u) & 255u;
  vec2 r0 = t - ft;
  vec2 r1 = r0 - 1.0;
  uint i = lattice(base, b0.x).x;
  uint j = lattice(base, b1.x).x;
  uint b00 = lattice(base, i + b0.y).x;
  uint b10 = lattice(base, j + b0.y).x;
  uint b01 = lattice(base, i + b1.y).x;
  uint b11 = lattice(base, j + b1.y).x;
  vec2 s = r0 * r0 * (3.0 - 2.0 * r0);
  float a = mix(dot(r0, lattice_gradient(base, b00)), dot(vec2(r1.x, r0.y), lattice_gradient(base, b10)), s.x);
  float b = mix(dot(vec2(r0.x, r1.y), lattice_gradient(base, b01)), dot(r1, lattice_gradient(base, b11)), s.x);
  return mix(a, b, s.y);
}

float fractal(uint base, vec2 p, vec4 params) {
  float sum = 0.0;
  float ratio = 1.0;
  vec2 v = p * params.x;
  int octaves = int(clamp(params.y, 0.0, 32.0));
  for (int o = 0; o < octaves; ++o) {
    sum += noise2(base, v) / ratio;
    v *= 2.0;
    ratio *= 2.0;
  }
  return (sum + 1.0) / 2.0;
}

vec4 paint(uint layer, vec2 p) {
  uint kf = layer_texel(layer, 1u).w;
  uint kind = kf & 0xFFu;
  uint flags = kf & 0xFF00u;
  uvec4 t5 = layer_texel(layer, 5u);
  vec4 c;
  if (kind == PAINT_SOLID) {
    c = uintBitsToFloat(layer_texel(layer, 2u));
  } else {
    c = ramp(t5.x, ramp_t(kind, uintBitsToFloat(layer_texel(layer, 3u)), p));
#if lean_paint == 0
    if ((flags & FLAG_COMBINE) != 0u) {
      float stripe = ramp(t5.y, ramp_t(PAINT_LINEAR, uintBitsToFloat(layer_texel(layer, 4u)), p)).a;
      float alpha = c.a * (1.0 - c.r * (1.0 - stripe));
      c = vec4(c.g, c.g, c.b, alpha);
    }
#endif
  }
#if lean_paint == 0
  // The lean variant draws sprites that paint neither stripes nor noise:
  // on a software rasteriser the code of a branch costs even when no pixel
  // takes it.
  if ((flags & FLAG_NOISE) != 0u) {
    vec4 nz = uintBitsToFloat(layer_texel(layer, 6u));
    vec2 origin = uintBitsToFloat(layer_texel(layer, 7u).zw);
    float f = fractal(t5.w, p + origin, nz);
    float k = 1.0 + nz.w * (clamp(f, 0.0, 1.0) - 0.52);
    c.rgb = clamp(c.rgb * k, 0.0, 1.0);
  }
#endif
  return c;
}

// ------------------------------------------------------------ quads

#if defined(QN_VS_vs_main) || defined(QN_VS_vs_bitmap) || defined(QN_VS_vs_cached)
#ifdef QN_VERTEX
layout(location = 0) in vec4 i_bounds;
layout(location = 1) in vec4 i_m0;
layout(location = 2) in vec2 i_m1;
layout(location = 3) in vec4 i_tint;
layout(location = 4) in uvec4 i_layers;
#endif
#endif

#if defined(QN_FS_fs_main)
layout(location = 0) VARY vec2 v_local;
layout(location = 1) flat VARY vec4 v_tint;
layout(location = 2) flat VARY uvec4 v_layers;
layout(location = 3) flat VARY vec4 v_m0;

#ifdef QN_VERTEX
void vs_main() {
  vec2 c = quad_corner(gl_VertexID);
  vec2 local = mix(i_bounds.xy, i_bounds.zw, c);
  gl_Position = clip_position(transform_point(local, i_m0, i_m1));
  v_local = local;
  v_tint = i_tint;
  v_layers = i_layers;
  v_m0 = i_m0;
}
#else
void fs_main() {
  vec2 rc = v_local;
  vec2 ppe = 1.0 / max(fwidth(rc), vec2(EPS16));
  vec4 acc = vec4(0.0);
  float half_px = uintBitsToFloat(v_layers.w) * 0.5;
  uint first = v_layers.x;
  uint count = v_layers.y;
  bool max_compose = v_layers.z == 1u;
  uint visits = 0u;
  for (uint j = 0u; j < count; ++j) {
    uint i = max_compose ? j : count - 1u - j;
    uint layer = first + i;
    float cov = coverage(rc, ppe, layer, v_m0, half_px, visits);
    if (cov <= 0.0) continue;
    vec4 c = paint(layer, rc);
    vec4 p = vec4(c.rgb * c.a, c.a) * cov;
    if (max_compose) {
      acc = max(acc, p);
    } else {
      acc = acc + p * (1.0 - acc.a);
      if (acc.a >= 1.0 - 1.0 / 2048.0) break;
    }
  }
  if (count_visits != 0) {
    o_color = vec4(float(visits) / 64.0, 0.0, 0.0, 0.0);
  } else {
    o_color = vec4(acc.rgb * v_tint.rgb * v_tint.a, acc.a * v_tint.a);
  }
}
#endif
#endif

#if defined(QN_FS_fs_bitmap)
layout(location = 0) VARY vec2 v_t;
layout(location = 1) flat VARY vec4 v_tint;

#ifdef QN_VERTEX
void vs_bitmap() {
  vec2 c = quad_corner(gl_VertexID);
  vec2 local = mix(i_bounds.xy, i_bounds.zw, c);
  gl_Position = clip_position(transform_point(local, i_m0, i_m1));
  v_t = vec2(i_layers.xy) + c * vec2(i_layers.zw);
  v_tint = i_tint;
}
#else
void fs_bitmap() {
  vec2 t = v_t;
  vec2 size = vec2(textureSize(bitmap_tex, 0));
  vec2 ppt = 1.0 / max(fwidth(t), vec2(EPS16));
  // Sharp bilinear: the sample sits at the texel centre inside the texel and
  // slides across a texel edge only within half a screen pixel of it.
  vec2 seam = floor(t + 0.5);
  vec2 uv = (seam + clamp((t - seam) * ppt, -0.5, 0.5)) / size;
  vec4 c = textureLod(bitmap_tex, uv, 0.0);
  if (count_visits != 0) {
    o_color = vec4(0.0);
  } else {
    o_color = vec4(c.rgb * v_tint.rgb * v_tint.a, c.a * v_tint.a);
  }
}
#endif
#endif

#if defined(QN_FS_fs_cached)
layout(location = 0) VARY vec2 v_uv;
layout(location = 1) flat VARY vec4 v_tint;
// The vertex stage always hands on the page; only the fragment stage knows
// whether the pipeline binds every page at once (group 1, bindings 0 to 7)
// and how many slots the group has.
#if cached_pages > 0 || defined(QN_VERTEX)
layout(location = 2) flat VARY uint v_page;
#endif
#if cached_pages > 1 && !defined(QN_VERTEX)
// Every page bound at once, picked per draw: the page is flat over a
// primitive, and llvmpipe shades a block of one primitive at a time, so an
// index by it samples one page (a switch would sample every page under a
// mask).
layout(binding = 8) uniform sampler2D atlas_pages[cached_pages];
#endif

#ifdef QN_VERTEX
void vs_cached() {
  vec2 c = quad_corner(gl_VertexID);
  vec2 local = mix(i_bounds.xy, i_bounds.zw, c);
  gl_Position = clip_position(transform_point(local, i_m0, i_m1));
  vec2 page_xy = vec2(uintBitsToFloat(i_layers.x), uintBitsToFloat(i_layers.y));
  if ((i_layers.w & 0x100u) != 0u) {
    // An exact entry: the page holds the sprite through the drawn matrix
    // times px, as its raster placed it.
    v_uv = transform_point(local, i_m0 * view.px, page_xy) / vec2(textureSize(atlas_tex, 0));
  } else {
    v_uv = (page_xy + (local - i_bounds.xy) * uintBitsToFloat(i_layers.z)) / vec2(textureSize(atlas_tex, 0));
  }
  v_tint = i_tint;
  v_page = i_layers.w & 0xFFu;
}
#else
vec4 page_sample(sampler2D page, vec2 uv, vec2 dx, vec2 dy) {
#if cached_exact != 0
  // An exact entry's texels lie on the target's pixels: the one under the
  // pixel centre is the pixel.
  return texelFetch(page, ivec2(uv * vec2(textureSize(page, 0))), 0);
#elif cached_draft != 0
  // A draft is enlarged about twice: its taps would fall within a texel.
  return textureLod(page, uv, 0.0);
#else
  return (textureLod(page, uv + dx + dy, 0.0) + textureLod(page, uv + dx - dy, 0.0) +
          textureLod(page, uv - dx + dy, 0.0) + textureLod(page, uv - dx - dy, 0.0)) *
         0.25;
#endif
}

void fs_cached() {
  vec2 dx = dFdx(v_uv) / 4.0;
  vec2 dy = dFdy(v_uv) / 4.0;
  if (cached_tap_px > 0.0) {
    // A software rasteriser caches sprites the GPU rule would not; taps a
    // little further out bring their edges closest to the Slug drawing.
    dx = dFdx(v_uv) * float(cached_tap_px);
    dy = dFdy(v_uv) * float(cached_tap_px);
  }
#if cached_pages > 1
  vec4 c = page_sample(atlas_pages[min(v_page, uint(cached_pages - 1))], v_uv, dx, dy);
#else
  vec4 c = page_sample(atlas_tex, v_uv, dx, dy);
#endif
  if (count_visits != 0) {
    o_color = vec4(0.0, 4.0 / 64.0, 0.0, 0.0);
  } else {
    o_color = vec4(c.rgb * v_tint.rgb * v_tint.a, c.a * v_tint.a);
  }
}
#endif
#endif

// ------------------------------------------------------------ lines and fills

// One curve against the rightward and the downward ray of the sample.
void cross_curve(inout vec4 c, vec2 p1, vec2 p2, vec2 p3, vec2 ppe) {
  uint code = root_code(p1.y, p2.y, p3.y);
  if (code != 0u) {
    vec2 r = solve(p1, p2, p3) * ppe.x;
    if ((code & 1u) != 0u) {
      c.x += clamp(r.x + 0.5, 0.0, 1.0);
      c.y = max(c.y, clamp(1.0 - 2.0 * abs(r.x), 0.0, 1.0));
    }
    if (code > 1u) {
      c.x -= clamp(r.y + 0.5, 0.0, 1.0);
      c.y = max(c.y, clamp(1.0 - 2.0 * abs(r.y), 0.0, 1.0));
    }
  }
  code = root_code(p1.x, p2.x, p3.x);
  if (code != 0u) {
    vec2 r = solve(p1.yx, p2.yx, p3.yx) * ppe.y;
    if ((code & 1u) != 0u) {
      c.z -= clamp(r.x + 0.5, 0.0, 1.0);
      c.w = max(c.w, clamp(1.0 - 2.0 * abs(r.x), 0.0, 1.0));
    }
    if (code > 1u) {
      c.z += clamp(r.y + 0.5, 0.0, 1.0);
      c.w = max(c.w, clamp(1.0 - 2.0 * abs(r.y), 0.0, 1.0));
    }
  }
}

void cross_edge(inout vec4 c, vec2 p1, vec2 p3, vec2 ppe) { cross_curve(c, p1, (p1 + p3) * 0.5, p3, ppe); }

vec4 cross_rect(vec2 a, vec2 b, vec2 rc, vec4 m0, vec2 ppe) {
  vec2 d = b - a;
  vec2 n = vec2(-d.y, d.x) / length(d);
  vec2 o = stroke_offset(n, m0, LINE_HALF);
  vec2 al = a + o - rc;
  vec2 bl = b + o - rc;
  vec2 br = b - o - rc;
  vec2 ar = a - o - rc;
  vec4 c = vec4(0.0);
  cross_edge(c, al, bl, ppe);
  cross_edge(c, bl, br, ppe);
  cross_edge(c, br, ar, ppe);
  cross_edge(c, ar, al, ppe);
  return c;
}

vec4 add_crossings(vec4 a, vec4 b) { return vec4(a.x + b.x, max(a.y, b.y), a.z + b.z, max(a.w, b.w)); }

#if defined(QN_FS_fs_line)
#ifdef QN_VERTEX
layout(location = 0) in vec4 i_seg;
layout(location = 1) in vec4 i_nbr;
layout(location = 2) in vec4 i_m0;
layout(location = 3) in vec2 i_m1;
layout(location = 4) in uint i_flags;
layout(location = 5) in vec4 i_tint;
#endif
layout(location = 0) VARY vec2 v_local;
layout(location = 1) flat VARY vec4 v_seg;
layout(location = 2) flat VARY vec4 v_nbr;
layout(location = 3) flat VARY vec4 v_m0;
layout(location = 4) flat VARY uint v_flags;
layout(location = 5) flat VARY vec4 v_tint;

#ifdef QN_VERTEX
void vs_line() {
  vec2 a = i_seg.xy;
  vec2 b = i_seg.zw;
  vec2 d = b - a;
  float len = max(length(d), 1e-12);
  vec2 dir = d / len;
  vec2 n = vec2(-dir.y, dir.x);
  float pn = max(length(n.x * i_m0.xy + n.y * i_m0.zw), EPS16);
  float pd = max(length(dir.x * i_m0.xy + dir.y * i_m0.zw), EPS16);
  float k = max(view.px, 0.000001);
  // Coverage reaches at most 0.71 pixel past the rectangle (half a pixel
  // along a ray of the line's own axes, whose pixel footprint is up to
  // sqrt 2 wider when turned); the quad covers that and a little more.
  float across = LINE_HALF / pn + LINE_REACH / (pn * k);
  float ext = LINE_REACH / (pd * k);
  vec2 c = quad_corner(gl_VertexID);
  vec2 local = a + dir * mix(-ext, len + ext, c.x) + n * mix(-across, across, c.y);
  gl_Position = clip_position(transform_point(local, i_m0, i_m1));
  v_local = local;
  v_seg = i_seg;
  v_nbr = i_nbr;
  v_m0 = i_m0;
  v_flags = i_flags;
  v_tint = i_tint;
}
#else
void fs_line() {
  vec2 rc = v_local;
  vec2 ppe = 1.0 / max(fwidth(rc), vec2(EPS16));
  vec2 a = v_seg.xy;
  vec2 b = v_seg.zw;
  vec4 own = cross_rect(a, b, rc, v_m0, ppe);
  vec4 total = own;
  bool drawn = crossings_coverage(own) > 0.0;
  uint rectangles = 1u;
  if ((v_flags & HAS_NBR_A) != 0u) {
    vec4 nc = cross_rect(v_nbr.xy, a, rc, v_m0, ppe);
    total = add_crossings(total, nc);
    rectangles += 1u;
    if ((v_flags & NBR_A_FIRST) != 0u && crossings_coverage(nc) > 0.0) drawn = false;
  }
  if ((v_flags & HAS_NBR_B) != 0u) {
    vec4 nc = cross_rect(b, v_nbr.zw, rc, v_m0, ppe);
    total = add_crossings(total, nc);
    rectangles += 1u;
    if ((v_flags & NBR_B_FIRST) != 0u && crossings_coverage(nc) > 0.0) drawn = false;
  }
  if (count_visits != 0) {
    o_color = vec4(0.0, 0.0, 4.0 * float(rectangles) / 64.0, 0.0);
  } else if (!drawn) {
    o_color = vec4(0.0);
  } else {
    float cov = crossings_coverage(total);
    o_color = vec4(v_tint.rgb * v_tint.a * cov, v_tint.a * cov);
  }
}
#endif
#endif

#if defined(QN_FS_fs_fill)
#ifdef QN_VERTEX
layout(location = 0) in vec4 i_m0;
layout(location = 1) in vec2 i_m1;
layout(location = 2) in vec4 i_tint;
layout(location = 3) in uvec4 i_tris;
#endif
layout(location = 0) VARY vec2 v_local;
layout(location = 1) flat VARY vec4 v_m0;
layout(location = 2) flat VARY vec2 v_m1;
layout(location = 3) flat VARY vec4 v_tint;
layout(location = 4) flat VARY uvec4 v_tris;
// The target pixel, as gl_FragCoord would give it on a target whose first
// row is its top (a window's is its bottom).
layout(location = 5) noperspective VARY vec2 v_pixel;

void fill_screen(uint t, vec4 m0, vec2 m1, out vec2 s[3]) {
  vec4 A = curve_texel(2u * t);
  vec4 B = curve_texel(2u * t + 1u);
  s[0] = transform_point(A.xy, m0, m1);
  s[1] = transform_point(A.zw, m0, m1);
  s[2] = transform_point(B.xy, m0, m1);
}

vec2 out_normal(vec2 p, vec2 q, float o) {
  vec2 e = q - p;
  return vec2(e.y, -e.x) * o / max(length(e), 1e-12);
}

float orientation(vec2 s[3]) {
  return (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x) > 0.0 ? 1.0 : -1.0;
}

bool in_grown(vec2 p, vec2 s[3], float r) {
  vec2 q[3];
  for (int i = 0; i < 3; ++i) q[i] = (s[i] - view.origin) * view.px;
  float o = orientation(q);
  for (int i = 0; i < 3; ++i) {
    vec2 a = q[i];
    vec2 b = q[(i + 1) % 3];
    if (dot(p - a, out_normal(a, b, o)) > r) return false;
  }
  return true;
}

#ifdef QN_VERTEX
void vs_fill() {
  vec2 s[3];
  fill_screen(i_tris.x, i_m0, i_m1, s);
  float o = orientation(s);
  int i = gl_VertexID % 3;
  vec2 prev = s[(i + 2) % 3];
  vec2 v = s[i];
  vec2 next = s[(i + 1) % 3];
  vec2 np = out_normal(prev, v, o);
  vec2 nn = out_normal(v, next, o);
  float r = 1.25 / max(view.px, 0.000001);
  vec2 screen = v + (np + nn) * r / max(1.0 + dot(np, nn), 0.0001);
  vec2 e = screen - i_m1;
  float det = i_m0.x * i_m0.w - i_m0.z * i_m0.y;
  v_local = vec2(i_m0.w * e.x - i_m0.z * e.y, i_m0.x * e.y - i_m0.y * e.x) / det;
  gl_Position = clip_position(screen);
  v_pixel = (screen - view.origin) * view.px;
  v_m0 = i_m0;
  v_m1 = i_m1;
  v_tint = i_tint;
  v_tris = i_tris;
}
#else
void fs_fill() {
  vec2 rc = v_local;
  vec2 ppe = 1.0 / max(fwidth(rc), vec2(EPS16));
  uint own = v_tris.x;
  uint first = v_tris.y;
  uint count = v_tris.z;
  vec2 pixel = v_pixel;
  vec2 s[3];
  fill_screen(own, v_m0, v_m1, s);
  bool drawn = in_grown(pixel, s, 0.75);
  for (uint t = first; t < own && drawn; ++t) {
    fill_screen(t, v_m0, v_m1, s);
    if (in_grown(pixel, s, 0.75)) drawn = false;
  }
  vec4 c = vec4(0.0);
  for (uint t = first; t < first + count; ++t) {
    vec4 A = curve_texel(2u * t);
    vec4 B = curve_texel(2u * t + 1u);
    uint skip = uint(clamp(B.z, 0.0, 7.0));
    vec2 p0 = A.xy - rc;
    vec2 p1 = A.zw - rc;
    vec2 p2 = B.xy - rc;
    if ((skip & 1u) == 0u) cross_curve(c, p0, (A.xy + A.zw) * 0.5 - rc, p1, ppe);
    if ((skip & 2u) == 0u) cross_curve(c, p1, (A.zw + B.xy) * 0.5 - rc, p2, ppe);
    if ((skip & 4u) == 0u) cross_curve(c, p2, (B.xy + A.xy) * 0.5 - rc, p0, ppe);
  }
  if (count_visits != 0) {
    o_color = vec4(0.0, 0.0, float(3u * count + own - first + 1u) / 64.0, 0.0);
  } else if (!drawn) {
    o_color = vec4(0.0);
  } else {
    float cov = crossings_coverage(c);
    o_color = vec4(v_tint.rgb * v_tint.a * cov, v_tint.a * cov);
  }
}
#endif
#endif
