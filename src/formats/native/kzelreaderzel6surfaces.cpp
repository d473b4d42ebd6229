// The version-6 reader's surfaces and curves: NURBS, NURBS surfaces, patches, trimmed surfaces,
// NURBS curves, boundaries and subdivisions, with the two fix-ups that need the whole scene.
// Every count that sizes an array is held against the values the file holds first: a grid, a
// knot vector or a level list larger than what is stored is refused before it is made.

#include "fileio/kzel.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelreaderzel6.h"
#include "formats/native/kzelreaderzel6geometry.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelnurbsutils.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

// Reads the geometry of a version-6 file into objects that already exist. ReadGeometryContent
// picks a reader by attribute type, and that reader takes its fields by name from the one open
// file in reader.mZel. For NURBS, patches and curves the order is fixed: order and form first,
// then a size checked against the stored values, then the arrays that InitControlPoints sized.
// Errors go to the file's error and to the reader's number through Fail, while the return value
// tells the caller how the read went. RebuildTrimSurfaceRegions and ConnectSubdivMeshes work on a
// scene instead and finish what single objects cannot settle alone.
typedef KZelReaderZel6Impl Reader;

const char* const kPointsError = "Control point definition error (wrong number of data).";
const char* const kWeightError = "Weight of control point must be greater than 0 (invalid data).";
const char* const kUKnotError = "U knot vector definition error (wrong number of data).";
const char* const kVKnotError = "V knot vector definition error (wrong number of data).";

/// The engine's error and the reader's own number.
void Fail(Reader& reader, int readerNumber, int engineNumber, const char* text)
{
    // Two records are kept of one failure: the file's error takes the general code and the text,
    // the reader's error takes a number whose meaning depends on the type being read.
    reader.mZel->GetError().SetLastError(engineNumber, text);
    reader.mError.SetLastErrorID(readerNumber);
}

/// The value count of the field's first record, without reading it; -1 without the field.
int ValueCount(KZel& zel, const char* name)
{
    // The field is opened and not closed here, and opening it ends the reading of any other open
    // field. Call this only between fields, never halfway through one.
    if (!zel.FieldReadBegin(name, 0))
        return -1;
    return zel.FieldReadGetCount();
}

/// Two ints of a field, when it is there.
bool ReadTwo(KZel& zel, const char* name, int& first, int& second)
{
    // Without the field both outputs stay untouched, so the values the caller set beforehand
    // remain as defaults.
    if (!zel.FieldReadBegin(name))
        return false;
    first = zel.FieldReadI();
    second = zel.FieldReadI();
    zel.FieldReadEnd();
    return true;
}

/// "SurfaceDisplay" and "Step" of a NURBS grid or a patch.
template <typename Surface>
void ReadDisplay(KZel& zel, Surface& surface)
{
    if (zel.FieldReadBegin("SurfaceDisplay")) {
        // The values are taken into locals one by one because C++ does not fix the order in which
        // function arguments are evaluated; reading inside the SetStep call could swap u and v.
        const int mode = zel.FieldReadI();
        const int u = zel.FieldReadI();
        const int v = zel.FieldReadI();
        surface.SetSurfaceMode(static_cast<KZelGeometry::ESurfaceMode>(mode));
        surface.SetStep(u, v);
        zel.FieldReadEnd();
    }
    int u = 0, v = 0;
    // Read after "SurfaceDisplay", so a separate "Step" record overrides the steps given there.
    if (ReadTwo(zel, "Step", u, v))
        surface.SetStep(u, v);
}

/// The knots the field must hold at least to be sized: its values, or, without the field,
/// the points' values (what the file could hold for them).
int64_t KnotLimit(KZel& zel, const char* field)
{
    const int knots = ValueCount(zel, field);
    // An empty knot field gives 0, which is a real limit and not the same as a missing field. With
    // no knot field and 64 values in "Points" the limit is 64; with neither field it is 0.
    return knots >= 0 ? knots : std::max(ValueCount(zel, "Points"), 0);
}

