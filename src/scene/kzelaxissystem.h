#ifndef ZEL_SCENE_KZELAXISSYSTEM_H
#define ZEL_SCENE_KZELAXISSYSTEM_H

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelMatrix;
class KZelNode;
class KZelScene;
class KZelXMatrix;
template <typename T>
class KArrayTemplate;

/// The orientation of a scene: which axis points up, which to the front, and the third axis
/// that the handedness fixes. A system read from a file is kept as it was read, even with
/// axes out of range or repeated; conversion refuses such a system.
class KZelAxisSystem
{
public:
    // The enumerations hold any int: a negated value names the negative direction, and a
    // value read from outside is kept as it was.
    /// 1 X, 2 Y, 3 Z; negated for the negative direction.
    enum eUpVector : int
    {
        eUpX = 1,
        eUpY = 2,
        eUpZ = 3
    };
    /// The first or second, in X, Y, Z order, of the two axes that are not up; negated for
    /// the negative direction.
    enum eFrontVector : int
    {
        eFrontFirst = 1,
        eFrontSecond = 2
    };
    enum eCoorSystem : int
    {
        eRightHandedSystem = 0,
        eLeftHandedSystem = 1
    };
    enum ePreDefinedAxisSystem : int
    {
        eTamoZUp = 0,
        eTamoYUp = 1,
        eDremor = 2,
        eAnimora = 3,
        eOpenGL = 4,
        eDirectX = 5,
        eLightwave = 6
    };

    /// An axis index (0 X, 1 Y, 2 Z) and its direction (+1 or -1).
    struct SignedAxis
    {
        int32_t mAxis;
        int32_t mSign;
        constexpr bool operator==(const SignedAxis& other) const
        {
            return mAxis == other.mAxis && mSign == other.mSign;
        }
    };

    /// Expects valid enumerators (their negations included); nothing is checked.
    constexpr KZelAxisSystem(eUpVector up, eFrontVector front, eCoorSystem handedness)
        : mUpAxis(MakeUp(up)), mFrontAxis(MakeFront(up, front)), mCoordAxis(MakeCoord(up, front, handedness))
    {
    }
    /// A copy of the predefined system; Animora for 3 and for any value outside 0 to 6.
    explicit KZelAxisSystem(ePreDefinedAxisSystem system);
    /// The six values as stored (up, front and third axis with their signs), unchecked.
    constexpr KZelAxisSystem(SignedAxis up, SignedAxis front, SignedAxis coord)
        : mUpAxis(up), mFrontAxis(front), mCoordAxis(coord)
    {
    }
    KZelAxisSystem(const KZelAxisSystem& other) = default;
    KZelAxisSystem& operator=(const KZelAxisSystem& other) = default;
    virtual ~KZelAxisSystem() = default;

    /// All six values equal.
    bool operator==(const KZelAxisSystem& other) const
    {
        return mUpAxis == other.mUpAxis && mFrontAxis == other.mFrontAxis && mCoordAxis == other.mCoordAxis;
    }
    bool operator!=(const KZelAxisSystem& other) const { return !(*this == other); }

    /// eUpX for axis 0, eUpZ for axis 2, eUpY otherwise; sign gets the up sign.
    eUpVector GetUpVector(int& sign) const;
    /// The handedness the three signed axes make.
    eCoorSystem GetCoorSystem() const;

    const SignedAxis& GetUpAxis() const { return mUpAxis; }
    const SignedAxis& GetFrontAxis() const { return mFrontAxis; }
    const SignedAxis& GetCoordAxis() const { return mCoordAxis; }
    /// The axes are a permutation of 0, 1, 2 and every sign is +1 or -1.
    bool IsValid() const;

    // Conversions to this system; a system that is not valid, stored or targeted, leaves the
    // scene as it was.
    /// The whole scene: translations and their curves of the top-level nodes, their
    /// pre-rotations, pivots and translation limits, every camera's up vector, every skin
    /// cluster and the global pose matrices; then the global settings name this system.
    void ConvertScene(KZelScene* scene) const;
    /// The subtree below node, from source; neither poses nor global settings.
    void ConvertChildren(KZelNode* node, const KZelAxisSystem& source) const;
    /// Only a rotation on the conversion root (a node named "Zel_Root"), with the adjustments
    /// below it, the poses and the global settings.
    void ConvertScene(KZelScene* scene, KZelNode* conversionRoot) const;

