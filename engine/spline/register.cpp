/*
 * Adds Spline and BezierSpline to the reflection registry under their own class names.
 */
#include "engine/spline/register.h"

#include "engine/core/reflect.h"
#include "engine/spline/bezier_spline.h"
#include "engine/spline/spline.h"

namespace bz {

void RegisterSplineTypes() {
    RegisterType<Spline>("Spline");
    RegisterType<BezierSpline>("BezierSpline");
}

}  // namespace bz
