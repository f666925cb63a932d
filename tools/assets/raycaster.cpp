/*
 * Draws the planet as a unit sphere at the origin by casting rays through every pixel.
 * RenderPlanetView builds one Camera and one Shader and averages n x n Trace results per pixel;
 * Trace returns either the lit surface from Surface or the background with the glow around the
 * limb. Colours stay unclamped floats, premultiplied by alpha, until the final conversion to
 * bytes. Camera and Shader are only read while the row ranges run, and each row writes its own
 * texels, so no locking is needed.
 */
#include "tools/assets/raycaster.h"

#include <algorithm>
#include <cmath>

#include "tools/assets/parallel.h"
#include "tools/assets/sphere_mesh.h"

namespace assets {

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

struct Color4 {
    float r, g, b, a;
};

// Bilinear sample of an Rgba8 level at (u, v) with u wrapping and v clamped; channels 0..1.
Color4 Sample(const gfx::ImageLevel& level, float u, float v) {
    // Texel centres sit at half-integers, hence the -0.5. With width 8 and u = 0, x is -0.5, which
    // blends texels 7 and 0 half and half across the seam.
    float x = u * level.width - 0.5f,
          y = std::clamp(v * level.height - 0.5f, 0.0f, static_cast<float>(level.height - 1));
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    int w = static_cast<int>(level.width), h = static_cast<int>(level.height);
    // The remainder of a negative number is negative in C++, so w is added before the second
    // remainder.
    int x0 = ((static_cast<int>(fx) % w) + w) % w, x1 = (x0 + 1) % w;
    int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, h - 1);
    Color4 out{0, 0, 0, 0};
    // The loop fills r, g, b, a through this pointer, so Color4 has to keep its members in the
    // byte order of the texel.
    float* channels = &out.r;
    for (int c = 0; c < 4; ++c) {
        auto at = [&](int xx, int yy) {
            return level.bytes[(size_t(yy) * level.width + xx) * 4 + c] / 255.0f;
        };
        float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
        float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
        channels[c] = top + (bottom - top) * ty;
    }
    return out;
}

float Saturate(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

struct Camera {
    Vec3f eye, forward, right, up;
    float tanHalf;
};

// Yaw 0 and pitch 0 put the eye on +z, looking at the origin; distance is in planet radii. Pitch
// must stay short of +-90 degrees, where forward is parallel to the y axis and the cross product
// for `right` has no direction.
Camera MakeCamera(const ViewSettings& view) {
    float yaw = view.cameraYaw * kDegree, pitch = view.cameraPitch * kDegree;
    Camera camera;
    camera.eye =
        Vec3f{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)} *
        view.distance;
    camera.forward = Normalized(camera.eye * -1.0f);
    // Left-handed: right = up x forward.
    camera.right = Normalized(Cross(Vec3f{0, 1, 0}, camera.forward));
    camera.up = Cross(camera.forward, camera.right);
    camera.tanHalf = std::tan(view.fieldOfView * 0.5f * kDegree);
    return camera;
}

// Holds references to the maps, the sky and the view, so these must outlive it. The sun's
// direction lies in the equatorial plane: angle 0 is +x, 90 degrees is +z.
class Shader {
  public:
    Shader(const PlanetMaps& planet, const gfx::ImageLevel& sky, const ViewSettings& view)
        : planet_(planet),
          sky_(sky),
          view_(view),
          sun_{std::cos(view.sunAngle * kDegree), 0.0f, std::sin(view.sunAngle * kDegree)} {}

    Color4 Trace(const Camera& camera, Vec3f dir) const {
        Vec3f e = camera.eye;
        // With a unit `dir`, points on the sphere satisfy t * t + 2 * b * t + c = 0, and the
        // nearer root is -b - sqrt(disc). Looking straight at the planet from distance 3, b = -3,
        // c = 8 and disc = 1, so the hit is at t = 2.
        float b = Dot(e, dir), c = Dot(e, e) - 1.0f;
        float disc = b * b - c;
        if (disc >= 0.0f && -b - std::sqrt(disc) > 0.0f) {
            return Surface(e + dir * (-b - std::sqrt(disc)), dir);
        }
        // Missed: the atmosphere's glow around the limb, lit where the sun reaches it.
        Vec3f closest = e + dir * std::max(0.0f, -b);
        float miss = std::sqrt(Dot(closest, closest)) - 1.0f;
        // `miss` is the ray's least height above the surface. The glow falls to 1/e for every
        // 0.018 radii of it and is zero for rays that lead away from the planet.
        float glow = b < 0.0f ? std::exp(-std::max(miss, 0.0f) / 0.018f) : 0.0f;
        float lit = Saturate(0.25f + 1.2f * Dot(Normalized(closest), sun_));
        Vec3f haze = Vec3f{0.62f, 0.74f, 1.0f} * (glow * lit * 0.9f);
        if (view_.transparentBackground) {
            // The haze colour already carries the factor glow * lit, so it is premultiplied by
            // this alpha. Dividing by alpha later gives back the same blue at any strength of
            // glow.
            float a = Saturate(glow * lit);
            return {haze.x, haze.y, haze.z, a};
        }
        Vec3f stars = Stars(dir);
        return {stars.x + haze.x, stars.y + haze.y, stars.z + haze.z, 1.0f};
    }

  private:
    Vec3f Stars(Vec3f dir) const {
        TexCoord t = SphereTexCoord(dir.x, dir.y, dir.z);
        Color4 s = Sample(sky_, t.u, t.v);
        return {s.r, s.g, s.b};
    }

