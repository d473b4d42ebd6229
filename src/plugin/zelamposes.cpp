// Pose entries between host and SDK poses, matched through the plug-in's object maps.

#include "plugin/host/kpose.h"
#include "plugin/zelam.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"

namespace sdk = zelsdk_2012_0;

// A nonzero direction copies host entries into the SDK pose, zero copies the other way. Entries
// are added to the target without emptying it first, and a null pose on either side makes the call
// do nothing.
void ZelAM::ConvertPose(KGenericPose* hostPose, sdk::KZelPose* sdkPose, int direction)
{
    if (!hostPose || !sdkPose)
        return;
    if (direction) {
        for (int i = 0; i < hostPose->GetNodeCount(); ++i) {
            const KPoseNode& entry = hostPose->GetNode(i);
            sdk::KZelObject** found = mHostToSdk.LookupOrInsert(entry.GetObject());
            sdk::KZelObject* counterpart = found ? *found : nullptr;
            // The map holds SDK objects of every kind, so the class is tested before the cast.
            sdk::KZelNode* node = counterpart && counterpart->Is(sdk::KZelNode::ClassId)
                                      ? static_cast<sdk::KZelNode*>(counterpart)
                                      : nullptr;
            sdk::KZelMatrix matrix;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    matrix[r][c] = entry.GetMatrix().mData[r][c];
            // The flag flips because the host records whether a matrix is global and the SDK
            // whether it is local: a global host entry passes false here.
            sdkPose->Add(node, matrix, !entry.IsGlobalMatrix(), true);
        }
        return;
    }
    for (int i = 0; i < sdkPose->GetCount(); ++i) {
        KgeAMatrix matrix;
        const sdk::KZelMatrix& source = sdkPose->GetMatrix(i);
        // Row and column keep their places; nothing is transposed in either direction.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix.mData[r][c] = source[r][c];
        KObject** found = mSdkToHost.LookupOrInsert(sdkPose->GetNode(i));
        KObject* hostObject = found ? *found : nullptr;
        // An entry without a host counterpart would be a member that is no object at all.
        if (!hostObject)
            continue;
        hostPose->AddNode(KPoseNode(hostObject, matrix, !sdkPose->IsLocalMatrix(i)));
    }
}