/// The shared part of the NURB and the NURBS surface, through "Points". version/order: the
/// field names; nurb: the NURB's reader numbers for the knots, else the surface's.
template <typename Surface>
bool ReadGrid(Reader& reader, Surface& surface, const char* version, const char* order, bool nurb)
{
    KZel& zel = *reader.mZel;
    bool ok = true;
    zel.FieldReadI(version, 0);
    int uOrder = 0, vOrder = 0;
    // The order has to be set before "Dimensions" is handled, because the knot counts below are
    // worked out from the surface's own order.
    if (ReadTwo(zel, order, uOrder, vOrder))
        surface.SetOrder(static_cast<unsigned>(uOrder), static_cast<unsigned>(vOrder));
    // Form 0 stands in for both directions when there is no "Form" record. An unknown name also
    // falls back to 0, so the grid can still be sized and read, but the result is already false.
    int forms[2] = {0, 0};
    if (zel.FieldReadBegin("Form")) {
        for (int& form : forms) {
            form = KZelNurbFormFromName(zel.FieldReadC());
            if (form < 0) {
                Fail(reader, KZelReader::eFileCorrupted, 10, "Type of nurb unknown (invalid data).");
                form = 0;
                ok = false;
            }
        }
        zel.FieldReadEnd();
    }
    ReadDisplay(zel, surface);

    // The reader's numbers differ by type: 3 and 4 mean the knots of a NURBS surface, but the
    // multiplicities of a NURB, whose knots are 5 and 6. Points and weights are 1 and 2 for both.
    const int uKnotNumber = nurb ? 5 : 3;
    const int vKnotNumber = nurb ? 6 : 4;
    int uCount = 0, vCount = 0;
    // Without a "Dimensions" record nothing is refused, and "Points" is measured against the size
    // the surface already has.
    bool refused = false;
    if (ReadTwo(zel, "Dimensions", uCount, vCount)) {
        // Refused until all the checks have passed, so each failing branch leaves it set without
        // having to say so.
        refused = true;
        const int64_t points = std::max(ValueCount(zel, "Points"), 0);
        // Negative counts are raised to 0 only for this sum; the test below still sees the stored
        // counts and refuses them.
        const int64_t uKnots = ZelNurbsKnotCount(std::max(uCount, 0), surface.GetUOrder(), ZelSurfaceForm(forms[0]));
        const int64_t vKnots = ZelNurbsKnotCount(std::max(vCount, 0), surface.GetVOrder(), ZelSurfaceForm(forms[1]));
        // Each control point takes four values, x, y, z and weight, so a 4 by 5 grid needs 80.
        // With 79 it is refused here; with 84 it is sized, and the exact comparison further down
        // refuses the points.
        if (uCount < 0 || vCount < 0 || int64_t(uCount) * vCount * 4 > points) {
            Fail(reader, 1, 9, kPointsError);
            ok = false;
        } else if (uKnots < 0 || uKnots > KnotLimit(zel, "KnotVectorU")) {
            Fail(reader, uKnotNumber, 9, kUKnotError);
            ok = false;
        } else if (vKnots < 0 || vKnots > KnotLimit(zel, "KnotVectorV")) {
            Fail(reader, vKnotNumber, 9, kVKnotError);
            ok = false;
        } else {
            // Only here are the arrays made, once points and both knot vectors are known to be
            // within what the file holds.
            refused = false;
            surface.InitControlPoints(uCount, static_cast<typename Surface::ENurbType>(forms[0]), vCount,
                                      static_cast<typename Surface::ENurbType>(forms[1]));
        }
    }

    // A refused grid has said what was wrong; its points are not read.
    if (!refused && zel.FieldReadBegin("Points")) {
        // Count and array are fetched after InitControlPoints, as they must describe the grid just
        // sized.
        const int count = surface.GetControlPointsCount();
        KZelVector4* points = surface.GetControlPoints();
        if (int64_t(zel.FieldReadGetCount()) != int64_t(surface.GetUCount()) * surface.GetVCount() * 4 ||
            (count > 0 && !points)) {
            Fail(reader, 1, 9, kPointsError);
            ok = false;
        } else {
            for (int i = 0; i < count; ++i) {
                double value[4];
                zel.FieldReadDn(value, 4);
                // The limit is 0.00001, not 0, so tiny positive weights are refused as well. The
                // point is still stored and the loop goes on; only the result turns false.
                if (value[3] <= 0.00001) {
                    Fail(reader, 2, 10, kWeightError);
                    ok = false;
                }
                points[i] = KZelVector4(value[0], value[1], value[2], value[3]);
            }
        }
        zel.FieldReadEnd();
    }
    return ok;
}

