#!/usr/bin/env python3
"""Writes library/FactoryBank.tavubank, the factory bank compiled into the plug-in.

Every sound is written as the few settings in which it differs from INIT (the
plug-in's own defaults); the script fills in the rest, checks the bank's layout
rules and every value's range, and writes the JSON text.

    python3 tools/factory_bank/make_bank.py            # writes the bank
    python3 tools/factory_bank/make_bank.py --check    # fails when the file is stale
"""

import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUTPUT = ROOT / "library" / "FactoryBank.tavubank"

BANK_NAME = "Aldemar Tavu Factory"
AUTHOR = "Aldemar Tavu"

# Choice indices, by name, so the designs below read as a panel does.
SAW, TRIANGLE, PULSE = 0, 1, 2
POLY, MONO = 0, 1
TO_PITCH, TO_WIDTH, TO_CUTOFF = 0, 1, 2
SIN1, SIN2_FEEDBACK, SIN3, SIN4, FAT1, FAT2, AIR1, AIR2 = range(8)
LFO_SINE, LFO_TRIANGLE, LFO_SAW, LFO_PULSE = range(4)

# (ID, kind, minimum, maximum, default) in the plug-in's parameter order, without "master".
# kind: "c" choice (maximum = last index), "i" integer, "b" boolean, "f" float.
PARAMETERS = [
    ("wave1", "c", 0, 2, 0),
    ("wave2", "c", 0, 2, 0),
    ("oct1", "i", -2, 2, 0),
    ("tune1", "f", -12, 12, 0),
    ("shape1", "f", 0.05, 0.95, 0.5),
    ("oct2", "i", -2, 2, 0),
    ("tune2", "f", -12, 12, 0),
    ("shape2", "f", 0.05, 0.95, 0.5),
    ("mode", "c", 0, 1, 0),
    ("depth", "f", 0, 1, 0),
    ("glide", "f", 0, 2, 0),
    ("keytrack", "f", 0, 1, 0),
    ("egfilter", "f", -6, 6, 0),
    ("egpitch", "f", -24, 24, 0),
    ("mattack", "f", 0.001, 5, 0.02),
    ("mdecay", "f", 0.005, 5, 0.5),
    ("msustain", "f", 0, 1, 0),
    ("mrelease", "f", 0.005, 10, 0.7),
    ("lforate", "f", 0.01, 20, 1),
    ("lfoamount", "f", 0, 1, 0),
    ("lfodest", "c", 0, 2, 0),
    ("osc1", "f", 0, 1, 0.7),
    ("osc2", "f", 0, 1, 0.6),
    ("detune", "f", -30, 30, 5),
    ("drift", "f", 0, 10, 2),
    ("cutoff", "f", 20, 18000, 3500),
    ("resonance", "f", 0, 1, 0.15),
    ("attack", "f", 0.001, 5, 0.02),
    ("decay", "f", 0.005, 5, 0.5),
    ("sustain", "f", 0, 1, 0.7),
    ("release", "f", 0.005, 10, 0.7),
    ("chorus", "f", 0, 1, 0),
    ("time", "f", 0.02, 2, 0.35),
    ("feedback", "f", 0, 0.85, 0.3),
    ("delay", "f", 0, 0.6, 0),
    ("userengine", "c", 0, 1, 0),
    ("usertype", "c", 0, 7, 0),
    ("userlevel", "f", 0, 1, 0),
    ("usertune", "f", -24, 24, 0),
    ("usershape", "f", 0, 1, 0.3),
    ("importmode", "c", 0, 1, 0),
    ("cycle", "c", 0, 4, 0),
    ("scan", "f", 0, 1, 0),
    ("root", "i", 0, 127, 60),
    ("samplestart", "f", 0, 1, 0),
    ("loopstart", "f", 0, 1, 0),
    ("loopend", "f", 0, 1, 1),
    ("loop", "b", 0, 1, 0),
    ("lfowave", "c", 0, 3, 0),
    ("wheelcutoff", "f", 0, 6, 3),
    ("chorusenabled", "b", 0, 1, 1),
    ("delayenabled", "b", 0, 1, 1),
]

# Settings every factory sound shares: the internal VPM engine, no WAV playback.
FIXED = {"userengine": 0, "importmode": 0, "loop": 0, "chorusenabled": 1, "delayenabled": 1}