    // Follows the planet's surface programs: side light with a soft terminator, relief from the
    // normal map in the tangent frame (x along u, y = x cross normal), a 0.15 floor on the night
    // side, the haze layers blended by the colour map's alpha.
    Color4 Surface(Vec3f p, Vec3f dir) const {
        Vec3f n = Normalized(p);
        TexCoord t = SphereTexCoord(n.x, n.y, n.z);
        // This is the direction of increasing u. Where n is parallel to the y axis the cross
        // product is zero, and a zero tangent is replaced by +x.
        Vec3f tangent = Normalized(Cross(n, Vec3f{0, 1, 0}));
        if (Dot(tangent, tangent) == 0.0f) {
            tangent = {1, 0, 0};
        }
        Vec3f binormal = Cross(tangent, n);
        Color4 m = Sample(planet_.color, t.u, t.v);
        Color4 h = Sample(planet_.normal, t.u, t.v);
        // Unpacks the bytes from 0..1 to -1..1; the factor 1.3 strengthens the north-south slopes
        // only.
        Vec3f relief = Normalized(Vec3f{2 * h.r - 1, (2 * h.g - 1) * 1.3f, 2 * h.b - 1});
        Vec3f bent = Normalized(tangent * relief.x + binormal * relief.y + n * relief.z);
        // Leaning the normal towards the sun moves the point where r reaches zero about 20 degrees
        // past the terminator. r then raises the light on the bent normal by up to 1.7 times.
        Vec3f soft = Normalized(n + sun_ * 0.35f);
        float r = std::pow(Saturate(1.4f * std::max(0.0f, Dot(soft, sun_) * 0.707f)), 0.9f);
        float s = Saturate((1.0f + 0.7f * r) * Dot(bent, sun_) * 0.72f);
        // The floor here is 0.06, so the night side keeps 6 percent of the map's colour. The haze
        // layers below are scaled by the same d and darken with the ground.
        float d = std::max(s, 0.06f);
        float rgb[3] = {m.r * d, m.g * d, m.b * d};
        const float layers[4] = {0.040f, 0.047f, 0.055f, 0.064f};
        for (float offset : layers) {
            // The lookup can fall below u = 0, which Sample wraps. At alpha 0.9 each layer takes w
            // = 0.225, so the four together leave 0.775^4, about 36 percent, of the ground colour.
            Color4 k = Sample(planet_.color, t.u - offset, t.v);
            float w = 0.25f * k.a;
            rgb[0] += (k.r * d - rgb[0]) * w;
            rgb[1] += (k.g * d - rgb[1]) * w;
            rgb[2] += (k.b * d - rgb[2]) * w;
        }
        // Atmosphere rim: brighter and bluer where the view grazes the lit limb.
        float grazing = 1.0f - Saturate(-Dot(n, dir));
        float rim = std::pow(grazing, 4.0f) * Saturate(0.2f + Dot(n, sun_));
        rgb[0] += rim * 0.45f;
        rgb[1] += rim * 0.55f;
        rgb[2] += rim * 0.75f;
        return {rgb[0], rgb[1], rgb[2], 1.0f};
    }

    const PlanetMaps& planet_;
    const gfx::ImageLevel& sky_;
    const ViewSettings& view_;
    Vec3f sun_;
};

}  // namespace

gfx::ImageLevel RenderPlanetView(const PlanetMaps& planet, const gfx::ImageLevel& sky,
                                 const ViewSettings& view) {
    gfx::ImageLevel out = gfx::MakeLevel(gfx::PixelFormat::Rgba8, view.width, view.height);
    const Camera camera = MakeCamera(view);
    const Shader shader(planet, sky, view);
    const uint32_t n = std::max(1u, view.samples);
    const float aspect = static_cast<float>(view.width) / view.height;
    ForEachRowRange(view.height, [&](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            for (uint32_t x = 0; x < view.width; ++x) {
                float sum[4] = {0, 0, 0, 0};
                for (uint32_t sy = 0; sy < n; ++sy) {
                    for (uint32_t sx = 0; sx < n; ++sx) {
                        // Samples sit at the centres of an n x n subgrid, at 0.25 and 0.75 of the
                        // pixel for n = 2. A positive offsetX moves the planet right and a
                        // positive offsetY moves it down, as fractions of the image.
                        float px = (x + (sx + 0.5f) / n) / view.width - 0.5f - view.offsetX;
                        float py = (y + (sy + 0.5f) / n) / view.height - 0.5f - view.offsetY;
                        // The field of view is the vertical one, and the aspect ratio widens it
                        // sideways. Rows count downwards, hence the minus before `up`.
                        Vec3f dir = Normalized(camera.forward +
                                               camera.right * (2 * px * camera.tanHalf * aspect) -
                                               camera.up * (2 * py * camera.tanHalf));
                        Color4 c = shader.Trace(camera, dir);
                        // Premultiplied, so transparent edges average correctly.
                        sum[0] += c.r;
                        sum[1] += c.g;
                        sum[2] += c.b;
                        sum[3] += c.a;
                    }
                }
                uint8_t* texel = &out.bytes[(size_t(y) * view.width + x) * 4];
                float inv = 1.0f / (n * n);
                float alpha = sum[3] * inv;
                for (int c = 0; c < 3; ++c) {
                    float value = sum[c] * inv;
                    // A pixel half covered by colour c sums to c / 2 with alpha 0.5, and the
                    // division restores c. Alpha 0 is left out to avoid 0 / 0.
                    if (view.transparentBackground && alpha > 0.0f) {
                        value /= alpha;  // straight alpha in the file
                    }
                    texel[c] = static_cast<uint8_t>(std::lround(Saturate(value) * 255.0f));
                }
                texel[3] = static_cast<uint8_t>(std::lround(Saturate(alpha) * 255.0f));
            }
        }
    });
    return out;
}

}  // namespace assets