/// A multiplicity vector of the NURB: exactly count values.
bool ReadMultiplicity(Reader& reader, const char* field, int* values, int count, int number, const char* text)
{
    KZel& zel = *reader.mZel;
    // The record is optional: without it the vector stays as it is and this counts as success.
    if (!zel.FieldReadBegin(field))
        return true;
    bool ok = zel.FieldReadGetCount() == count;
    if (!ok)
        Fail(reader, number, 9, text);
    // With a wrong count nothing is written, so the vector is either filled whole or left alone. A
    // null vector is skipped without an error.
    for (int i = 0; ok && values && i < count; ++i)
        values[i] = zel.FieldReadI();
    zel.FieldReadEnd();
    return ok;
}

/// A knot vector: at least (NURB) or exactly (NURBS surface) count values.
bool ReadKnots(Reader& reader, const char* field, double* knots, int count, bool exact, int number, const char* text)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin(field))
        return true;
    const int present = zel.FieldReadGetCount();
    // When not exact, surplus values are ignored: with 9 stored and 7 needed, the first 7 are
    // used. When exact, the same record is refused.
    const bool ok = exact ? present == count : present >= count;
    if (!ok)
        Fail(reader, number, 9, text);
    for (int i = 0; ok && knots && i < count; ++i)
        knots[i] = zel.FieldReadD();
    zel.FieldReadEnd();
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Older NURBS, NURBS surfaces, patches, trimmed surfaces

bool KZel6Geometry::ReadNurb(Reader& reader, KZelNurb& nurb)
{
    // The grid comes first because it sizes the vectors that the calls below fetch and fill. Each
    // of those calls stands before "&& ok", so it runs and reports its own error even after an
    // earlier part has failed.
    bool ok = ReadGrid(reader, nurb, "NurbVersion", "NurbOrder", true);
    ok = ReadMultiplicity(reader, "MultiplicityU", nurb.GetUMultiplicityVector(), nurb.GetUCount(), 3,
                          "Multiplicity U definition error (wrong number of data).") &&
         ok;
    ok = ReadMultiplicity(reader, "MultiplicityV", nurb.GetVMultiplicityVector(), nurb.GetVCount(), 4,
                          "Multiplicity V definition error (wrong number of data).") &&
         ok;
    ok = ReadKnots(reader, "KnotVectorU", nurb.GetUKnotVector(), nurb.GetUKnotCount(), false, 5, kUKnotError) && ok;
    ok = ReadKnots(reader, "KnotVectorV", nurb.GetVKnotVector(), nurb.GetVKnotCount(), false, 6, kVKnotError) && ok;
    // Layers, links and shapes are read whether or not the grid and knots were good.
    ReadLayers(reader, &nurb);
    ReadLinks(reader, nurb);
    ReadShapes(reader, nurb);
    return ok;
}

// Works like ReadNurb but has no multiplicity vectors, demands exact knot counts, and also reads
// the normals' flag and the object's properties. A failed part does not stop the later ones.
bool KZel6Geometry::ReadNurbsSurface(Reader& reader, KZelNurbsSurface& surface)
{
    bool ok = ReadGrid(reader, surface, "NurbsSurfaceVersion", "NurbsSurfaceOrder", false);
    ok = ReadKnots(reader, "KnotVectorU", surface.GetUKnotVector(), surface.GetUKnotCount(), true, 3, kUKnotError) &&
         ok;
    ok = ReadKnots(reader, "KnotVectorV", surface.GetVKnotVector(), surface.GetVKnotCount(), true, 4, kVKnotError) &&
         ok;
    surface.SetFlipNormals(reader.mZel->FieldReadI("FlipNormals", 0) != 0);
    ReadLayers(reader, &surface);
    ReadLinks(reader, surface);
    ReadShapes(reader, surface);
    reader.ReadObjectProperties(&surface);
    return ok;
}

