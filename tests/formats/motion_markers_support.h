#ifndef ZEL_TESTS_FORMATS_MOTION_MARKERS_SUPPORT_H
#define ZEL_TESTS_FORMATS_MOTION_MARKERS_SUPPORT_H

// Optical markers for the TRC, C3D and AOA/MCD tests: markers made and keyed in a scene, and
// the positions and occlusion of imported ones read back.

#include "motion_support.h"

#include "scene/kzelmarker.h"

#include <array>

namespace zeltest {

/// One marker's samples at frames 0, 1, ...: a position in centimetres and whether it is
/// hidden there.
struct MarkerTrack
{
    std::vector<std::array<double, 3>> mPositions;
    std::vector<bool> mOccluded;
};

class MarkerTest : public MotionTest
{
protected:
    /// A selected optical marker below the parent (the scene's root when null).
    KZelNode* Marker(const char* name, KZelNode* parent = nullptr, KZelScene* scene = nullptr)
    {
        KZelNode* node = KZelNode::Create(mManager, name);
        KZelMarker* marker = KZelMarker::Create(mManager, "");
        marker->SetType(KZelMarker::eMarkerOptical);
        node->SetNodeAttribute(marker);
        node->SetSelected(true);
        (parent ? parent : (scene ? scene : mScene)->GetRootNode())->AddChild(node);
        return node;
    }

    /// Keys the marker's translation and occlusion at 30 frames per second in the stack
    /// "Take"; occlusion keys are constant.
    void Track(KZelNode* node, const MarkerTrack& track)
    {
        for (int c = 0; c < 3; ++c) {
            std::vector<float> values;
            for (const auto& p : track.mPositions)
                values.push_back(static_cast<float>(p[c]));
            Keys(node->LclTranslation, c, values);
        }
        if (track.mOccluded.empty())
            return;
        KZelProperty occlusion(*node->GetMarker()->GetOcclusion());
        KZelAnimCurveNode* curveNode = occlusion.GetCurveNode(true, "Take");
        ASSERT_NE(curveNode, nullptr);
        KZelAnimCurve* curve = curveNode->GetCurve(0u);
        if (!curve)
            curve = curveNode->CreateCurve(curveNode->GetName(), 0u);
        ASSERT_NE(curve, nullptr);
        for (size_t i = 0; i < track.mOccluded.size(); ++i) {
            const int index = curve->GetKFCurve()->KeyAppendFast(Frame(static_cast<int>(i)), track.mOccluded[i]);
            curve->GetKFCurve()->KeySetInterpolation(index, KFCURVE_INTERPOLATION_CONSTANT);
        }
    }

    /// The imported marker's position at the time, from its curves.
    static std::array<double, 3> Position(KZelNode* node, KTime time)
    {
        std::array<double, 3> p{0.0, 0.0, 0.0};
        for (int c = 0; c < 3; ++c) {
            KZelAnimCurve* curve = Curve(node->LclTranslation, c);
            p[static_cast<size_t>(c)] = curve ? curve->Evaluate(time) : -1e30;
        }
        return p;
    }

    /// The imported marker's occlusion curve; null without one.
    static KZelAnimCurve* OcclusionCurve(KZelNode* node)
    {
        KZelMarker* marker = node ? node->GetMarker() : nullptr;
        KZelProperty* property = marker ? marker->GetOcclusion() : nullptr;
        if (!property)
            return nullptr;
        KZelProperty handle(*property);
        KZelAnimCurveNode* curveNode = handle.GetCurveNode(false);
        return curveNode ? curveNode->GetCurve(0u) : nullptr;
    }

    static double Occlusion(KZelNode* node, KTime time)
    {
        KZelAnimCurve* curve = OcclusionCurve(node);
        return curve ? curve->Evaluate(time) : -1.0;
    }

    /// The names of the marker nodes below the reference node, in order.
    static std::vector<std::string> ChildNames(KZelNode* reference)
    {
        std::vector<std::string> names;
        for (int i = 0; reference && i < reference->GetChildCount(); ++i)
            names.push_back(reference->GetChild(i)->GetName());
        return names;
    }

    /// Time of a frame at a rate.
    static KTime At(int frame, double rate)
    {
        KTime time;
        time.SetSecondDouble(frame / rate);
        return time;
    }
};

inline const char* const kImportStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline const char* const kImportRename = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
inline const char* const kImportAsOptical = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments";
inline const char* const kImportExactZero = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded";
inline const char* const kImportHold = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos";
inline const char* const kExportStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline const char* const kExportGaps = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData";
inline const char* const kExportRealFormat = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat";

} // namespace zeltest

#endif
