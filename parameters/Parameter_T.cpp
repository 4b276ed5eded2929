/*
 * Emits the out-of-line members of each curve and value pairing that the header declares extern.
 * The two lists must match: a pairing declared extern there but not instantiated here would leave
 * the linker without its code.
 */
#include "parameters/Parameter_T.h"

template class Parameter_T<LinearDriver, ParameterFloatValue>;
template class Parameter_T<SquareDriver, ParameterFloatValue>;
template class Parameter_T<CubeDriver, ParameterFloatValue>;
template class Parameter_T<QuadDriver, ParameterFloatValue>;
template class Parameter_T<ExponentialDriver, ParameterFloatValue>;
template class Parameter_T<ExponentialDriver, ParameterFloatZeroValue>;
template class Parameter_T<LinearDriver, ParameterIntValue>;
template class Parameter_T<LinearDriver, ParameterSmoothValue>;
template class Parameter_T<SquareDriver, ParameterSmoothValue>;
template class Parameter_T<CubeDriver, ParameterSmoothValue>;
template class Parameter_T<QuadDriver, ParameterSmoothValue>;
template class Parameter_T<ExponentialDriver, ParameterSmoothValue>;
