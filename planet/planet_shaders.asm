// The planet's shader programs, embedded as RCDATA 420 and assembled at scene load by
// gfx/shader_assembler: a surface pair (vs_1_1 + ps_2_0) that lights the colour map with the sun,
// bends it with the normal map and lays four drifting cloud copies over it, and an atmosphere pair
// that blends a haze shell, brightened into glare towards the sun, over the planet and the sky.
// planet/shading_reference.cpp evaluates the same formulas on the CPU, step for step.
//
// Constants fed by the planet renderer:
//   vertex c0      eye position (x, y, z, 1)
//   vertex c1      (cos a, sin a, shell scale, -)    a = sun angle; the sun lies along (cos a, 0, sin a)
//   vertex c2      w = sun-glare exponent
//   vertex c4-c7   view-projection matrix rows: clip = x c4 + y c5 + z c6 + w c7
//   pixel  c1      z = cloud offset
//   pixel  c6      (phase, drift per period, -, -): the flow's clock (the two flowing programs)
//   pixel  c9      (u, v, -, -): the warp's reach in map units (PS2_Main_FlowDetail only)
// Samplers: s0 colour map (alpha = cloud weight), s1 tangent-space normal map packed as (n + 1) / 2,
// s2 flow map (the flowing programs), s3 detail map (PS2_Main_FlowDetail only).
// Vertex stream: position v0, normal v1, texture coordinate v2, tangent v3 (44 bytes).
// Constants this text defines itself are c8 and up (vertex) and those the renderer leaves free
// (pixel: c2-c5, c7, c8, c10 and up).
//
// vs_1_1 reads one constant and one input register per instruction, so a second input is copied
// into a temporary first; ps_2_0 instructions here read at most two constants and one t# each.
// x^y for x >= 0 is exp(y log x): log 0 is -infinity (or -FLT_MAX), so 0^y = 0 for y > 0.

// entry VS_Main_Ultra vs.1.1
vs_1_1
dcl_position v0
dcl_normal v1
dcl_texcoord v2
dcl_tangent v3
def c8, 0, 1, 0.35, 1.4
def c9, 0.9, 0, 0, 0

// L = xyz of normalise4(c1.x, 0, c1.y, 1); |L| = 1 / sqrt 2, kept at that length
mov r0, c8.xxxy
mov r0.xz, c1.xxyy
dp4 r0.w, r0, r0
rsq r0.w, r0.w
mul r0.xyz, r0, r0.w

// N' = normalise(N + 0.35 L)
mov r1.xyz, v1
mad r2.xyz, r0, c8.z, r1
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w

// B = T x N = T.yzx N.zxy - T.zxy N.yzx
mul r3.xyz, v3.yzxw, r1.zxyw
mad r3.xyz, -v3.zxyw, r1.yzxw, r3

// tangent-space light l = (T.L, B.L, N.L) -> texture coordinate 2
dp3 oT2.x, v3, r0
dp3 oT2.y, r3, r0
dp3 oT2.z, r1, r0

// d = saturate(1.4 max(0, N'.L)); r = d^0.9 -> colour (red read by the pixel program)
dp3 r4.x, r2, r0
max r4.x, r4.x, c8.x
mul r4.x, r4.x, c8.w
min r4.x, r4.x, c8.y
log r4.y, r4.x
mul r4.y, r4.y, c9.x
exp r4.z, r4.y
mov oD0, r4.z

// clip = (p, 1) x (c4..c7); uv -> texture coordinate 0
mul r5, v0.x, c4
mad r5, v0.y, c5, r5
mad r5, v0.z, c6, r5
add oPos, r5, c7
mov oT0.xy, v2

// entry PS2_Main_Ultra ps.2.0
ps_2_0
def c2, 4, 4.7, 5.5, 6.4
def c3, 2, -1, 1.3, 0
def c4, 1, 0.15, 0.25, 0.7
def c5, 1, 0, 0, 0
dcl v0.x
dcl t0.xy
dcl t2.xyz
dcl_2d s0
dcl_2d s1

// cloud coordinates (u - k c1.z, v) for k = 4, 4.7, 5.5, 6.4
mul r2, c2, c1.z
mad r3.xy, -r2.x, c5, t0
mad r4.xy, -r2.y, c5, t0
mad r5.xy, -r2.z, c5, t0
mad r6.xy, -r2.w, c5, t0