    static const KZelAxisSystem TamoZUp;
    static const KZelAxisSystem TamoYUp;
    static const KZelAxisSystem Dremor;
    static const KZelAxisSystem Animora;
    static const KZelAxisSystem OpenGL;
    static const KZelAxisSystem DirectX;
    static const KZelAxisSystem Lightwave;

protected:
    /// The matrix that takes coordinates in source to coordinates in this system. False, with
    /// out left as it was, when either system is not valid.
    bool GetConversionMatrix(const KZelAxisSystem& source, KZelMatrix& out) const;

    /// With adjustOnly only the cameras and clusters of every node below node change.
    void ConvertChildren(KZelNode* node, const KZelAxisSystem& source, bool adjustOnly) const;
    /// Each "Lcl Translation" permuted and signed from source.
    void ConvertTProperty(const KArrayTemplate<KZelNode*>& nodes, const KZelAxisSystem& source) const;
    /// Channel values and curves moved to their new channels, negated where a sign flips.
    /// A curve node of fewer than three channels is left alone: its curves had no channel
    /// to go to.
    void ConvertCurveNodes(const KArrayTemplate<KZelAnimCurveNode*>& curveNodes, const KZelAxisSystem& source) const;
    // The conversion's steps with its matrix: a rotation or mirror, axes as column vectors.
    void AdjustPreRotation(KZelNode* node, const KZelXMatrix& conversion) const;
    void AdjustPivots(KZelNode* node, const KZelXMatrix& conversion) const;
    void AdjustLimits(KZelNode* node, const KZelXMatrix& conversion) const;
    void AdjustCamera(KZelNode* node, const KZelXMatrix& conversion) const;
    void AdjustCluster(KZelNode* node, const KZelXMatrix& conversion) const;
    void AdjustPoses(KZelScene* scene, const KZelXMatrix& conversion) const;
    /// The conversion from source as an affine matrix; false when either system is not valid.
    bool GetConversionXMatrix(const KZelAxisSystem& source, KZelXMatrix& out) const;

private:
    static constexpr int32_t Abs(int32_t v) { return v >= 0 ? v : v == INT32_MIN ? INT32_MAX : -v; }
    static constexpr int32_t Sign(int32_t v) { return v < 0 ? -1 : 1; }
    /// The two axes other than up, in increasing order.
    static constexpr int32_t OtherAxis(int32_t up, int which)
    {
        return which == 1 ? (up == 0 ? 1 : 0) : (up == 2 ? 1 : 2);
    }
    static constexpr SignedAxis MakeUp(int32_t up) { return SignedAxis{Abs(up) - 1, Sign(up)}; }
    static constexpr SignedAxis MakeFront(int32_t up, int32_t front)
    {
        return SignedAxis{OtherAxis(Abs(up) - 1, Abs(front) == 1 ? 1 : 2), Sign(front)};
    }
    /// The sign factor of the pair (up, front): -1 for neighbouring axes, times -1 when
    /// front comes after up.
    static constexpr int32_t PairFactor(int32_t upAxis, int32_t frontAxis)
    {
        const int64_t d = static_cast<int64_t>(upAxis) - frontAxis;
        return (d == 1 || d == -1 ? -1 : 1) * (d < 0 ? -1 : 1);
    }
    static constexpr SignedAxis MakeCoord(int32_t up, int32_t front, int32_t handedness)
    {
        const SignedAxis u = MakeUp(up);
        const SignedAxis f = MakeFront(up, front);
        const int32_t h = handedness == eLeftHandedSystem ? -1 : 1;
        return SignedAxis{OtherAxis(u.mAxis, Abs(front) == 1 ? 2 : 1),
                          u.mSign * f.mSign * PairFactor(u.mAxis, f.mAxis) * h};
    }

    SignedAxis mUpAxis;
    SignedAxis mFrontAxis;
    SignedAxis mCoordAxis;
};

} // namespace zelsdk_2012_0

#endif
