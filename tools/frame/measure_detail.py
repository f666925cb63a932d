#!/usr/bin/python3
"""Measures the planet's fine detail in frames drawn by planet_frame.exe (numpy and PIL, Debian's
python3-numpy and python3-pil).

  measure_detail.py sharpness CLOSE.bmp FAR.bmp
      CLOSE: the nearest pass (e.g. 1920 1080 1.4 20 5 60), planet edge to edge; FAR: the same
      aim from distance 3.5. The energy of the finest octave (wavelengths 2-4 px) over that of the
      next one (4-8 px), from the luminance spectra of Hann-windowed 256 x 256 crops: a grid over
      the whole close frame (it is all planet) and a block of 2 x 2 crops at the centre of the
      far one's disc (clear of the limb). Prints both ratios and close / far: a frame whose map is merely
      magnified loses its finest octave, so the close ratio falls behind the far one. The same
      for the two finest octaves together (2-8 px) over the two below them (8-32 px): where the
      magnified map is smooth, the 2-4 px octave holds little but the 8-bit steps and the kinks of
      linear filtering between texels, so the first ratio alone can read high on a soft frame.
  measure_detail.py tiling CLOSE.bmp [PERIOD_X PERIOD_Y]
      The autocorrelation of the close frame's fine detail (luminance minus a 16 px blur) over its
      central 1024 rows and up to 2048 columns, each lag divided by the Hann window's own
      autocorrelation (lags where the windows overlap less than 5 % are left out): a repeating
      detail texture shows as peaks away from the origin. Prints the highest value outside a 24 px
      radius (1 at the origin) with where it is, and, with a period in pixels, the highest value
      within 6 px of each multiple of it up to 3.
  measure_detail.py diff A.bmp B.bmp
      The RMS difference of two frames of the same size over every pixel and channel, in percent
      of full scale, and the largest single difference.
"""
import sys

import numpy as np
from PIL import Image


def luminance(path):
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    return rgb @ np.array([0.299, 0.587, 0.114])


def band_energies(crop):
    """Energies of wavelengths 2-4, 4-8 and 8-32 px in one square crop."""
    size = crop.shape[0]
    window = np.outer(np.hanning(size), np.hanning(size))
    spectrum = np.abs(np.fft.fft2((crop - crop.mean()) * window)) ** 2
    f = np.fft.fftfreq(size)
    radius = np.hypot(f[:, None], f[None, :])
    fine = spectrum[(radius >= 0.25) & (radius < 0.5)].sum()
    next_octave = spectrum[(radius >= 0.125) & (radius < 0.25)].sum()
    coarse = spectrum[(radius >= 1.0 / 32) & (radius < 0.125)].sum()
    return np.array([fine, next_octave, coarse])


def crops_ratios(image, corners, size=256):
    """(2-4 px over 4-8 px, 2-8 px over 8-32 px), the crops' energies summed."""
    e = sum(band_energies(image[y:y + size, x:x + size]) for y, x in corners)
    return e[0] / e[1], (e[0] + e[1]) / e[2]


def sharpness(close_path, far_path, size=256):
    close = luminance(close_path)
    height, width = close.shape
    margin = 16
    close_corners = [(y, x) for y in range(margin, height - size - margin + 1, size)
                     for x in range(margin, width - size - margin + 1, size)]
    far = luminance(far_path)
    lit = far > 40.0
    ys, xs = np.nonzero(lit)
    cy, cx = int(ys.mean()), int(xs.mean())
    radius = np.sqrt(lit.sum() / np.pi)
    if radius < 1.5 * size:
        sys.exit("far frame: the disc (radius %.0f px) is too small for 2 x 2 crops" % radius)
    far_corners = [(cy - size + size * j, cx - size + size * i) for j in range(2) for i in range(2)]
    near = crops_ratios(close, close_corners, size)
    far = crops_ratios(far, far_corners, size)
    print("close: %d crops, 2-4 / 4-8 px %.4f, 2-8 / 8-32 px %.4f" % (len(close_corners), *near))
    print("far:   %d crops, 2-4 / 4-8 px %.4f, 2-8 / 8-32 px %.4f (disc radius %.0f px)" %
          (len(far_corners), *far, radius))
    print("close / far: 2-4 / 4-8 px %.3f, 2-8 / 8-32 px %.3f" %
          (near[0] / far[0], near[1] / far[1]))


def blur(image, sigma):
    height, width = image.shape
    fy = np.fft.fftfreq(height)[:, None]
    fx = np.fft.fftfreq(width)[None, :]
    gain = np.exp(-2.0 * (np.pi * sigma) ** 2 * (fx ** 2 + fy ** 2))
    return np.real(np.fft.ifft2(np.fft.fft2(image) * gain))


def tiling(close_path, period=None, size=1024, widest=2048):
    image = luminance(close_path)
    height, width = image.shape
    rows, columns = min(size, height), min(widest, width)
    y0, x0 = (height - rows) // 2, (width - columns) // 2
    crop = image[y0:y0 + rows, x0:x0 + columns]
    fine = crop - blur(crop, 16.0 / 2.355)
    window = np.outer(np.hanning(rows), np.hanning(columns))
    fine = (fine - fine.mean()) * window

    def correlate(signal):
        spectrum = np.abs(np.fft.fft2(signal, s=(2 * rows, 2 * columns))) ** 2
        return np.fft.fftshift(np.real(np.fft.ifft2(spectrum)))

    # Divided by the window's own autocorrelation, so a lag is judged by the pixels that overlap
    # at it and a peak far out is not hidden by the window's fall-off.
    overlap = correlate(window)
    usable = overlap > 0.05 * overlap.max()
    auto = np.where(usable, correlate(fine) / np.where(usable, overlap, 1.0), 0.0)
    cy, cx = rows, columns
    auto /= auto[cy, cx]
    dy, dx = np.mgrid[-rows:rows, -columns:columns]
    distance = np.hypot(dx, dy)
    outside = np.where((distance > 24) & usable, auto, -np.inf)
    peak = np.unravel_index(np.argmax(outside), outside.shape)
    print("highest autocorrelation beyond 24 px: %.3f at (%d, %d) px" %
          (outside[peak], peak[1] - cx, peak[0] - cy))
    if period is not None:
        for k in (1, 2, 3):
            near = (np.hypot(dx - k * period[0], dy - k * period[1]) <= 6) & usable
            if not near.any():
                break
            print("  near %d x period (%.0f, %.0f) px: %.3f" %
                  (k, k * period[0], k * period[1], auto[near].max()))


def diff(a_path, b_path):
    a = np.asarray(Image.open(a_path).convert("RGB"), dtype=np.float64)
    b = np.asarray(Image.open(b_path).convert("RGB"), dtype=np.float64)
    if a.shape != b.shape:
        sys.exit("the frames differ in size")
    d = a - b
    print("RMS difference %.3f %% of full scale, largest %.0f / 255" %
          (100.0 * np.sqrt((d ** 2).mean()) / 255.0, np.abs(d).max()))


def main(argv):
    if len(argv) == 4 and argv[1] == "sharpness":
        sharpness(argv[2], argv[3])
    elif len(argv) in (3, 5) and argv[1] == "tiling":
        tiling(argv[2], (float(argv[3]), float(argv[4])) if len(argv) == 5 else None)
    elif len(argv) == 4 and argv[1] == "diff":
        diff(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
