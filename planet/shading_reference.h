// A CPU evaluation of the planet's four shader programs (planet/planet_shaders.asm), one vertex or
// one pixel at a time, so tests can predict what the device draws.
//
// Every step follows the program text in single precision and in the same order: the light vector
// normalised as a 4-vector and kept at its shortened length, the normal map's unpacked alpha taken
// into its normalisation, the cloud layers blended in the order 4, 4.7, 5.5, 6.4. Values the
// device clamps on the way (colour interpolators to [0, 1]) are clamped here too; colour outputs
// are not clamped, as the render target does that. The device evaluates powers and square roots
// with its own approximations, so compare with a tolerance of a few 1/255 steps.
//
// Units: planet radii, the planet a unit sphere at the origin; angles in radians; texels and
// colours as floats in [0, 1]. Pixel inputs are the vertex outputs as the rasteriser hands them
// over (interpolate them first for a point inside a triangle). Texture sampling is the caller's:
// CloudSampleU says where each cloud layer samples, and the sampled texels come in as arguments.
// Stateless; safe from any thread.
#pragma once

#include "gfx/math3d.h"

struct Float4 {
    float x, y, z, w;
};

// One vertex of the planet mesh, in its 44-byte layout.
struct PlanetVertex {
    Vector3 position;
    Vector3 normal;
    float u, v;
    Vector3 tangent;  // unit, towards increasing u
};

// The vertex constant registers the renderer writes.
struct PlanetVertexConstants {
    Float4 eye;                // c0: (x, y, z, 1)
    Float4 light;              // c1: (cos a, sin a, shell scale (atmosphere pass), -)
    Float4 view;               // c2: w = sun-glare exponent
    Float4 viewProjection[4];  // c4..c7: rows of the row-vector view-projection matrix
};

// What the surface vertex program hands to the surface pixel program.
struct SurfaceVertexOutput {
    Float4 clip;
    float u, v;
    float lighting;        // r in [0, 1], colour red
    Vector3 tangentLight;  // l, texture coordinate 2
};

// What the atmosphere vertex program hands to the atmosphere pixel program.
struct AtmosphereVertexOutput {
    Float4 clip;
    float shade;    // s_a in [0.05, 1], colour alpha
    float opacity;  // s_b in [0.4, 1], colour blue
    float glare;    // g in [0, 1.5], texture coordinate 1 x
    Vector3 shell;  // P, texture coordinate 2
    Vector3 eye;    // E, texture coordinate 3
};

// The cloud layers' speeds, in the order the pixel program blends them.
constexpr float kCloudLayerSpeeds[4] = {4.0f, 4.7f, 5.5f, 6.4f};
constexpr int kCloudLayers = 4;

// Where cloud layer `layer` (0-3) samples the colour map in u: u - speed * cloudOffset, before
// the sampler's addressing mode; v is unchanged.
float CloudSampleU(float u, float cloudOffset, int layer);

SurfaceVertexOutput ShadeSurfaceVertex(const PlanetVertex& vertex,
                                       const PlanetVertexConstants& constants);

// colour = the colour map at (u, v); clouds[k] = the colour map at (CloudSampleU(u, offset, k), v);
// normalTexel = the normal map at (u, v). Returns (F.rgb, 1).
Float4 ShadeSurfacePixel(const SurfaceVertexOutput& in, const Float4& colour,
                         const Float4 (&clouds)[kCloudLayers], const Float4& normalTexel);

// Where PS2_Main_FlowDetail reads the detail map for the flow copies read at (u, v): copy A at
// (32 u, 16 v), a tile to 128 x 128 texels of the full-size colour map; copy B mirrored east to
// west at 27 / 32 of that scale and offset. Both repeat a whole number of times per map width,
// so u and u + 1 read the same detail.
struct DetailCoordinates {
    float aU, aV;
    float bU, bV;
};
DetailCoordinates DetailSampleCoordinates(float u, float v);

// The two copies' reads a and b of one warp component (0..1, neutral at 0.5) cross-faded by copy
// A's weight w (0..1) as the program does: (w a + (1 - w) b - 0.5) / sqrt(w^2 + (1 - w)^2), so
// that the blend of two independent reads keeps their spread at every w. The program moves both
// copies' reads of the colour and normal maps by this times its reach (planet_rules.h,
// DetailWarpAt).
float DetailDeviation(float a, float b, float w);

AtmosphereVertexOutput ShadeAtmosphereVertex(const PlanetVertex& vertex,
                                             const PlanetVertexConstants& constants);

// Returns (haze colour, haze opacity); blend with source alpha over the frame.
Float4 ShadeAtmospherePixel(const AtmosphereVertexOutput& in);