// M = colour map at uv; H = normal map at uv; M_k = colour map at the cloud coordinates
texld r0, t0, s0
texld r1, t0, s1
texld r3, r3, s0
texld r4, r4, s0
texld r5, r5, s0
texld r6, r6, s0

// n = xyz of normalise4(2H - 1 with y scaled by 1.3); the unpacked alpha +1 shortens it to ~0.7
mad r1, r1, c3.x, c3.y
mul r1.y, r1.y, c3.z
dp4 r7.x, r1, r1
rsq r7.x, r7.x
mul r1.xyz, r1, r7.x

// s = saturate(lerp(1, 1.7, r) (n.l)) with lerp(1, 1.7, r) = 1 + 0.7 r; D = max(s, 0.15)
dp3 r7.y, r1, t2
mad r7.z, v0.x, c4.w, c4.x
mul_sat r7.w, r7.z, r7.y
max r7.w, r7.w, c4.y

// F = M D
mul r0, r0, r7.w

// per cloud layer, in order: K = M_k.rgb D; w = 0.25 M_k.a; F.rgb = lerp(F.rgb, K, w)
// (lrp d, w, K, F = w K + (1 - w) F; the destination differs from its sources)
mul r3.xyz, r3, r7.w
mul r3.w, r3.w, c4.z
lrp r8.xyz, r3.w, r3, r0
mul r4.xyz, r4, r7.w
mul r4.w, r4.w, c4.z
lrp r0.xyz, r4.w, r4, r8
mul r5.xyz, r5, r7.w
mul r5.w, r5.w, c4.z
lrp r8.xyz, r5.w, r5, r0
mul r6.xyz, r6, r7.w
mul r6.w, r6.w, c4.z
lrp r0.xyz, r6.w, r6, r8

// output (F.rgb, 1): the surface is opaque
mov r0.w, c4.x
mov oC0, r0

// entry PS2_Main_Flow ps.2.0
// PS2_Main_Ultra with the surface streaming along the flow map (s2): the colour and normal maps
// are read at two coordinates carried back along the flow and cross-faded, so each copy drifts
// for one period and is faded out before it is carried back (the model is FlowPhasesAt in
// planet/planet_rules.h); the cloud layers keep their drift.
ps_2_0
def c2, 4, 4.7, 5.5, 6.4
def c3, 2, -1, 1.3, 0
def c4, 1, 0.15, 0.25, 0.7
def c5, 1, 0, 0, 0
def c7, 6.02362205, -3.02362205, 0, 0
def c8, 0.5, 1, 2, 0
dcl v0.x
dcl t0.xy
dcl t2.xyz
dcl_2d s0
dcl_2d s1
dcl_2d s2

// cloud coordinates (u - k c1.z, v) for k = 4, 4.7, 5.5, 6.4
mul r2, c2, c1.z
mad r3.xy, -r2.x, c5, t0
mad r4.xy, -r2.y, c5, t0
mad r5.xy, -r2.z, c5, t0
mad r6.xy, -r2.w, c5, t0

// f = flow rate at uv in units of the fastest jet, stored as 128 + 127 f / 3; the texel's phase
// a = frac(c6.x + its offset in blue), copy B half a period on at b = frac(a + 0.5); copy A
// weighs 1 - 2 |a - 0.5| (r2.w); the copies are read at uv - f (a - 0.5) c6.y and
// uv - f (b - 0.5) c6.y
texld r9, t0, s2
add r10.w, r9.z, c6.x
frc r10.w, r10.w
add r11.w, r10.w, c8.x
frc r11.w, r11.w
add r10.w, r10.w, -c8.x
add r11.w, r11.w, -c8.x
abs r2.w, r10.w
mad r2.w, r2.w, -c8.z, c8.y
mul r10.w, r10.w, c6.y
mul r11.w, r11.w, c6.y
mad r9.xy, r9, c7.x, c7.y
mad r10.xy, -r9, r10.w, t0
mad r11.xy, -r9, r11.w, t0

