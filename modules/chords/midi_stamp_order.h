// Reordering within the time stamps of an event list: in each stamp, the events that follow the
// stamp's first anchor and are movers go, in their order, to just before that anchor; every other
// event keeps its place. In place, one forward walk, no allocation.
#pragma once

class MidiEventList;
struct t_midi_event;

typedef bool (*t_midi_event_test)(const t_midi_event &event);

void moveWithinStamps(MidiEventList &list, t_midi_event_test isAnchor, t_midi_event_test isMover);
