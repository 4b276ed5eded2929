/*
 * Instantiates the smoothed parameter once for each curve driver that the header declares extern.
 */
#include "parameters/SmoothParameter_T.h"

template class SmoothParameter_T<LinearDriver>;
template class SmoothParameter_T<SquareDriver>;
template class SmoothParameter_T<CubeDriver>;
template class SmoothParameter_T<QuadDriver>;
template class SmoothParameter_T<ExponentialDriver>;
