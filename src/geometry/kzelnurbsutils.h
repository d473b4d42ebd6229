#ifndef ZEL_GEOMETRY_KZELNURBSUTILS_H
#define ZEL_GEOMETRY_KZELNURBSUTILS_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

class KZelGeometryBase;

/// The form of one direction of a NURBS, whatever the numbering of the class's own enum:
/// curves number open, closed, periodic as 0, 1, 2 and surfaces the other way round.
enum class EZelNurbsForm
{
    eOpen,
    eClosed,
    ePeriodic
};

/// Curve forms: 0 open, 1 closed, 2 periodic.
EZelNurbsForm ZelCurveForm(int type);
/// Surface forms: 0 periodic, 1 closed, 2 open.
EZelNurbsForm ZelSurfaceForm(int type);

/// The knots count points of an order take: count + order (open), count + order + 1
/// (closed), count + 2 order - 1 (periodic); 0 for an order below 1, -1 past an int.
int ZelNurbsKnotCount(int count, int order, EZelNurbsForm form);
/// count - order + 1 (open), count - order + 2 (closed), count (periodic).
int ZelNurbsSpanCount(int count, int order, EZelNurbsForm form);
/// Some weight differs from 1 by more than 1e-6; one that is not a number differs.
bool ZelNurbsIsRational(const KZelVector4* points, int count);
/// count zeros; false, leaving the vector empty, when they cannot be had.
bool ZelNurbsZeroKnots(KArrayTemplate<double>& knots, int count);
/// The knots when the vector holds count of them; else null, so that nothing reads past it.
const double* ZelNurbsKnots(const KArrayTemplate<double>& knots, int count);
/// No knot is followed, within order knots, by a smaller one, and no value repeats (within
/// 1e-6) more than order times. A vector that does not hold count knots is not valid.
bool ZelNurbsKnotsValid(const KArrayTemplate<double>& knots, int count, int order);

/// One direction of a surface: its order, form and point count, and its knots.
struct KZelNurbsDirection
{
    int mOrder;
    EZelNurbsForm mForm;
    int mCount;
    KArrayTemplate<double>* mKnots;
};
/// Sizes the grid of points of a surface and gives both directions zero knots; false,
/// changing nothing, for an order below 1, a negative count, or a grid or knots past an int.
bool ZelNurbsInitGrid(KZelGeometryBase& surface, const KZelNurbsDirection& u, const KZelNurbsDirection& v);
/// As many knots as both hold.
void ZelNurbsCopyKnots(KArrayTemplate<double>& knots, const KArrayTemplate<double>& source);

} // namespace zelsdk_2012_0

#endif
