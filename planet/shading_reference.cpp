#include "planet/shading_reference.h"

#include <algorithm>
#include <cmath>

namespace {

float Saturate(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

float Lerp(float p, float q, float t) {
    return p + t * (q - p);
}

// x^y for x >= 0, with 0^y = 0 for y > 0 as the programs' exp(y log x) gives.
float Power(float x, float y) {
    return x <= 0.0f ? 0.0f : std::pow(x, y);
}

Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Scale(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// The programs normalise with rsq: a zero vector has no direction, which the mesh never gives.
Vector3 Normalise3(const Vector3& a) {
    return Scale(a, 1.0f / std::sqrt(Vec3Dot(a, a)));
}

// The light vector of both vertex programs: the first three components of (k c1.x, 0, k c1.y, 1)
// normalised as a 4-vector, so shorter than a unit vector.
Vector3 LightVector(const Float4& c1, float k) {
    const float x = k * c1.x;
    const float z = k * c1.y;
    const float inverse = 1.0f / std::sqrt(x * x + z * z + 1.0f);
    return {x * inverse, 0.0f, z * inverse};
}

// (p, 1) x (c4..c7), row by row.
Float4 Clip(const Vector3& p, const Float4 (&rows)[4]) {
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    Float4 out = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        out.x += in[i] * rows[i].x;
        out.y += in[i] * rows[i].y;
        out.z += in[i] * rows[i].z;
        out.w += in[i] * rows[i].w;
    }
    return out;
}

// saturate(1.4 max(0, bent.L))^0.9: the sun's light on a normal bent towards it.
float SunLighting(const Vector3& bentNormal, const Vector3& light) {
    const float d = Saturate(1.4f * std::max(0.0f, Vec3Dot(bentNormal, light)));
    return Power(d, 0.9f);
}

}  // namespace

DetailCoordinates DetailSampleCoordinates(float u, float v) {
    return {32.0f * u, 16.0f * v, -27.0f * u + 0.3712f, 13.5f * v + 0.618f};
}

float DetailDeviation(float a, float b, float w) {
    return (Lerp(b, a, w) - 0.5f) / std::sqrt(w * w + (1.0f - w) * (1.0f - w));
}

float CloudSampleU(float u, float cloudOffset, int layer) {
    return u - kCloudLayerSpeeds[layer] * cloudOffset;
}

SurfaceVertexOutput ShadeSurfaceVertex(const PlanetVertex& vertex,
                                       const PlanetVertexConstants& constants) {
    const Vector3 light = LightVector(constants.light, 1.0f);
    const Vector3& n = vertex.normal;
    const Vector3& t = vertex.tangent;
    const Vector3 bent = Normalise3(Add(n, Scale(light, 0.35f)));
    const Vector3 binormal = Vec3Cross(t, n);

    SurfaceVertexOutput out;
    out.clip = Clip(vertex.position, constants.viewProjection);
    out.u = vertex.u;
    out.v = vertex.v;
    out.lighting = SunLighting(bent, light);
    out.tangentLight = {Vec3Dot(t, light), Vec3Dot(binormal, light), Vec3Dot(n, light)};
    return out;
}

Float4 ShadeSurfacePixel(const SurfaceVertexOutput& in, const Float4& colour,
                         const Float4 (&clouds)[kCloudLayers], const Float4& normalTexel) {
    // Normal: unpack all four channels, stretch y by 1.3, normalise as a 4-vector.
    float h[4] = {2.0f * normalTexel.x - 1.0f, 2.0f * normalTexel.y - 1.0f,
                  2.0f * normalTexel.z - 1.0f, 2.0f * normalTexel.w - 1.0f};
    h[1] *= 1.3f;
    const float inverse = 1.0f / std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2] + h[3] * h[3]);
    const Vector3 n = {h[0] * inverse, h[1] * inverse, h[2] * inverse};

    // The colour interpolator hands r over clamped to [0, 1].
    const float r = Saturate(in.lighting);
    const float s = Saturate(Lerp(1.0f, 1.7f, r) * Vec3Dot(n, in.tangentLight));
    const float lit = std::max(s, 0.15f);

    Float4 f = {colour.x * lit, colour.y * lit, colour.z * lit, 1.0f};
    for (const Float4& cloud : clouds) {
        const float w = 0.25f * cloud.w;
        f.x = Lerp(f.x, cloud.x * lit, w);
        f.y = Lerp(f.y, cloud.y * lit, w);
        f.z = Lerp(f.z, cloud.z * lit, w);
    }
    return f;
}

AtmosphereVertexOutput ShadeAtmosphereVertex(const PlanetVertex& vertex,
                                             const PlanetVertexConstants& constants) {
    const Float4& c1 = constants.light;
    const Vector3 sun = {25.0f * c1.x, 0.0f, 25.0f * c1.y};
    const Vector3 light = LightVector(c1, 25.0f);
    const Vector3 shell = Scale(vertex.position, c1.z);
    const Vector3 eye = {constants.eye.x, constants.eye.y, constants.eye.z};
    const Vector3 bent = Normalise3(Add(vertex.normal, Scale(light, 0.45f)));

    const float q = SunLighting(bent, light);

    // Glare: how straight the view ray runs at the sun, gone on the night side.
    const Vector3 view = Normalise3(Sub(shell, eye));
    const Vector3 toSun = Normalise3(Sub(sun, shell));
    const float aim = Power(Saturate(Vec3Dot(view, toSun)), constants.view.w);
    const float away = Saturate(-Vec3Dot(vertex.normal, light));
    const float day = Saturate(1.0f - Power(away, 0.5f));

    AtmosphereVertexOutput out;
    out.clip = Clip(shell, constants.viewProjection);
    out.shade = std::max(q, 0.05f);
    out.opacity = Lerp(0.4f, 1.0f, q);
    out.glare = 1.5f * aim * day;
    out.shell = shell;
    out.eye = eye;
    return out;
}

Float4 ShadeAtmospherePixel(const AtmosphereVertexOutput& in) {
    const Vector3 ray = Sub(in.shell, in.eye);
    const Vector3 view = Normalise3(ray);
    const Vector3 toCentre = Normalise3(Scale(in.eye, -1.0f));
    const float c = Saturate(Vec3Dot(toCentre, view));
    const float sigma = Saturate(Power(1.0f - c * c, 0.5f));
    const float eyeToShell = Vec3Length(ray);
    const float eyeToCentre = Vec3Length(in.eye);

    // How far the view ray runs through the haze before it meets the planet or leaves the shell.
    const float t = Saturate(eyeToCentre * c - eyeToShell);
    const float rho = sigma * eyeToCentre;
    const float path = rho < 1.0f ? t - Power(1.0f - rho * rho, 0.5f) : t;
    const float density = Saturate(rho - 1.0f) / 0.025f;
    const float haze = Power(Saturate(5.7f * path * Lerp(0.55f, 0.15f, density)), 1.2f);

    // The colour interpolator hands s_a and s_b over clamped to [0, 1].
    const float shade = Saturate(in.shade);
    const float g = in.glare;
    Float4 out;
    out.x = Lerp(160.0f / 255.0f * shade, 1.0f, g);
    out.y = Lerp(155.0f / 255.0f * shade, 1.0f, g);
    out.z = Lerp(145.0f / 255.0f * shade, 1.0f, g);
    out.w = haze * Saturate(g + Saturate(in.opacity));
    return out;
}