# Levels: each voice adds its filter output x 0.18 x velocity, and "master"
# (0.7 by default) follows. The mixer saturates (tanh) before the filter, so
# pads keep their oscillator sum near 1 for a clean tone and 8-note chords
# (16 voices in unison) below full scale; leads may drive it harder.

STYLES = [
    # Pads
    ("Pad", "Analog Strings", [
        ("Brume Éternelle", "Slow-blooming saw strings in a wide ensemble. A soft, misty top end.", dict(
            osc1=0.75, osc2=0.7, detune=7, drift=3, depth=0.35,
            cutoff=2200, resonance=0.1, keytrack=0.4,
            lforate=0.15, lfoamount=0.06, lfodest=TO_CUTOFF,
            attack=1.2, decay=2.0, sustain=0.85, release=2.5, chorus=0.7, wheelcutoff=2)),
        ("Velvet Orchestra", "Lush section strings with an octave-up layer and gentle vibrato.", dict(
            osc1=0.95, osc2=0.55, oct2=1, detune=4, depth=0.25,
            cutoff=3000, resonance=0.1, keytrack=0.5,
            lforate=5.2, lfoamount=0.02, lfodest=TO_PITCH,
            attack=0.6, decay=1.5, sustain=0.9, release=1.8, chorus=0.85, wheelcutoff=2)),
        ("Cordes Anciennes", "Vintage pulse-width strings. Slow PWM keeps the chords moving.", dict(
            wave1=PULSE, shape1=0.4, wave2=PULSE, shape2=0.6, osc1=0.45, osc2=0.4, detune=6, drift=4,
            cutoff=2600, resonance=0.2, keytrack=0.3,
            lforate=0.6, lfoamount=0.5, lfodest=TO_WIDTH, lfowave=LFO_TRIANGLE,
            attack=0.8, decay=1.0, sustain=0.9, release=2.0, chorus=0.6)),
        ("Silver Ensemble", "Bright octave saws whose sparkle swells in after each chord.", dict(
            osc1=0.85, osc2=0.65, oct2=1, detune=6, depth=0.3,
            cutoff=2400, resonance=0.05, keytrack=0.3,
            egfilter=1.2, mattack=0.9, mdecay=2.0, msustain=0.5, mrelease=1.5,
            attack=0.4, decay=1.0, sustain=0.9, release=1.6, chorus=1.0)),
        ("Midnight Strings", "Dark low strings with a slow bow and distant, wide echoes.", dict(
            oct1=-1, osc1=0.8, osc2=0.7, detune=-8, depth=0.5,
            cutoff=900, resonance=0.25, keytrack=0.6,
            attack=1.5, decay=2.0, sustain=0.85, release=3.0, chorus=0.5,
            delay=0.15, time=0.6, feedback=0.35, wheelcutoff=2.5)),
    ]),
    ("Pad", "Warm Poly", [
        ("Amber Horizon", "Warm saw pad over a triangle sub. A soft filter bloom on each chord.", dict(
            osc1=0.8, wave2=TRIANGLE, oct2=-1, osc2=0.7, depth=0.3,
            cutoff=1400, resonance=0.3, keytrack=0.3,
            egfilter=1.5, mattack=0.3, mdecay=1.5, msustain=0.3, mrelease=1.5,
            attack=0.25, decay=1.2, sustain=0.8, release=1.5, chorus=0.5)),
        ("Soft Cathedral", "Triangle fifths with a sine octave on top, like a hushed organ.", dict(
            wave1=TRIANGLE, osc1=0.7, wave2=TRIANGLE, tune2=7, osc2=0.45, detune=3,
            usertype=SIN1, userlevel=0.35, usershape=0.1, usertune=12,
            cutoff=4000, resonance=0.1,
            attack=0.5, decay=1.5, sustain=0.9, release=2.5, chorus=0.7,
            delay=0.12, time=0.5, feedback=0.3)),
        ("Douceur Nocturne", "Square and saw under a slowly breathing filter. Calm and round.", dict(
            wave1=PULSE, osc1=0.65, osc2=0.65, detune=6, depth=0.2,
            cutoff=1100, resonance=0.35, keytrack=0.3,
            lforate=0.25, lfoamount=0.1, lfodest=TO_CUTOFF,
            attack=0.7, decay=1.5, sustain=0.85, release=2.0, chorus=0.6)),
        ("Honey Lantern", "Classic poly synth pad with a quick filter swell and glowing tail.", dict(
            osc1=0.65, osc2=0.6, detune=10, depth=0.4,
            cutoff=800, resonance=0.3, keytrack=0.4,
            egfilter=2.5, mattack=0.01, mdecay=1.8, msustain=0.25, mrelease=1.2,
            attack=0.08, decay=1.5, sustain=0.75, release=1.2, chorus=0.45)),
        ("Rêve de Velours", "Velvet triangle pad thickened by a gently saturated digital layer.", dict(
            wave1=TRIANGLE, osc1=0.65, oct2=-1, osc2=0.3, detune=4,
            usertype=FAT1, userlevel=0.4, usershape=0.15, depth=0.6,
            cutoff=1800, resonance=0.15,
            attack=1.0, decay=2.0, sustain=0.85, release=2.2, chorus=0.8)),
    ]),
    ("Pad", "Glass Digital", [
        ("Crystal Lattice", "Glassy third-harmonic FM over a triangle, with a shimmering echo.", dict(
            wave1=TRIANGLE, osc1=0.55, osc2=0,
            usertype=SIN3, userlevel=0.7, usershape=0.35, usertune=12,
            cutoff=7000, resonance=0.05,
            attack=0.02, decay=2.5, sustain=0.4, release=2.5, chorus=0.6,
            delay=0.2, time=0.45, feedback=0.4)),
        ("Cloches de Verre", "Glass bells that ring out and fade. Chords sparkle over the echoes.", dict(
            wave1=TRIANGLE, osc1=0.35, wave2=TRIANGLE, oct2=1, osc2=0.25,
            usertype=SIN4, userlevel=0.65, usershape=0.45,
            cutoff=8000, resonance=0.0,
            attack=0.003, decay=3.0, sustain=0.15, release=3.0, chorus=0.5,
            delay=0.25, time=0.4, feedback=0.45)),
        ("Frozen Chimes", "Icy feedback FM chimes two octaves up, trailing long echoes.", dict(
            wave1=TRIANGLE, osc1=0.45, wave2=PULSE, shape2=0.2, oct2=1, osc2=0.2,
            usertype=SIN2_FEEDBACK, userlevel=0.55, usershape=0.5, usertune=24,
            cutoff=6500, resonance=0.1,
            attack=0.005, decay=1.6, sustain=0.3, release=2.8, chorus=0.4,
            delay=0.3, time=0.33, feedback=0.5)),
        ("Étoile Polaire", "Airy saws crowned with a sine at octave and fifth. Slow and starry.", dict(
            osc1=0.45, osc2=0.45, detune=9, depth=0.3,
            usertype=SIN1, userlevel=0.6, usershape=0.25, usertune=19,
            cutoff=3200, resonance=0.1, keytrack=0.3,
            egfilter=1.0, mattack=1.5, mdecay=3.0, msustain=0.5, mrelease=3.0,
            attack=0.9, decay=2.0, sustain=0.9, release=3.0, chorus=0.9,
            delay=0.18, time=0.7, feedback=0.45)),
        ("Prism Cascade", "Pulse-width motion under bright FM partials, split by the delay.", dict(
            wave1=PULSE, shape1=0.35, osc1=0.45, wave2=TRIANGLE, osc2=0.3,
            lforate=3.0, lfoamount=0.4, lfodest=TO_WIDTH, lfowave=LFO_TRIANGLE,
            usertype=SIN3, userlevel=0.4, usershape=0.6,
            cutoff=5000, resonance=0.15,
            attack=0.3, decay=1.5, sustain=0.7, release=2.0, chorus=0.7,
            delay=0.2, time=0.375, feedback=0.4)),
    ]),
    ("Pad", "Motion Sweeps", [
        ("Tidal Drift Pad", "A resonant saw pad whose filter rolls in and out like the tide.", dict(
            osc1=0.8, osc2=0.7, detune=8, depth=0.3,
            cutoff=1200, resonance=0.45, keytrack=0.3,
            lforate=0.08, lfoamount=0.25, lfodest=TO_CUTOFF,
            attack=1.2, decay=2.0, sustain=0.9, release=2.5, chorus=0.6)),
        ("Vague Lumineuse", "Pulses an octave apart with deep, slow width modulation.", dict(
            wave1=PULSE, shape1=0.5, osc1=0.55, wave2=PULSE, shape2=0.3, oct2=1, osc2=0.35,
            lforate=0.35, lfoamount=0.6, lfodest=TO_WIDTH, lfowave=LFO_TRIANGLE,
            cutoff=2500, resonance=0.3, keytrack=0.3,
            attack=0.6, decay=1.5, sustain=0.85, release=2.0, chorus=0.5)),
        ("Slow Aurora Sweep", "Saw fifths that open over several seconds. Hold the chords.", dict(
            osc1=0.85, tune2=7, osc2=0.65, detune=4, depth=0.35,
            cutoff=550, resonance=0.5, keytrack=0.2,
            egfilter=3.5, mattack=4.0, mdecay=5.0, msustain=0.5, mrelease=5.0,
            attack=2.0, decay=3.0, sustain=0.9, release=3.5, chorus=0.7)),
        ("Marée Montante", "Saw and sub triangle with breath, swept by a slow triangle LFO.", dict(
            osc1=0.8, wave2=TRIANGLE, oct2=-1, osc2=0.6,
            usertype=AIR1, userlevel=0.25, usershape=0.4,
            lforate=0.2, lfoamount=0.18, lfodest=TO_CUTOFF, lfowave=LFO_TRIANGLE,
            cutoff=2000, resonance=0.3, keytrack=0.3,
            attack=1.5, decay=2.0, sustain=0.9, release=3.0, chorus=0.8)),
        ("Breathing Planet", "Wide unison saws whose resonant filter breathes in and out.", dict(
            osc1=0.6, oct2=-1, osc2=0.45, detune=5, depth=0.5,
            cutoff=1000, resonance=0.55, keytrack=0.3,
            lforate=0.18, lfoamount=0.2, lfodest=TO_CUTOFF,
            attack=0.9, decay=2.0, sustain=0.9, release=2.5, chorus=0.5,
            delay=0.15, time=0.5, feedback=0.35)),
    ]),
    ("Pad", "Air Drones", [
        ("Désert de Sel", "Breathy noise-modulated sines over a triangle. Dry desert wind.", dict(
            wave1=TRIANGLE, osc1=0.8, osc2=0,
            usertype=AIR1, userlevel=0.9, usershape=0.45,
            cutoff=3400, resonance=0.4, keytrack=0.4,
            attack=1.8, decay=2.0, sustain=0.9, release=3.5, chorus=0.7,
            delay=0.2, time=0.8, feedback=0.5)),
        ("Hollow Wind Choir", "Hollow narrow pulses and airy voices, like a distant choir.", dict(
            wave1=PULSE, shape1=0.15, osc1=0.4, wave2=TRIANGLE, oct2=-1, osc2=0.5,
            usertype=AIR2, userlevel=0.5, usershape=0.35,
            cutoff=1600, resonance=0.5, keytrack=0.5,
            lforate=4.5, lfoamount=0.02, lfodest=TO_PITCH,
            attack=1.0, decay=2.0, sustain=0.9, release=2.5, chorus=0.9)),
        ("Ombre Cosmique", "A dark drone of low fifths drifting apart. Long echoes behind it.", dict(
            oct1=-1, osc1=0.85, oct2=-1, tune2=7, osc2=0.65, detune=12, drift=6,
            cutoff=800, resonance=0.6, keytrack=0.3,
            lforate=0.05, lfoamount=0.15, lfodest=TO_CUTOFF,
            attack=2.5, decay=3.0, sustain=0.9, release=5.0, chorus=0.5,
            delay=0.2, time=1.2, feedback=0.55, wheelcutoff=2)),
        ("Sunken Forest", "Murky saturated FM under soft saws. The filter slowly unfolds.", dict(
            wave1=TRIANGLE, osc1=0.6, osc2=0.45, detune=7,
            usertype=FAT2, userlevel=0.45, usershape=0.3,
            cutoff=1300, resonance=0.35, keytrack=0.3,
            egfilter=1.5, mattack=2.0, mdecay=4.0, msustain=0.2, mrelease=3.0,
            attack=1.2, decay=2.0, sustain=0.85, release=3.0, chorus=0.6,
            delay=0.15, time=0.9, feedback=0.4)),
        ("Abyssal Hum Pad", "Deep narrow pulse and saw with a breath of air. Wide and low.", dict(
            wave1=PULSE, shape1=0.12, oct1=-1, osc1=0.3, oct2=-1, osc2=0.3, detune=-15,
            usertype=AIR1, userlevel=0.1, usershape=0.5, depth=0.7,
            cutoff=700, resonance=0.3, keytrack=0.3,
            attack=1.5, decay=2.0, sustain=0.9, release=4.0, chorus=0.4)),
    ]),
    # Leads
    ("Lead", "Mono Classics", [
        ("Ruban d'Acier", "A bright twin-saw mono lead with a punchy filter and quick glide.", dict(
            mode=MONO, depth=0.5, glide=0.08, osc1=0.75, osc2=0.65, detune=8,
            cutoff=2200, resonance=0.35, keytrack=0.4,
            egfilter=2.0, mattack=0.005, mdecay=0.4, msustain=0.3, mrelease=0.3,
            lforate=5.5, lfoamount=0.03, lfodest=TO_PITCH,
            attack=0.005, decay=0.6, sustain=0.85, release=0.25,
            delay=0.18, time=0.3, feedback=0.3)),
        ("Fat Glide Lead", "Heavy saws an octave apart that slide between notes. Big sub.", dict(
            mode=MONO, depth=0.8, glide=0.25, osc1=0.65, oct2=-1, osc2=0.6, detune=6,
            cutoff=1500, resonance=0.45, keytrack=0.3,
            egfilter=2.5, mattack=0.005, mdecay=0.7, msustain=0.4, mrelease=0.3,
            attack=0.005, decay=0.8, sustain=0.9, release=0.2,
            delay=0.15, time=0.4, feedback=0.3)),
        ("Sub Octave Hero", "Pulse and saw lead on a full sine sub-octave, with a bit of vibrato.", dict(
            mode=MONO, depth=1.0, glide=0.05, wave1=PULSE, shape1=0.3, osc1=0.55, osc2=0.5,
            cutoff=2800, resonance=0.25, keytrack=0.3,
            egfilter=1.5, mattack=0.002, mdecay=0.3, msustain=0.3,
            lforate=5.8, lfoamount=0.04, lfodest=TO_PITCH,
            attack=0.005, decay=0.5, sustain=0.85, release=0.3,
            delay=0.2, time=0.375, feedback=0.35)),
        ("Piqûre Mordante", "A biting resonant mono lead. The filter snaps shut on every note.", dict(
            mode=MONO, depth=0.3, glide=0.03, wave1=PULSE, osc1=0.6, oct2=1, osc2=0.4,
            cutoff=900, resonance=0.7, keytrack=0.5,
            egfilter=4.0, mattack=0.001, mdecay=0.25, msustain=0.15, mrelease=0.2,
            attack=0.002, decay=0.4, sustain=0.7, release=0.15,
            delay=0.12, time=0.25, feedback=0.3, wheelcutoff=2)),
        ("Lazy Portamento", "A soft triangle and saw lead that glides lazily from note to note.", dict(
            mode=MONO, depth=0.6, glide=0.6, wave1=TRIANGLE, osc1=0.95, osc2=0.6, detune=4,
            cutoff=1800, resonance=0.2, keytrack=0.4,
            lforate=4.8, lfoamount=0.05, lfodest=TO_PITCH,
            attack=0.03, decay=0.8, sustain=0.9, release=0.4, chorus=0.2,
            delay=0.25, time=0.5, feedback=0.4)),
    ]),
    ("Lead", "Pluck Echoes", [
        ("Ping Pong Pluck", "A short saw and pulse pluck bouncing left and right in the delay.", dict(
            osc1=1, wave2=PULSE, shape2=0.25, osc2=0.7,
            cutoff=400, resonance=0.4, keytrack=0.6,
            egfilter=4.5, mattack=0.001, mdecay=0.22, msustain=0.0, mrelease=0.3,
            attack=0.001, decay=0.45, sustain=0.0, release=0.4,
            delay=0.45, time=0.375, feedback=0.5)),
        ("Écho Cristallin", "Crystal FM pluck over a triangle, with quick glittering echoes.", dict(
            wave1=TRIANGLE, osc1=1, osc2=0,
            usertype=SIN3, userlevel=0.8, usershape=0.4, usertune=12,
            cutoff=1200, resonance=0.2, keytrack=0.5,
            egfilter=3.5, mattack=0.001, mdecay=0.3, msustain=0.0,
            attack=0.001, decay=0.8, sustain=0.1, release=0.5, chorus=0.3,
            delay=0.4, time=0.25, feedback=0.55)),
        ("Snappy Pizzicato", "Tight plucked saws with a tiny pitch snap. Great for fast riffs.", dict(
            osc1=1, oct2=1, osc2=0.6, detune=10,
            cutoff=1200, resonance=0.4, keytrack=0.5,
            egfilter=3.5, egpitch=1.5, mattack=0.001, mdecay=0.12, msustain=0.0, mrelease=0.1,
            attack=0.001, decay=0.3, sustain=0.0, release=0.2,
            delay=0.3, time=0.2, feedback=0.35)),
        ("Goutte de Pluie", "Falling sine droplets from a fast pitch drop, echoed far away.", dict(
            wave1=TRIANGLE, osc1=0.7, osc2=0,
            usertype=SIN1, userlevel=1, usershape=0.5,
            egpitch=12, mattack=0.001, mdecay=0.04, msustain=0.0, mrelease=0.05,
            cutoff=5000, resonance=0.1,
            attack=0.001, decay=0.35, sustain=0.0, release=0.35,
            delay=0.5, time=0.45, feedback=0.6)),
        ("Staccato Délice", "Resonant unison pulse stabs that bounce through the ping-pong.", dict(
            wave1=PULSE, osc1=0.7, wave2=PULSE, shape2=0.25, oct2=1, osc2=0.45, depth=0.3,
            cutoff=700, resonance=0.55, keytrack=0.5,
            egfilter=3.0, mattack=0.001, mdecay=0.18, msustain=0.0, mrelease=0.15,
            attack=0.001, decay=0.3, sustain=0.15, release=0.15,
            delay=0.35, time=0.3, feedback=0.45)),
    ]),
    ("Lead", "Unison Power", [
        ("Twin Saw Anthem", "Wide detuned unison saws for big, soaring melodies.", dict(
            depth=0.6, osc1=0.65, osc2=0.55, detune=12,
            cutoff=3500, resonance=0.15, keytrack=0.3,
            egfilter=1.5, mattack=0.005, mdecay=0.5, msustain=0.3,
            lforate=5.0, lfoamount=0.02, lfodest=TO_PITCH,
            attack=0.01, decay=0.6, sustain=0.9, release=0.35, chorus=0.25,
            delay=0.2, time=0.375, feedback=0.35)),
        ("Cuivre Brûlant", "Hot brassy saws with a swelling filter attack and some vibrato.", dict(
            depth=0.25, osc1=0.85, osc2=0.7, detune=7,
            cutoff=950, resonance=0.2, keytrack=0.5,
            egfilter=3.0, mattack=0.06, mdecay=0.5, msustain=0.45, mrelease=0.3,
            lforate=5.5, lfoamount=0.025, lfodest=TO_PITCH,
            attack=0.04, decay=0.6, sustain=0.8, release=0.25, chorus=0.3,
            delay=0.12, time=0.3, feedback=0.25)),
        ("Hyper Unison", "Saws an octave apart, detuned hard, with a saturated FM edge.", dict(
            depth=0.8, osc1=0.7, oct2=1, osc2=0.6, detune=20,
            usertype=FAT2, userlevel=0.25, usershape=0.35,
            cutoff=4500, resonance=0.1, keytrack=0.2,
            attack=0.005, decay=0.5, sustain=0.9, release=0.3, chorus=0.4,
            delay=0.15, time=0.33, feedback=0.3)),
        ("Stadium Lights", "Moving pulse and saw unison lead with long stereo echoes.", dict(
            depth=0.45, wave1=PULSE, shape1=0.4, osc1=0.6, oct2=-1, osc2=0.45, detune=8,
            lforate=0.8, lfoamount=0.3, lfodest=TO_WIDTH,
            cutoff=3000, resonance=0.2, keytrack=0.3,
            egfilter=1.0, mattack=0.01, mdecay=0.6, msustain=0.4,
            attack=0.01, decay=0.6, sustain=0.9, release=0.5, chorus=0.35,
            delay=0.3, time=0.5, feedback=0.4)),
        ("Fièvre Dorée", "A golden unison lead playing saw and pulse a fifth apart.", dict(
            depth=0.7, osc1=0.55, wave2=PULSE, shape2=0.4, tune2=7, osc2=0.35,
            cutoff=2000, resonance=0.35, keytrack=0.4,
            egfilter=2.0, mattack=0.003, mdecay=0.6, msustain=0.35,
            attack=0.005, decay=0.6, sustain=0.85, release=0.3,
            delay=0.22, time=0.333, feedback=0.35)),
    ]),
    ("Lead", "FM Digital", [
        ("Metal Whistle", "A metallic fourth-harmonic FM lead with a touch of vibrato.", dict(
            mode=MONO, depth=0.2, glide=0.06, wave1=TRIANGLE, osc1=0.4, osc2=0,
            usertype=SIN4, userlevel=0.9, usershape=0.35,
            cutoff=6000, resonance=0.1,
            lforate=5.6, lfoamount=0.04, lfodest=TO_PITCH,
            attack=0.01, decay=0.6, sustain=0.85, release=0.3,
            delay=0.2, time=0.3, feedback=0.35)),
        ("Bell Tone Lead", "Struck FM bell tones over a square. Notes ring and fade.", dict(
            wave1=PULSE, osc1=0.35, osc2=0,
            usertype=SIN3, userlevel=0.6, usershape=0.55,
            cutoff=5000, resonance=0.1, keytrack=0.3,
            egfilter=1.5, mattack=0.001, mdecay=0.4, msustain=0.2,
            attack=0.002, decay=1.2, sustain=0.35, release=0.6,
            delay=0.3, time=0.3, feedback=0.4)),
        ("Sifflet Numérique", "A pure digital whistle a notch above a soft triangle.", dict(
            mode=MONO, depth=0.1, glide=0.12, wave1=TRIANGLE, oct1=1, osc1=0.25, osc2=0,
            usertype=SIN1, userlevel=0.95, usershape=0.15,
            cutoff=8000, resonance=0.0,
            lforate=5.5, lfoamount=0.06, lfodest=TO_PITCH,
            attack=0.05, decay=0.5, sustain=0.9, release=0.3,
            delay=0.25, time=0.45, feedback=0.45)),
        ("Feedback Razor", "A sharp feedback-FM lead with a saw behind it. Cuts through a mix.", dict(
            mode=MONO, depth=0.4, glide=0.04, osc1=0.45, osc2=0,
            usertype=SIN2_FEEDBACK, userlevel=0.85, usershape=0.75,
            cutoff=2500, resonance=0.4, keytrack=0.4,
            egfilter=2.0, mattack=0.002, mdecay=0.35, msustain=0.4,
            attack=0.003, decay=0.5, sustain=0.85, release=0.2,
            delay=0.15, time=0.25, feedback=0.3)),
        ("Acid Sine Bite", "Saturated sub-harmonic FM through a squelchy resonant filter.", dict(
            mode=MONO, depth=0.3, glide=0.08, osc1=0.3, osc2=0,
            usertype=FAT1, userlevel=0.6, usershape=0.55,
            cutoff=600, resonance=0.75, keytrack=0.4,
            egfilter=4.0, mattack=0.001, mdecay=0.2, msustain=0.1, mrelease=0.15,
            attack=0.002, decay=0.3, sustain=0.8, release=0.12,
            delay=0.2, time=0.375, feedback=0.35, wheelcutoff=2)),
    ]),
    ("Lead", "Solo Voices", [
        ("Flûte Enchantée", "A breathy triangle flute with gentle vibrato and a soft echo.", dict(
            mode=MONO, glide=0.03, wave1=TRIANGLE, osc1=1, osc2=0,
            usertype=AIR1, userlevel=0.45, usershape=0.2,
            cutoff=4000, resonance=0.1, keytrack=0.5,
            lforate=5.0, lfoamount=0.05, lfodest=TO_PITCH,
            attack=0.08, decay=0.3, sustain=0.85, release=0.25, chorus=0.2,
            delay=0.2, time=0.4, feedback=0.3)),
        ("Singing Oboe", "A nasal narrow-pulse reed with vibrato. Expressive in the middle.", dict(
            mode=MONO, glide=0.05, wave1=PULSE, shape1=0.15, osc1=0.75, wave2=PULSE, shape2=0.25, osc2=0.3,
            cutoff=2000, resonance=0.45, keytrack=0.7,
            lforate=5.6, lfoamount=0.04, lfodest=TO_PITCH,
            attack=0.05, decay=0.4, sustain=0.85, release=0.2,
            delay=0.12, time=0.35, feedback=0.25)),
        ("Violon Fantôme", "A bowed ghost violin: slow attack, warm vibrato, distant echoes.", dict(
            mode=MONO, depth=0.2, glide=0.1, osc1=1, osc2=0.9, detune=6,
            cutoff=3200, resonance=0.2, keytrack=0.5,
            egfilter=1.0, mattack=0.4, mdecay=1.0, msustain=0.6, mrelease=0.5,
            lforate=5.8, lfoamount=0.07, lfodest=TO_PITCH,
            attack=0.25, decay=0.8, sustain=0.9, release=0.45, chorus=0.3,
            delay=0.2, time=0.6, feedback=0.35)),
        ("Breathy Whistler", "Noisy air whistle an octave up, over a soft high triangle.", dict(
            mode=MONO, glide=0.08, wave1=TRIANGLE, oct1=1, osc1=0.5, osc2=0,
            usertype=AIR2, userlevel=0.95, usershape=0.25, usertune=12,
            cutoff=8000, resonance=0.1,
            lforate=5.2, lfoamount=0.05, lfodest=TO_PITCH,
            attack=0.06, decay=0.5, sustain=0.9, release=0.3,
            delay=0.3, time=0.5, feedback=0.5)),
        ("Brass Soloist", "A solo trumpet-like lead: filter swell on attack, sub underneath.", dict(
            mode=MONO, depth=0.5, glide=0.04, osc1=0.8, wave2=PULSE, shape2=0.45, osc2=0.55,
            cutoff=800, resonance=0.25, keytrack=0.4,
            egfilter=3.5, mattack=0.05, mdecay=0.4, msustain=0.5, mrelease=0.3,
            lforate=5.4, lfoamount=0.03, lfodest=TO_PITCH,
            attack=0.03, decay=0.5, sustain=0.8, release=0.2,
            delay=0.15, time=0.3, feedback=0.3)),
    ]),
]


