/*
 * Holds what the host's concrete geometries carry beyond their base: polygons, knot vectors, line
 * segments and patch flags. Each concrete class reports its own attribute type code and class
 * definition, and the two NURBS grid classes take orders, steps, counts and knots from one shared
 * base. The inline setters only store what they are given, so keeping arrays and counts consistent
 * is up to the code that fills them. Most arrays are filled through the writable references the
 * getters return.
 */
#ifndef ZEL_PLUGIN_HOST_KMESH_H
#define ZEL_PLUGIN_HOST_KMESH_H
// Internal: not part of the interface.

#include "plugin/host/kmodel.h"

#include <vector>

/// One polygon of a mesh: its polygon vertices are [mIndex, mIndex + mSize) of the index array.
struct KMeshPolygon
{
    // A four-sided polygon followed by a triangle gives {0, 4} and {4, 3}: the second starts where
    // the first ends, and the index array then holds 7 entries.
    int mIndex;
    int mSize;
    int mGroup;
};

// Polygons and their indices live in two separate arrays that this class does not keep in step.
// Whoever adds a polygon sets its mIndex to GetPolygonVertexCount() before appending its mSize
// indices, or the range would point at the wrong vertices.
class KMesh : public KGeometry
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KGeometry::KGeometry;
    int GetAttributeType() const override { return 4; }

    std::vector<KMeshPolygon>& GetPolygons() { return mPolygons; }
    /// Control-point indices, polygon after polygon.
    std::vector<int>& GetPolygonVertices() { return mPolygonVertices; }
    int GetPolygonCount() const { return static_cast<int>(mPolygons.size()); }
    int GetPolygonVertexCount() const { return static_cast<int>(mPolygonVertices.size()); }

private:
    std::vector<KMeshPolygon> mPolygons;
    std::vector<int> mPolygonVertices;
};

/// What NURBS and NURBS surfaces share: a grid of control points in U and V.
class KNurbsGridBase : public KGeometry
{
public:
    using KGeometry::KGeometry;

    void SetOrder(int uOrder, int vOrder) { mUOrder = uOrder, mVOrder = vOrder; }
    int GetUOrder() const { return mUOrder; }
    int GetVOrder() const { return mVOrder; }
    void SetStep(int uStep, int vStep) { mUStep = uStep, mVStep = vStep; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    void SetSurfaceMode(int mode) { mSurfaceMode = mode; }
    int GetSurfaceMode() const { return mSurfaceMode; }
    void SetApplyFlipUV(bool flip) { mFlipUV = flip; }
    bool GetApplyFlipUV() const { return mFlipUV; }
    void SetApplyFlipLinks(bool flip) { mFlipLinks = flip; }
    bool GetApplyFlipLinks() const { return mFlipLinks; }
    /// uCount x vCount points; the knot vectors are sized by their users.
    void InitControlPoints(int uCount, int uType, int vCount, int vType);
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUType() const { return mUType; }
    int GetVType() const { return mVType; }
    // Writable because the callers size the knots; GetUKnotCount() reports that size, which is
    // separate from the control-point counts.
    std::vector<float>& GetUKnotVector() { return mUKnots; }
    std::vector<float>& GetVKnotVector() { return mVKnots; }
    int GetUKnotCount() const { return static_cast<int>(mUKnots.size()); }
    int GetVKnotCount() const { return static_cast<int>(mVKnots.size()); }

private:
    int mUOrder = 0;
    int mVOrder = 0;
    int mUStep = 0;
    int mVStep = 0;
    int mSurfaceMode = 0;
    bool mFlipUV = false;
    bool mFlipLinks = false;
    int mUCount = 0;
    int mVCount = 0;
    int mUType = 0;
    int mVType = 0;
    std::vector<float> mUKnots;
    std::vector<float> mVKnots;
};

class KNurb : public KNurbsGridBase
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KNurbsGridBase::KNurbsGridBase;
    int GetAttributeType() const override { return 5; }
    /// GetUCount() and GetVCount() ints once sized.
    std::vector<int>& GetUMultiplicityVector() { return mUMultiplicity; }
    // Empty until a caller sizes it. For a grid of 4 points in U and 3 in V the U vector takes 4
    // ints and the V vector 3, not 12 each.
    std::vector<int>& GetVMultiplicityVector() { return mVMultiplicity; }

private:
    std::vector<int> mUMultiplicity;
    std::vector<int> mVMultiplicity;
};