// Takes the next string of the field that is open and moves past it, so two calls in a row give
// the U type and then the V type.
int KZel6Geometry::PatchTypeFromName(Reader& reader) { return KZelPatchTypeFromName(reader.mZel->FieldReadC()); }

bool KZel6Geometry::ReadPatch(Reader& reader, KZelPatch& patch)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("PatchVersion", 100);
    // Both directions are linear unless a "PatchType" record says otherwise. The types are needed
    // before "Dimensions", since InitControlPoints takes them together with the counts.
    int uType = KZelPatch::eLinear, vType = KZelPatch::eLinear;
    if (zel.FieldReadBegin("PatchType")) {
        uType = PatchTypeFromName(reader);
        vType = PatchTypeFromName(reader);
        zel.FieldReadEnd();
    }
    // A patch point has three values and no weight, so a 4 by 4 patch needs 48 values; more than
    // that is accepted.
    int uCount = 0, vCount = 0;
    if (ReadTwo(zel, "Dimensions", uCount, vCount)) {
        // The points are read for the whole grid: a grid larger than what is stored is refused.
        if (uCount < 0 || vCount < 0 || int64_t(uCount) * vCount * 3 > std::max(ValueCount(zel, "Points"), 0))
            Fail(reader, KZelReader::eFileCorrupted, 9, kPointsError);
        else
            patch.InitControlPoints(uCount, static_cast<KZelPatch::EPatchType>(uType), vCount,
                                    static_cast<KZelPatch::EPatchType>(vType));
    }
    ReadDisplay(zel, patch);
    // The pair is reused for the three records below. Each setter runs only inside its own record,
    // so a value left over from an earlier one is not applied to another.
    bool first = false, second = false;
    if (zel.FieldReadBegin("Closed")) {
        first = zel.FieldReadB();
        second = zel.FieldReadB();
        patch.SetClosed(first, second);
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("UCapped")) {
        first = zel.FieldReadB();
        second = zel.FieldReadB();
        patch.SetUCapped(first, second);
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("VCapped")) {
        first = zel.FieldReadB();
        second = zel.FieldReadB();
        patch.SetVCapped(first, second);
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("Points")) {
        KZelVector4* points = patch.GetControlPoints();
        for (int i = 0; points && i < patch.GetControlPointsCount(); ++i) {
            double value[3];
            zel.FieldReadDn(value, 3);
            // The file stores no weight for patch points, so the fourth component is set to 1.
            points[i] = KZelVector4(value[0], value[1], value[2], 1.0);
        }
        zel.FieldReadEnd();
    }
    ReadLayers(reader, &patch);
    ReadLinks(reader, patch);
    ReadShapes(reader, patch);
    return true;
}

// The result tells whether a "FlipNormals" record was there, not what it said: a stored false
// still returns true. Layers are read in both cases.
bool KZel6Geometry::ReadTrimNurbsSurface(Reader& reader, KZelTrimNurbsSurface& surface)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("TrimmedNurbVersion", 0);
    bool present = false;
    if (zel.FieldReadBegin("FlipNormals")) {
        surface.SetFlipNormals(zel.FieldReadB());
        zel.FieldReadEnd();
        present = true;
    }
    ReadLayers(reader, &surface);
    return present;
}

// ---------------------------------------------------------------------------------------
// Curves, boundaries, subdivisions