def fail(message):
    sys.exit("make_bank.py: " + message)


def parameter_values(settings):
    """The full, ordered parameter object of one sound."""
    known = {pid for pid, *_ in PARAMETERS}
    for key in settings:
        if key not in known:
            fail("unknown parameter " + key)
        if key in FIXED:
            fail(key + " is fixed for every factory sound")

    values = {}
    for pid, kind, low, high, default in PARAMETERS:
        value = FIXED.get(pid, settings.get(pid, default))
        if kind in "cib":
            if value != int(value):
                fail("%s must be a whole number, got %r" % (pid, value))
            value = int(value)
        elif float(value).is_integer():
            value = int(value)
        if not low <= value <= high:
            fail("%s = %r is outside %r..%r" % (pid, value, low, high))
        values[pid] = value
    return values


def build_bank():
    programs = []
    for category, style, sounds in STYLES:
        if len(sounds) != 5:
            fail("style %s needs five sounds" % style)
        for name, description, settings in sounds:
            if not 11 <= len(name) <= 18:
                fail("name %r is %d characters long" % (name, len(name)))
            if not 47 <= len(description) <= 68:
                fail("description of %s is %d characters long" % (name, len(description)))
            programs.append({
                "name": name,
                "author": AUTHOR,
                "category": category,
                "style": style,
                "description": description,
                "parameters": parameter_values(settings),
            })

    names = [p["name"] for p in programs]
    if len(programs) != 50 or len(set(names)) != 50:
        fail("the bank needs 50 programs with distinct names")
    if [p["category"] for p in programs] != ["Pad"] * 25 + ["Lead"] * 25:
        fail("programs 0-24 must be pads and 25-49 leads")
    accented = sum(1 for n in names if any(ord(c) > 127 for c in n))
    if accented != 13:
        fail("13 names must hold accented letters, found %d" % accented)

    return {
        "format": "TAVU DUVE Bank",
        "version": 1,
        "name": BANK_NAME,
        "author": AUTHOR,
        "programs": programs,
    }


def main():
    text = json.dumps(build_bank(), indent=2, ensure_ascii=False) + "\n"
    if "--check" in sys.argv[1:]:
        if not OUTPUT.exists() or OUTPUT.read_text(encoding="utf-8") != text:
            fail(str(OUTPUT) + " is out of date: run tools/factory_bank/make_bank.py")
        return
    OUTPUT.write_text(text, encoding="utf-8")
    print("wrote %s (%d bytes)" % (OUTPUT, len(text.encode("utf-8"))))


if __name__ == "__main__":
    main()
