// The tone wheel's process-wide tables: four 4096-entry wavetables (sin quality 0 to 3) and, per
// contact switch 0 to 3, a rising and a falling 512-entry contact envelope. Built on first use.
#pragma once

#define TONE_WHEEL_TABLE_SIZE   4096
#define TONE_WHEEL_CONTACT_SIZE 512

const float *tone_wheel_wave_table(int quality);
const float *tone_wheel_contact_table(int contact_switch, int falling);
