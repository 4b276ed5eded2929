/*
 * Reuses the base class's expansion; the mode is set last because the base setup resets it.
 */
#include "modules/control/MidiAllSoundOff.h"

void MidiAllSoundOff::setup(std::istream &args)
{
    MidiAllNotesOff::setup(args);
    mode = soundOff;
}
