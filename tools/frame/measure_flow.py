#!/usr/bin/python3
"""Measures the planet's flow in frames drawn by planet_frame.exe (numpy and PIL, Debian's
python3-numpy and python3-pil).

  measure_flow.py latitudes FRAME_PREFIX COUNT STEP FLOW_MAP.bmp DISTANCE
      Frames FRAME_PREFIX-000.bmp ... of a camera DISTANCE radii out over the equator at longitude
      0 (yaw 0, pitch 0, aim at the centre), STEP seconds of show time apart. Prints, by latitude,
      the surface's apparent eastward speed on the screen (pixels per second, gradient-based
      estimate between consecutive frames, averaged over the run), the flow map's zonal mean at that
      latitude, their correlation and the number of sign changes.
  measure_flow.py storm FRAME_PREFIX COUNT STEP CENTRE_X CENTRE_Y RADIUS
      Frames looking straight at a storm centred at pixel (CENTRE_X, CENTRE_Y): the screen motion in
      a ring of RADIUS pixels, split into motion round the centre and across it.
  measure_flow.py steadiness FRAME_PREFIX COUNT
      The energy of the difference between consecutive frames (max / median: pulsing shows as
      peaks) and the fine detail (gradient energy) of every frame on the disc.
"""
import math
import sys

import numpy as np
from PIL import Image


def load(prefix, k):
    rgb = np.asarray(Image.open("%s-%03d.bmp" % (prefix, k)).convert("RGB"), dtype=np.float64)
    return rgb @ np.array([0.299, 0.587, 0.114])


def frames(prefix, count):
    return [load(prefix, k) for k in range(count)]


def disc_mask(image):
    # The lit planet: brighter than the sky, with a margin from the limb where shapes squash.
    lit = image > 40.0
    ys, xs = np.nonzero(lit)
    cy, cx = ys.mean(), xs.mean()
    radius = math.sqrt(lit.sum() / math.pi)
    yy, xx = np.mgrid[0:image.shape[0], 0:image.shape[1]]
    return lit & ((yy - cy) ** 2 + (xx - cx) ** 2 < (0.85 * radius) ** 2), cx, cy, radius


def gradients(a, b):
    mean = 0.5 * (a + b)
    ix = np.zeros_like(mean)
    iy = np.zeros_like(mean)
    ix[:, 1:-1] = 0.5 * (mean[:, 2:] - mean[:, :-2])
    iy[1:-1, :] = 0.5 * (mean[2:, :] - mean[:-2, :])
    return ix, iy, b - a


