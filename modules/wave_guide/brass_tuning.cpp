// The brass model's bore length tuning.
#include "modules/wave_guide/brass_record.h"

void brass_tune_instrument(t_brass *) {}
void brass_tune_valves(t_brass *) {}