class KNurbsSurface : public KNurbsGridBase
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KNurbsGridBase::KNurbsGridBase;
    int GetAttributeType() const override { return 16; }
    void SetFlipNormals(bool flip) { mFlipNormals = flip; }
    bool GetFlipNormals() const { return mFlipNormals; }

private:
    bool mFlipNormals = false;
};

class KNurbsCurve : public KGeometry
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KGeometry::KGeometry;
    int GetAttributeType() const override { return 13; }

    void SetOrder(int order) { mOrder = order; }
    int GetOrder() const { return mOrder; }
    void SetDimension(int dimension) { mDimension = dimension; }
    int GetDimension() const { return mDimension; }
    void SetStep(int step) { mStep = step; }
    int GetStep() const { return mStep; }
    void InitControlPoints(int count, int type);
    int GetType() const { return mType; }
    // The curve's knots are doubles where the grid classes use floats, so copying knots from a
    // curve to a grid narrows them.
    std::vector<double>& GetKnotVector() { return mKnots; }
    int GetKnotCount() const { return static_cast<int>(mKnots.size()); }

private:
    int mOrder = 0;
    int mDimension = 0;
    int mStep = 0;
    int mType = 0;
    std::vector<double> mKnots;
};

// mEndPoints holds positions in mIndices, not control-point indices. With mIndices {5, 6, 7, 8, 9}
// and end points 2 and 4, the line has two segments: 5-6-7 and 8-9.
class KLine : public KGeometry
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KGeometry::KGeometry;
    int GetAttributeType() const override { return 21; }

    /// Control-point indices of the line's points; new ones are 0.
    void SetIndexArraySize(int count);
    int GetIndexArraySize() const { return static_cast<int>(mIndices.size()); }
    std::vector<int>& GetIndexArray() { return mIndices; }
    /// Marks the position of the index array as a segment's end; false outside the array.
    bool AddEndPoint(int position);
    int GetEndPointCount() const { return static_cast<int>(mEndPoints.size()); }
    // Read-only, unlike the index array: end points are added through AddEndPoint so that its
    // range check applies.
    const std::vector<int>& GetEndPoints() const { return mEndPoints; }

private:
    std::vector<int> mIndices;
    std::vector<int> mEndPoints;
};

// A grid of control points too, but outside KNurbsGridBase: it has no orders or knot vectors, and
// code written for that base does not accept patches.
class KPatch : public KGeometry
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KGeometry::KGeometry;
    int GetAttributeType() const override { return 6; }

    void SetSurfaceMode(int mode) { mSurfaceMode = mode; }
    int GetSurfaceMode() const { return mSurfaceMode; }
    void SetStep(int uStep, int vStep) { mUStep = uStep, mVStep = vStep; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    void SetClosed(bool u, bool v) { mUClosed = u, mVClosed = v; }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    // Bottom and top are independent flags, as are the U and V pairs; nothing here ties them to
    // whether that direction is closed.
    void SetUCapped(bool bottom, bool top) { mUCappedBottom = bottom, mUCappedTop = top; }
    bool GetUCappedBottom() const { return mUCappedBottom; }
    bool GetUCappedTop() const { return mUCappedTop; }
    void SetVCapped(bool bottom, bool top) { mVCappedBottom = bottom, mVCappedTop = top; }
    bool GetVCappedBottom() const { return mVCappedBottom; }
    bool GetVCappedTop() const { return mVCappedTop; }
    // Count and type alternate per direction, unlike the U, V pairs of SetStep. All four are ints,
    // so a call that passes both counts first still compiles and takes the second as the U type.
    void InitControlPoints(int uCount, int uType, int vCount, int vType);
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUType() const { return mUType; }
    int GetVType() const { return mVType; }

private:
    int mSurfaceMode = 0;
    int mUStep = 0;
    int mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUCappedBottom = false;
    bool mUCappedTop = false;
    bool mVCappedBottom = false;
    bool mVCappedTop = false;
    int mUCount = 0;
    int mVCount = 0;
    int mUType = 0;
    int mVType = 0;
};

#endif