// M = lerp of the colour map at the two coordinates by copy A's weight; H the same of the
// normal map; M_k = colour map at the cloud coordinates
texld r7, r10, s0
texld r8, r11, s0
texld r9, r10, s1
texld r10, r11, s1
lrp r0, r2.w, r7, r8
lrp r1, r2.w, r9, r10
texld r3, r3, s0
texld r4, r4, s0
texld r5, r5, s0
texld r6, r6, s0

// n = xyz of normalise4(2H - 1 with y scaled by 1.3); the unpacked alpha +1 shortens it to ~0.7
mad r1, r1, c3.x, c3.y
mul r1.y, r1.y, c3.z
dp4 r7.x, r1, r1
rsq r7.x, r7.x
mul r1.xyz, r1, r7.x

// s = saturate(lerp(1, 1.7, r) (n.l)) with lerp(1, 1.7, r) = 1 + 0.7 r; D = max(s, 0.15)
dp3 r7.y, r1, t2
mad r7.z, v0.x, c4.w, c4.x
mul_sat r7.w, r7.z, r7.y
max r7.w, r7.w, c4.y

// F = M D
mul r0, r0, r7.w

// per cloud layer, in order: K = M_k.rgb D; w = 0.25 M_k.a; F.rgb = lerp(F.rgb, K, w)
// (lrp d, w, K, F = w K + (1 - w) F; the destination differs from its sources)
mul r3.xyz, r3, r7.w
mul r3.w, r3.w, c4.z
lrp r8.xyz, r3.w, r3, r0
mul r4.xyz, r4, r7.w
mul r4.w, r4.w, c4.z
lrp r0.xyz, r4.w, r4, r8
mul r5.xyz, r5, r7.w
mul r5.w, r5.w, c4.z
lrp r8.xyz, r5.w, r5, r0
mul r6.xyz, r6, r7.w
mul r6.w, r6.w, c4.z
lrp r0.xyz, r6.w, r6, r8

// output (F.rgb, 1): the surface is opaque
mov r0.w, c4.x
mov oC0, r0

// entry PS2_Main_FlowDetail ps.2.0
// PS2_Main_Flow with a warp below the colour map's texel for close views. Each flow copy first
// reads the detail map (s3, wrapping; red and green are the warp's x and y, mean 0.5): copy A at
// (32 u, 16 v), two detail texels to a colour texel of the full-size map; copy B mirrored east to
// west, at 27 / 32 of that scale and offset, so the two tiles never line up. Both repeat a whole
// number of times per map width and meet themselves at the seam. The two reads stream with their
// copies and are cross-faded by copy A's weight w and divided by sqrt(w^2 + (1 - w)^2): two
// independent reads blended evenly would halve the warp every half period, and the whole close
// view would pulse with it. Less its mean and scaled by c9, the blend moves both copies' reads
// of the colour and normal maps: the same offset for both, so the cross-fade never doubles an
// edge. The map's magnified soft edges break into small eddies of its own colours. The renderer
// scales c9 by its fade with distance, and the detail map's mips average to 0.5 where it would
// alias. Reads depend three deep: flow, detail, maps. The cloud layers are blended before the
// light rather than after it (the light is one factor for all of them), which saves four slots.
//   pixel c9   (reach in u, reach in v, -, -) times the fade
ps_2_0
def c2, 4, 4.7, 5.5, 6.4
def c3, 2, -1, 1.3, 0
def c4, 1, 0.15, 0.25, 0.7
def c5, 1, 0, 0, 0
def c7, 6.02362205, -3.02362205, 0, 0
def c8, 0.5, 1, 2, 0
def c10, 32, 16, 0, 0
def c11, -27, 13.5, 0, 0
def c12, 0.3712, 0.618, 0, 0
dcl v0.x
dcl t0.xy
dcl t2.xyz
dcl_2d s0
dcl_2d s1
dcl_2d s2
dcl_2d s3

// cloud coordinates (u - k c1.z, v) for k = 4, 4.7, 5.5, 6.4
mul r2, c2, c1.z
mad r3.xy, -r2.x, c5, t0
mad r4.xy, -r2.y, c5, t0
mad r5.xy, -r2.z, c5, t0
mad r6.xy, -r2.w, c5, t0

