#!/usr/bin/env python3
"""Writes demo_phrase.mid beside this script: four chords at 100 BPM with a melody above them,
as a format 1 Standard MIDI File (a tempo track and one track of notes on channel 1)."""
import os
import struct

TICKS = 480  # per quarter note
BEAT = TICKS  # 0.6 s at 100 BPM

# (start beat, note, velocity, length in beats)
chords = []
for start, notes, length in ((0, (48, 55, 60, 64), 1.83), (2, (45, 52, 57, 60), 1.83),
                             (4, (41, 48, 53, 57), 1.83), (6, (43, 50, 55, 59), 2.83)):
    for i, note in enumerate(notes):
        chords.append((start, note, 80 if i == 0 else 70, length))
melody = [(0, 72, 100, 0.92), (1, 71, 90, 0.92), (2, 72, 100, 0.92), (3, 76, 100, 0.92),
          (4, 77, 110, 1.83), (6, 76, 100, 0.92), (7, 74, 90, 0.92), (8, 72, 100, 1.5)]


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, order, bytes); note-offs (order 0) before note-ons at one tick."""
    data = b''
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += variable_length(tick - now) + message
        now = tick
    data += variable_length(0) + b'\xff\x2f\x00'  # end of track
    return b'MTrk' + struct.pack('>I', len(data)) + data


tempo = [(0, 0, b'\xff\x51\x03' + (600000).to_bytes(3, 'big')),  # 0.6 s a quarter note
         (0, 0, b'\xff\x58\x04\x04\x02\x18\x08')]  # 4/4
notes = [(0, 0, b'\xff\x03\x0bdemo phrase')]
for start, note, velocity, length in chords + melody:
    on = round(start * BEAT)
    notes.append((on, 1, bytes((0x90, note, velocity))))
    notes.append((on + round(length * BEAT), 0, bytes((0x80, note, 64))))

header = b'MThd' + struct.pack('>IHHH', 6, 1, 2, TICKS)
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'demo_phrase.mid')
with open(path, 'wb') as f:
    f.write(header + track(tempo) + track(notes))