def latitudes(prefix, count, step, flow_path, distance):
    images = frames(prefix, count)
    height, width = images[0].shape
    mask, cx, cy, radius = disc_mask(images[0])
    band = np.abs(np.arange(width) - width / 2) < 0.3 * radius  # near the central meridian
    speed = np.zeros(height)
    for a, b in zip(images, images[1:]):
        ix, _, it = gradients(a, b)
        use = mask & band[None, :]
        num = -(ix * it * use).sum(axis=1)
        den = (ix * ix * use).sum(axis=1)
        speed += np.where(den > 0, num / np.maximum(den, 1e-9), 0.0) / step
    speed /= count - 1
    flow = np.asarray(Image.open(flow_path).convert("RGB"), dtype=np.float64)
    zonal = ((flow[:, :, 0] - 128.0) / 127.0).mean(axis=1)  # row 0 at the north pole
    focal = (height / 2) / math.tan(math.radians(22.5))
    rows, measured, expected = [], [], []
    for y in range(height):
        if mask[y].sum() < 20:
            continue
        # The ray through the centre column at row y, from (0, 0, -d) toward the planet.
        dy = (height / 2 - (y + 0.5)) / focal
        direction = np.array([0.0, dy, 1.0]) / math.sqrt(1 + dy * dy)
        eye = np.array([0.0, 0.0, -distance])
        b = np.dot(eye, direction)
        disc = b * b - (np.dot(eye, eye) - 1.0)
        if disc <= 0:
            continue
        hit = eye + direction * (-b - math.sqrt(disc))
        lat = math.degrees(math.asin(max(-1.0, min(1.0, hit[1]))))
        if abs(lat) > 75:
            continue
        row = int((90 - lat) / 180 * flow.shape[0])
        rows.append(lat)
        measured.append(speed[y])
        expected.append(zonal[min(row, flow.shape[0] - 1)] * math.cos(math.radians(lat)))
    measured, expected = np.array(measured), np.array(expected)
    # Sign changes of the profile in 2-degree bins, counting only bins that clearly move.
    lats = np.array(rows)
    edges = np.arange(math.floor(lats.min()), lats.max() + 2, 2.0)
    binned = [measured[(lats >= lo) & (lats < lo + 2)].mean() for lo in edges
              if ((lats >= lo) & (lats < lo + 2)).any()]
    strong = [v for v in binned if abs(v) > 0.05 * np.abs(measured).max()]
    changes = int(sum(1 for a, b in zip(strong, strong[1:]) if (a > 0) != (b > 0)))
    corr = float(np.corrcoef(measured, expected)[0, 1])
    for lat, m, e in list(zip(rows, measured, expected))[:: max(1, len(rows) // 40)]:
        print("lat %6.1f  screen %+7.3f px/s   flow map zonal mean x cos %+6.3f" % (lat, m, e))
    print("rows %d, latitudes %.1f..%.1f" % (len(rows), min(rows), max(rows)))
    print("sign changes of the measured speed (2-degree bins moving at least 5 %% of the "
          "fastest): %d" % changes)
    print("correlation with the flow map's zonal mean: %.3f" % corr)
    print("fastest measured: %.3f px/s (disc radius %.0f px)" % (np.abs(measured).max(), radius))


def storm(prefix, count, step, cx, cy, ring):
    images = frames(prefix, count)
    yy, xx = np.mgrid[0 : images[0].shape[0], 0 : images[0].shape[1]]
    r = np.hypot(xx - cx, yy - cy)
    turning, across = [], []
    for fraction in (0.5, 0.75, 1.0):
        # Motion of small patches on a ring, from the gradients summed over each patch.
        spin, radial = 0.0, 0.0
        signs = []
        for angle in np.linspace(0, 2 * math.pi, 24, endpoint=False):
            px, py = cx + fraction * ring * math.cos(angle), cy + fraction * ring * math.sin(angle)
            patch = (np.abs(xx - px) < 10) & (np.abs(yy - py) < 10)
            sxx = sxy = syy = sxt = syt = 0.0
            for a, b in zip(images, images[1:]):
                ix, iy, it = gradients(a, b)
                sxx += (ix * ix * patch).sum()
                sxy += (ix * iy * patch).sum()
                syy += (iy * iy * patch).sum()
                sxt += (ix * it * patch).sum()
                syt += (iy * it * patch).sum()
            det = sxx * syy - sxy * sxy
            if det <= 1e-9:
                continue
            vx = (-syy * sxt + sxy * syt) / det / step
            vy = (sxy * sxt - sxx * syt) / det / step
            # Counter-clockwise on the screen (y down) is positive.
            tangential = -math.sin(angle) * vx + math.cos(angle) * vy
            radial_v = math.cos(angle) * vx + math.sin(angle) * vy
            signs.append(1 if -tangential > 0 else -1)
            spin += -tangential / 24
            radial += abs(radial_v) / 24
        agree = max(signs.count(1), signs.count(-1)) / max(1, len(signs))
        print("ring %.0f px: mean motion round the centre %+.3f px/s (%s on screen), "
              "mean |motion across| %.3f px/s, patches turning the same way %.0f %%"
              % (fraction * ring, spin, "counter-clockwise" if spin > 0 else "clockwise",
                 radial, 100 * agree))


def steadiness(prefix, count):
    images = frames(prefix, count)
    mask, _, _, _ = disc_mask(images[0])
    energy = [float(((b - a) ** 2)[mask].mean()) for a, b in zip(images, images[1:])]
    detail = []
    for image in images:
        gx = image[:, 1:] - image[:, :-1]
        gy = image[1:, :] - image[:-1, :]
        detail.append(float((gx[:-1, :] ** 2 + gy[:, :-1] ** 2)[mask[:-1, :-1]].mean()))
    energy_arr = np.array(energy)
    print("frame-to-frame difference energy: median %.4f, max %.4f, max / median %.3f"
          % (np.median(energy_arr), energy_arr.max(), energy_arr.max() / np.median(energy_arr)))
    detail_arr = np.array(detail)
    print("fine detail, mean over the frames: %.2f" % detail_arr.mean())
    print("fine detail (gradient energy): first %.2f, min %.2f, max %.2f, spread %.1f %% of the mean"
          % (detail_arr[0], detail_arr.min(), detail_arr.max(),
             100 * (detail_arr.max() - detail_arr.min()) / detail_arr.mean()))
    print("detail by frame: " + " ".join("%.1f" % d for d in detail))


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "latitudes":
        latitudes(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5], float(sys.argv[6]))
    elif mode == "storm":
        storm(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]),
              float(sys.argv[6]), float(sys.argv[7]))
    elif mode == "steadiness":
        steadiness(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
