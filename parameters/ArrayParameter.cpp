#include "parameters/ArrayParameter.h"

// The note and velocity control instance lives with the module that defines its element record.
template class ArrayParameter<float>;
template class ArrayParameter<int>;