bool KZel6Geometry::ReadNurbsCurve(Reader& reader, KZelNurbsCurve& curve)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("NurbsCurveVersion", 0);
    // The order must be known before "Points", because the knot count checked there depends on it.
    if (zel.FieldReadBegin("Order")) {
        curve.SetOrder(zel.FieldReadI());
        zel.FieldReadEnd();
    }
    // Once this is false, "Points" and "KnotVector" are no longer opened; the object's properties
    // are still read at the end.
    bool valid = true;
    int type = -1;
    if (zel.FieldReadBegin("Form")) {
        type = KZelNurbsCurveFormFromName(zel.FieldReadC());
        if (type < 0) {
            Fail(reader, KZelReader::eFileCorrupted, 10, "Type of nurbs curve unknown (invalid data).");
            valid = false;
        }
        zel.FieldReadEnd();
    }
    // Without a "Form" record the curve keeps its own form, as the version-7 reader does: -1 is no form.
    const KZelNurbsCurve::EType form = type < 0 ? curve.GetType() : static_cast<KZelNurbsCurve::EType>(type);
    if (zel.FieldReadBegin("Dimension")) {
        // A dimension the curve does not know is no dimension: the curve keeps its own.
        const int dimension = zel.FieldReadI();
        if (dimension == KZelNurbsCurve::e2D || dimension == KZelNurbsCurve::e3D)
            curve.SetDimension(static_cast<KZelNurbsCurve::EDimension>(dimension));
        zel.FieldReadEnd();
    }
    // "Rational" follows the weights: it is read and left to them.
    zel.FieldReadB("Rational", false);
    const char* const knotError = "Knot vector definition error (wrong number of data).";
    // Taken before "Points" is opened: a look at another field ends the reading of the open one.
    const int64_t knotLimit = KnotLimit(zel, "KnotVector");
    if (valid && zel.FieldReadBegin("Points")) {
        const int values = zel.FieldReadGetCount();
        // There is no separate size record for a curve: the point count is the number of values
        // divided by four. 28 values give 7 points, while 30 are refused rather than cut down to
        // 7.
        if (values % 4 != 0) {
            // The curve has its own numbering: 1 is a bad weight, 2 the knots and 3 the points,
            // unlike the grids above.
            Fail(reader, 3, 9, kPointsError);
            valid = false;
        } else {
            const int count = values / 4;
            // The knots this many points would need are checked before InitControlPoints, so an
            // order or count out of proportion to the file makes no arrays.
            const int64_t knots = ZelNurbsKnotCount(count, curve.GetOrder(), ZelCurveForm(form));
            if (knots < 0 || knots > knotLimit) {
                Fail(reader, 2, 10, knotError);
                valid = false;
            } else {
                curve.InitControlPoints(count, form);
            }
            // Null after a failed check, which keeps the loop below from running.
            KZelVector4* points = valid ? curve.GetControlPoints() : nullptr;
            // The smaller of the count asked for and the count the curve really made, so the loop
            // stays within the array.
            const int stored = valid ? std::min(count, curve.GetControlPointsCount()) : 0;
            // A bad weight spoils the curve, yet every point is still read.
            for (int i = 0; points && i < stored; ++i) {
                double value[4];
                zel.FieldReadDn(value, 4);
                if (value[3] <= 1e-5) {
                    Fail(reader, 1, 10, kWeightError);
                    valid = false;
                }
                points[i] = KZelVector4(value[0], value[1], value[2], value[3]);
            }
        }
        zel.FieldReadEnd();
    }
    // A bad weight also ends up here: the points were stored, but the knots are then skipped.
    if (valid && zel.FieldReadBegin("KnotVector")) {
        const int count = curve.GetKnotCount();
        double* knots = curve.GetKnotVector();
        // The count must now match exactly; the earlier check only made sure that enough values
        // were stored.
        if (zel.FieldReadGetCount() != count || (count > 0 && !knots)) {
            Fail(reader, 2, 10, knotError);
            valid = false;
        } else {
            for (int i = 0; i < count; ++i)
                knots[i] = zel.FieldReadD();
        }
        zel.FieldReadEnd();
    }
    reader.ReadObjectProperties(&curve);
    return valid;
}

// A boundary has nothing here beyond its object properties; the version is read and not used.
bool KZel6Geometry::ReadBoundary(Reader& reader, KZelBoundary& boundary)
{
    reader.mZel->FieldReadI("BoundaryVersion", 0);
    reader.ReadObjectProperties(&boundary);
    return true;
}

// Only the level settings and the smoothness are read here. The meshes are other attributes of the
// same node and are tied on by ConnectSubdivMeshes.
bool KZel6Geometry::ReadSubdiv(Reader& reader, KZelSubdiv& subdiv)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("GeometryVersion", 0);
    const int levels = zel.FieldReadI("LevelCount", 0);
    // Both 0 and MAX_SUBDIV_LEVEL itself are accepted. Outside that range no levels are made, and
    // only the reader's number is set, without a text.
    if (levels < 0 || levels > KZelSubdiv::MAX_SUBDIV_LEVEL)
        reader.mError.SetLastErrorID(KZelReader::eFileCorrupted);
    else
        subdiv.InitSubdivLevel(levels, KZelSubdiv::SubdivScheme(0), KZelSubdiv::TessPattern(3));
    subdiv.SetCurrentLevel(zel.FieldReadI("CurrentLevel", 0));
    subdiv.SetDisplaySmoothness(static_cast<KZelSubdiv::SubdivDisplaySmoothness>(zel.FieldReadI("Smoothness", 0)));
    return true;
}