// the flow as in PS2_Main_Flow: a = frac(c6.x + offset); with p = a - 0.5, copy B's
// frac(a + 0.5) - 0.5 is p + 0.5 where p < 0 and p - 0.5 where p >= 0
texld r9, t0, s2
add r10.w, r9.z, c6.x
frc r10.w, r10.w
add r10.w, r10.w, -c8.x
add r11.x, r10.w, c8.x
add r11.y, r10.w, -c8.x
cmp r11.w, r10.w, r11.y, r11.x
abs r2.w, r10.w
mad r2.w, r2.w, -c8.z, c8.y
mul r10.w, r10.w, c6.y
mul r11.w, r11.w, c6.y
mad r9.xy, r9, c7.x, c7.y
mad r10.xy, -r9, r10.w, t0
mad r11.xy, -r9, r11.w, t0

// the warp of each copy: A at (32 u, 16 v), B at (-27 u, 13.5 v) + (0.3712, 0.618)
mul r0.xy, r10, c10
mad r7.xy, r11, c11, c12
texld r0, r0, s3
texld r7, r7, s3

// d = (lerp(B, A, w) - 0.5) / sqrt(2 w (w - 1) + 1); both copies' reads move by d c9
lrp r8.xy, r2.w, r0, r7
mad r2.y, r2.w, r2.w, -r2.w
mad r2.y, r2.y, c8.z, c8.y
rsq r2.y, r2.y
add r8.xy, r8, -c8.x
mul r8.xy, r8, r2.y
mad r10.xy, r8, c9, r10
mad r11.xy, r8, c9, r11

// M and H from the two copies, M_k from the cloud coordinates, as in PS2_Main_Flow
texld r7, r10, s0
texld r8, r11, s0
texld r9, r10, s1
texld r10, r11, s1
lrp r0, r2.w, r7, r8
lrp r1, r2.w, r9, r10
texld r3, r3, s0
texld r4, r4, s0
texld r5, r5, s0
texld r6, r6, s0

// n = xyz of normalise4(2H - 1 with y scaled by 1.3)
mad r1, r1, c3.x, c3.y
mul r1.y, r1.y, c3.z
dp4 r7.x, r1, r1
rsq r7.x, r7.x
mul r1.xyz, r1, r7.x

// s = saturate(lerp(1, 1.7, r) (n.l)); D = max(s, 0.15)
dp3 r7.y, r1, t2
mad r7.z, v0.x, c4.w, c4.x
mul_sat r7.w, r7.z, r7.y
max r7.w, r7.w, c4.y

// per cloud layer, in order: w = 0.25 M_k.a; C.rgb = lerp(C.rgb, M_k.rgb, w) from C = M;
// then F = C D
mul r3.w, r3.w, c4.z
lrp r8.xyz, r3.w, r3, r0
mul r4.w, r4.w, c4.z
lrp r0.xyz, r4.w, r4, r8
mul r5.w, r5.w, c4.z
lrp r8.xyz, r5.w, r5, r0
mul r6.w, r6.w, c4.z
lrp r0.xyz, r6.w, r6, r8
mul r0.xyz, r0, r7.w

// output (F.rgb, 1)
mov r0.w, c4.x
mov oC0, r0

// entry VS_Atmosphere vs.1.1
vs_1_1
dcl_position v0
dcl_normal v1
def c8, 0, 1, 0.45, 1.4
def c9, 0.9, 25, 0.05, 1.5
def c10, 0.6, 0.4, 0, 0

// S = (25 c1.x, 0, 25 c1.y, 1)
mov r0, c8.xxxy
mov r0.xz, c1.xxyy
mul r0.xz, r0, c9.y

// L = xyz of normalise4(S); |L| = 25 / sqrt 626
dp4 r1.w, r0, r0
rsq r1.w, r1.w
mul r1.xyz, r0, r1.w

// P = p c1.z, w = 1
mul r2.xyz, v0, c1.z
mov r2.w, c8.y

// N' = normalise(N + 0.45 L)
mad r3.xyz, r1, c8.z, v1
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3.xyz, r3, r3.w

// P -> texture coordinate 2, E = c0.xyz -> texture coordinate 3
mov oT2.xyz, r2
mov oT3.xyz, c0

// b = saturate(1.4 max(0, N'.L)); q = b^0.9
dp3 r4.x, r3, r1
max r4.x, r4.x, c8.x
mul r4.x, r4.x, c8.w
min r4.x, r4.x, c8.y
log r4.y, r4.x
mul r4.y, r4.y, c9.x
exp r4.z, r4.y

