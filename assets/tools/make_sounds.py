#!/usr/bin/env python3
"""Makes the sounds that ship with Tolvi, from nothing but arithmetic.

    python3 assets/tools/make_sounds.py

writes assets/audio/complete.wav (the chime at the end of a phase), one seamless
loop for each ambience (waves, rain, fire) and assets/loop_catalog.json with the
measured length of every loop. Every random number comes from a fixed-seed
generator of our own, so each run writes the same bytes.

A loop is made seamless by rendering one second more than its length and
fading that extra second into the start (equal power), so the last sample
runs on into the first without a step.
"""

import json
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)

LOOP_RATE = 22050
LOOP_SECONDS = 20
CHIME_RATE = 44100
TWO_PI = 2.0 * math.pi


class Random:
    """xorshift64*: small, fast enough, and the same on every machine."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 1) & 0xFFFFFFFFFFFFFFFF

    def next(self):
        x = self.state
        x ^= x >> 12
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= x >> 27
        self.state = x
        return ((x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 11

    def uniform(self, low=0.0, high=1.0):
        return low + (high - low) * (self.next() / float(1 << 53))

    def noise(self, count):
        scale = 2.0 / float(1 << 53)
        nxt = self.next
        return [nxt() * scale - 1.0 for _ in range(count)]


def lowpass(signal, cutoff, rate):
    a = 1.0 - math.exp(-TWO_PI * cutoff / rate)
    y = 0.0
    out = []
    append = out.append
    for x in signal:
        y += a * (x - y)
        append(y)
    return out


def highpass(signal, cutoff, rate):
    low = lowpass(signal, cutoff, rate)
    return [x - l for x, l in zip(signal, low)]


def bandpass(signal, center, q, rate):
    """RBJ band-pass, constant 0 dB peak gain."""
    w = TWO_PI * center / rate
    alpha = math.sin(w) / (2.0 * q)
    a0 = 1.0 + alpha
    b0, b2 = alpha / a0, -alpha / a0
    a1, a2 = -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    append = out.append
    for x in signal:
        y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, x
        y2, y1 = y1, y
        append(y)
    return out


def seamless(signal, length, fade):
    """Folds the rendered tail (length .. length + fade) into the head."""
    out = signal[:length]
    for i in range(fade):
        t = (i / fade) * (math.pi / 2.0)
        out[i] = signal[length + i] * math.cos(t) + signal[i] * math.sin(t)
    return out


def normalize(signal, rms_db, peak=0.89):
    rms = math.sqrt(sum(x * x for x in signal) / len(signal))
    top = max(abs(x) for x in signal)
    gain = min(10.0 ** (rms_db / 20.0) / rms, peak / top)
    return [x * gain for x in signal]


def write_wav(path, signal, rate):
    frames = bytearray()
    for x in signal:
        v = int(round(x * 32767.0))
        frames += struct.pack("<h", max(-32768, min(32767, v)))
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(frames))
    with open(path, "wb") as f:
        f.write(header + frames)
    return len(signal) / rate


def envelope_at(position, events, period):
    """Sum of swells; each event is (start, rise, fall, level), wrapping at `period`."""
    total = 0.0
    for start, rise, fall, level in events:
        tau = (position - start) % period
        if tau < rise:
            s = math.sin(0.5 * math.pi * tau / rise)
            total += level * s * s
        else:
            total += level * math.exp(-(tau - rise) / fall)
    return total


def waves(seed):
    rate, length, fade = LOOP_RATE, LOOP_SECONDS * LOOP_RATE, LOOP_RATE
    count = length + fade
    rnd = Random(seed)
    # Three sets of waves in twenty seconds, each a little different.
    swells = [(0.6, 2.6, 2.2, 1.0), (7.1, 2.2, 1.9, 0.8), (13.2, 2.9, 2.4, 0.95),
              (17.4, 1.4, 1.2, 0.35)]
    crashes = [(s + r, 0.08, 0.9 * f, l) for s, r, f, l in swells]
    period = float(LOOP_SECONDS)
    swell = [envelope_at(i / rate, swells, period) for i in range(0, count, 32)]
    crash = [envelope_at(i / rate, crashes, period) for i in range(0, count, 32)]

    white = rnd.noise(count)
    # The wash: noise whose brightness opens as a wave rises.
    out = []
    y1 = y2 = 0.0
    for i in range(count):
        e = swell[i >> 5]
        a = TWO_PI * (180.0 + 1400.0 * e) / rate
        y1 += a * (white[i] - y1)
        y2 += a * (y1 - y2)
        out.append(y2 * (0.25 + e))
    # The fizz of the breaking wave.
    fizz = bandpass(rnd.noise(count), 3200.0, 0.6, rate)
    fizz = lowpass(fizz, 6000.0, rate)
    for i in range(count):
        out[i] += fizz[i] * 0.22 * crash[i >> 5]
    out = highpass(out, 25.0, rate)
    return normalize(seamless(out, length, fade), -21.0)


def rain(seed):
    rate, length, fade = LOOP_RATE, LOOP_SECONDS * LOOP_RATE, LOOP_RATE
    count = length + fade
    rnd = Random(seed)
    hiss = highpass(lowpass(rnd.noise(count), 4500.0, rate), 350.0, rate)
    body = lowpass(lowpass(rnd.noise(count), 220.0, rate), 220.0, rate)
    out = []
    for i in range(count):
        # A slow breath in the downpour, periodic in the loop.
        m = 1.0 + 0.12 * math.sin(TWO_PI * 3.0 * i / length) + 0.05 * math.sin(TWO_PI * 7.0 * i / length)
        out.append(hiss[i] * 0.5 * m + body[i] * 2.0)
    drops = [0.0] * count

    def drop(at, freq, decay, level):
        n = min(int(decay * 6 * rate), count - at)
        w = TWO_PI * freq / rate
        k = -1.0 / (decay * rate)
        for j in range(n):
            drops[at + j] += level * math.sin(w * j) * math.exp(k * j)

    t = 0.0
    while True:
        t += -math.log(1.0 - rnd.uniform()) / 70.0
        at = int(t * rate)
        if at >= count:
            break
        level = 0.05 + 0.25 * rnd.uniform() ** 3
        drop(at, rnd.uniform(1800.0, 5200.0), rnd.uniform(0.002, 0.007), level)
    t = 0.0
    while True:
        t += -math.log(1.0 - rnd.uniform()) / 3.0
        at = int(t * rate)
        if at >= count:
            break
        drop(at, rnd.uniform(700.0, 1400.0), rnd.uniform(0.008, 0.016), 0.15 + 0.2 * rnd.uniform())
    for i in range(count):
        out[i] += drops[i]
    out = highpass(out, 25.0, rate)
    return normalize(seamless(out, length, fade), -23.0)


def fire(seed):
    rate, length, fade = LOOP_RATE, LOOP_SECONDS * LOOP_RATE, LOOP_RATE
    count = length + fade
    rnd = Random(seed)
    roar = lowpass(lowpass(rnd.noise(count), 140.0, rate), 260.0, rate)
    breath = bandpass(rnd.noise(count), 900.0, 0.5, rate)
    out = []
    for i in range(count):
        p = TWO_PI * i / length
        flicker = 1.0 + 0.25 * math.sin(5.0 * p) + 0.15 * math.sin(11.0 * p + 1.3) + 0.1 * math.sin(23.0 * p + 0.4)
        out.append(roar[i] * 4.0 * flicker + breath[i] * 0.05 * flicker)
    crackle = [0.0] * count

    def snap(at, level, decay):
        n = min(int(decay * 5 * rate) + 1, count - at)
        k = -1.0 / (decay * rate)
        for j in range(n):
            crackle[at + j] += level * rnd.uniform(-1.0, 1.0) * math.exp(k * j)

    t = 0.0
    while True:
        # The fire crackles in fits: the rate itself wanders.
        p = TWO_PI * t / LOOP_SECONDS
        density = 14.0 + 9.0 * math.sin(2.0 * p + 0.7) + 5.0 * math.sin(7.0 * p)
        t += -math.log(1.0 - rnd.uniform()) / density
        at = int(t * rate)
        if at >= count:
            break
        snap(at, 0.08 + 0.9 * rnd.uniform() ** 4, rnd.uniform(0.0004, 0.002))
        if rnd.uniform() < 0.04:
            # A pop: a burst of small snaps.
            for _ in range(3 + int(rnd.uniform() * 5)):
                later = at + int(rnd.uniform(0.0, 0.025) * rate)
                if later < count:
                    snap(later, 0.2 + 0.5 * rnd.uniform(), rnd.uniform(0.0003, 0.001))
    crackle = highpass(crackle, 900.0, rate)
    for i in range(count):
        out[i] += crackle[i]
    out = highpass(out, 25.0, rate)
    return normalize(seamless(out, length, fade), -23.0)


def chime():
    """Two soft bell tones, a fifth apart."""
    rate = CHIME_RATE
    seconds = 2.4
    count = int(seconds * rate)
    out = [0.0] * count
    partials = [(1.0, 1.0, 1.3), (2.0, 0.32, 0.7), (3.0, 0.12, 0.4), (4.16, 0.07, 0.25),
                (5.43, 0.03, 0.15)]
    for start, freq, level in [(0.0, 880.0, 1.0), (0.16, 1318.51, 0.8)]:
        first = int(start * rate)
        attack = int(0.004 * rate)
        for ratio, amp, decay in partials:
            w = TWO_PI * freq * ratio / rate
            k = -1.0 / (decay * rate)
            for j in range(count - first):
                a = 1.0 if j >= attack else 0.5 - 0.5 * math.cos(math.pi * j / attack)
                out[first + j] += level * amp * a * math.exp(k * j) * math.sin(w * j)
    # The last 80 ms fade to silence, so the file ends without a step.
    tail = int(0.08 * rate)
    for j in range(tail):
        out[count - tail + j] *= 0.5 + 0.5 * math.cos(math.pi * j / tail)
    return normalize(out, -16.0, peak=0.7)


def main():
    audio = os.path.join(ASSETS, "audio")
    os.makedirs(audio, exist_ok=True)
    write_wav(os.path.join(audio, "complete.wav"), chime(), CHIME_RATE)
    loops = [
        ("waves_1", "waves", "Evening Tide", "저녁 밀물", waves, 11),
        ("rain_1", "rain", "Rain on the Roof", "지붕 위 빗소리", rain, 23),
        ("fire_1", "fire", "Campfire", "모닥불", fire, 37),
    ]
    catalog = []
    for ident, group, title, korean, make, seed in loops:
        file = ident + ".wav"
        seconds = write_wav(os.path.join(audio, file), make(seed), LOOP_RATE)
        catalog.append({
            "id": ident,
            "group": group,
            "title": title,
            "file": file,
            "seconds": seconds,
            "localized": {"ko": {"title": korean}},
            "cover": group,
        })
    with open(os.path.join(ASSETS, "loop_catalog.json"), "w", encoding="utf-8") as f:
        json.dump(catalog, f, ensure_ascii=False, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