// ---------------------------------------------------------------------------------------
// Fix-ups

void KZel6Geometry::RebuildTrimSurfaceRegions(Reader&, KZelScene& scene)
{
    for (int i = 0; i < scene.GetSrcObjectCount(KZelTrimNurbsSurface::ClassId); ++i) {
        // The checked cast gives null for an object of another class, and such an entry is passed
        // over.
        if (auto* surface = KZelCheckedCast<KZelTrimNurbsSurface>(scene.GetSrcObject(KZelTrimNurbsSurface::ClassId, i)))
            surface->RebuildRegions();
    }
}

// Ties each subdivision to its meshes by their place among the attributes of its first node: index
// 1 is the base mesh and the last one the finest. With five attributes these are 1 and 4, and
// those between are left alone. The attributes must already be on the node, in file order.
void KZel6Geometry::ConnectSubdivMeshes(Reader&, KZelScene& scene)
{
    for (int i = 0; i < scene.GetSrcObjectCount(KZelSubdiv::ClassId); ++i) {
        KZelSubdiv* subdiv = KZelCheckedCast<KZelSubdiv>(scene.GetSrcObject(KZelSubdiv::ClassId, i));
        // Only the first node is looked at; a subdivision without a node keeps the meshes it has.
        KZelNode* node = subdiv ? subdiv->GetNode(0) : nullptr;
        if (!node)
            continue;
        const int count = node->GetNodeAttributeCount();
        if (count > 1) {
            if (auto* base = KZelCheckedCast<KZelMesh>(node->GetNodeAttributeByIndex(1)))
                subdiv->SetBaseMesh(base);
        }
        // At least three attributes are needed, because with two the last one is index 1, the base
        // mesh itself.
        if (count >= 3) {
            if (auto* finest = KZelCheckedCast<KZelMesh>(node->GetNodeAttributeByIndex(count - 1)))
                subdiv->SetFinestMesh(finest);
        }
    }
}

// ---------------------------------------------------------------------------------------
// By attribute type

bool KZel6Geometry::ReadGeometryContent(Reader& reader, KZelNodeAttribute& attribute)
{
    // The static casts rely on the attribute type matching the object's real class, so a new case
    // must pair the two correctly.
    switch (attribute.GetAttributeType()) {
    case KZelNodeAttribute::eAttributeMesh:
        return ReadMesh(reader, static_cast<KZelMesh&>(attribute));
    case KZelNodeAttribute::eAttributeNurb:
        return ReadNurb(reader, static_cast<KZelNurb&>(attribute));
    case KZelNodeAttribute::eAttributeNurbsSurface:
        return ReadNurbsSurface(reader, static_cast<KZelNurbsSurface&>(attribute));
    case KZelNodeAttribute::eAttributePatch:
        return ReadPatch(reader, static_cast<KZelPatch&>(attribute));
    case KZelNodeAttribute::eAttributeTrimNurbsSurface:
        return ReadTrimNurbsSurface(reader, static_cast<KZelTrimNurbsSurface&>(attribute));
    case KZelNodeAttribute::eAttributeNurbsCurve:
        return ReadNurbsCurve(reader, static_cast<KZelNurbsCurve&>(attribute));
    case KZelNodeAttribute::eAttributeBoundary:
        return ReadBoundary(reader, static_cast<KZelBoundary&>(attribute));
    case KZelNodeAttribute::eAttributeSubdiv:
        return ReadSubdiv(reader, static_cast<KZelSubdiv&>(attribute));
    // Any other attribute type is not read here, and false tells the caller so without setting an
    // error.
    default:
        return false;
    }
}

} // namespace zelsdk_2012_0