// s_a = max(q, 0.05) -> colour alpha; s_b = lerp(0.4, 1, q) = 0.4 + 0.6 q -> colour blue
max r5.w, r4.z, c9.z
mad r5.z, r4.z, c10.x, c10.y
mov r5.xy, c8.x
mov oD0, r5

// V = normalise(P - E)
sub r6.xyz, r2, c0
dp3 r6.w, r6, r6
rsq r6.w, r6.w
mul r6.xyz, r6, r6.w

// W = normalise(S - P)
sub r7.xyz, r0, r2
dp3 r7.w, r7, r7
rsq r7.w, r7.w
mul r7.xyz, r7, r7.w

// x = saturate(V.W)^(c2.w)
dp3 r8.x, r6, r7
max r8.x, r8.x, c8.x
min r8.x, r8.x, c8.y
log r8.y, r8.x
mul r8.y, r8.y, c2.w
exp r8.z, r8.y

// night = saturate(1 - saturate(-(N.L))^0.5), the square root as 1 / rsq (rsq 0 = inf -> 0)
dp3 r9.x, v1, r1
max r9.x, -r9.x, c8.x
min r9.x, r9.x, c8.y
rsq r9.y, r9.x
rcp r9.y, r9.y
add r9.y, -r9.y, c8.y
max r9.y, r9.y, c8.x
min r9.y, r9.y, c8.y

// g = 1.5 x night -> texture coordinate 1, x (not clamped)
mul r9.z, r8.z, r9.y
mul oT1.x, r9.z, c9.w

// clip = (P, 1) x (c4..c7)
mul r10, r2.x, c4
mad r10, r2.y, c5, r10
mad r10, r2.z, c6, r10
add oPos, r10, c7

// entry PS2_Atmosphere ps.2.0
ps_2_0
def c10, 1, 0.5, 40, 1.2
def c11, 0.55, -0.4, 5.7, 0
def c12, 0.62745098, 0.60784314, 0.56862745, 0
dcl v0
dcl t1.x
dcl t2.xyz
dcl t3.xyz

// V = normalise(P - E); A = |P - E|
mov r1.xyz, t3
sub r0.xyz, t2, r1
dp3 r0.w, r0, r0
rsq r2.x, r0.w
mul r0.xyz, r0, r2.x
rcp r2.x, r2.x

// Z = normalise(-E); R = |E|
dp3 r1.w, r1, r1
rsq r2.y, r1.w
mul r3.xyz, -r1, r2.y
rcp r2.y, r2.y

// c = saturate(Z.V); sigma = saturate((1 - c^2)^0.5)
dp3_sat r4.x, r3, r0
mad r4.y, -r4.x, r4.x, c10.x
pow_sat r4.y, r4.y, c10.y

// t = saturate(R c - A); rho = sigma R
mad_sat r4.z, r2.y, r4.x, -r2.x
mul r4.w, r4.y, r2.y

// f = t - (1 - rho^2)^0.5 where rho < 1, f = t where rho >= 1 (cmp picks on rho - 1 >= 0)
mad r5.x, -r4.w, r4.w, c10.x
pow r5.x, r5.x, c10.y
add r5.y, r4.z, -r5.x
add r5.z, r4.w, -c10.x
cmp r5.w, r5.z, r4.z, r5.y

// delta = saturate(rho - 1) / 0.025
mov_sat r6.x, r5.z
mul r6.x, r6.x, c10.z

// o = saturate(5.7 f lerp(0.55, 0.15, delta))^1.2, lerp(0.55, 0.15, delta) = 0.55 - 0.4 delta
mad r6.y, r6.x, c11.y, c11.x
mul r6.z, r5.w, r6.y
mul_sat r6.z, r6.z, c11.z
pow r6.w, r6.z, c10.w

// K = (160, 155, 145) / 255 s_a; K = lerp(K, 1, g) = g 1 + (1 - g) K
mul r7.xyz, c12, v0.w
lrp r8.xyz, t1.x, c10.x, r7

// output (K, o saturate(g + s_b))
add_sat r8.w, t1.x, v0.z
mul r8.w, r6.w, r8.w
mov oC0, r8
