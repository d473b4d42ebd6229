// The version-7 writer's records of animation objects, thumbnails, scene information,
// global settings and documents.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"

#include <climits>

namespace zelsdk_2012_0 {

namespace {

// Writes animation curves and stacks, thumbnails, scene information, global settings and document
// entries. The free functions are contents for the record families and lead into the writer's
// methods: a curve goes to StoreCurve, the picture of a stack to WriteThumbnailBlock.
// WriteDocumentEntry calls WriteSceneInfo, which uses the same thumbnail block. Null thumbnails,
// scene information and settings are skipped before a field is opened, so the fields stay
// balanced.
typedef KZelAnimCurveDef::ETangentMode ETangentMode;

/// The tangent the 7100 form cannot hold: time-independent and progressively clamped.
constexpr int kConvertedTangent = KZelAnimCurveDef::eSlopeTimeIndependentBit | 0x4000;

// Both bits must be set. A mode with 0x4000 alone gives 0x4000 after masking, which differs from
// the full mask, so that key needs no conversion.
bool NeedsConversion(KZelAnimCurve& curve, int key)
{
    return (curve.KeyGetTangentMode(key, true) & kConvertedTangent) == kConvertedTangent;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Animation records

bool KZel7CurveWithoutKeys(KZelWriterZel7Impl&, KZelObject& object)
{
    // True means that there is nothing to store, for an object that is no curve as well as for a
    // curve with zero keys.
    KZelAnimCurve* curve = KZelCheckedCast<KZelAnimCurve>(&object);
    return !curve || curve->KeyGetCount() == 0;
}

bool KZel7AnimCurveContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    const bool common = writer.WriteObjectCommon(object);
    KZelAnimCurve* curve = KZelCheckedCast<KZelAnimCurve>(&object);
    // The terms run from left to right: if the common content failed or the object is no curve,
    // StoreCurve is not called and the content reports failure.
    return common && curve && writer.StoreCurve(*curve);
}

bool KZel7AnimStackContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    bool written = writer.WriteObjectCommon(object);
    KZelAnimStack* stack = KZelCheckedCast<KZelAnimStack>(&object);
    if (KZelThumbnail* thumbnail = stack ? stack->GetTakeThumbnail() : nullptr) {
        // The call stands to the left of "&& written", so the thumbnail is written even after an
        // earlier failure, which the result still reports.
        written = writer.WriteObjectCommon(*thumbnail) && written;
        written = writer.WriteThumbnailBlock(thumbnail) && written;
    }
    return written;
}

bool KZelWriterZel7Impl::StoreCurve(KZelAnimCurve& curve)
{
    KZelAnimCurveKFCurve* legacy = KZelCheckedCast<KZelAnimCurveKFCurve>(&curve);
    // Outside version 7100, or for a curve of another class, the curve stores itself and the
    // tangents need no conversion.
    if (!IsVersion7100() || !legacy)
        return curve.Store(mZel);
    int first = 0;
    const int count = curve.KeyGetCount();
    // Finds the first key to convert. Reaching count means there is none, and the curve is stored
    // without a copy. With five keys and key 3 as the first, the later loop visits keys 3 and 4.
    while (first < count && !NeedsConversion(curve, first))
        ++first;
    if (first == count)
        return legacy->LegacyStore(mZel);
    // The scene's curve stays as it is: a copy outside the scene takes user tangents with the
    // slopes the curve evaluates to.
    KZelAnimCurveKFCurve* copy = KZelCheckedCast<KZelAnimCurveKFCurve>(KZelAnimCurve::Create(&mManager, curve.GetName()));
    if (!copy)
        return false;
    copy->CopyFrom(curve, true);
    for (int key = first; key < count; ++key) {
        if (!NeedsConversion(*copy, key))
            continue;
        const KTime time = copy->KeyGetTime(key);
        copy->KeySetTangentMode(key, KZelAnimCurveDef::eSlopeUser);
        // The slopes are evaluated on the original curve. On the copy, keys that were already
        // changed could alter the result for the next ones.
        copy->KeySetLeftDerivative(key, curve.EvaluateLeftDerivative(time));
        copy->KeySetRightDerivative(key, curve.EvaluateRightDerivative(time));
    }
    // The result is kept in a variable because this method owns the copy and has to destroy it
    // before it returns.
    const bool stored = copy->LegacyStore(mZel);
    copy->Destroy();
    return stored;
}

// ---------------------------------------------------------------------------------------
// Thumbnails, scene information, settings, documents

bool KZelWriterZel7Impl::WriteThumbnailBlock(KZelThumbnail* thumbnail)
{
    // Having nothing to write counts as success, so callers can pass a missing thumbnail straight
    // in.
    if (!thumbnail || thumbnail->GetSize() == 0)
        return true;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Thumbnail");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteI("Format", static_cast<int>(thumbnail->GetDataFormat()));
    zel.FieldWriteI("Size", static_cast<int>(thumbnail->GetSize()));
    zel.FieldWriteI("ImageEncoding", 0);
    const unsigned long bytes = thumbnail->GetSizeInBytes();
    // WriteArrayField takes an int count, which a larger size would overflow. The image data are
    // then left out, while the other fields are written.
    if (bytes <= static_cast<unsigned long>(INT_MAX))
        WriteArrayField("ImageData", static_cast<int>(bytes), thumbnail->GetThumbnailImage());
    WriteObjectCommon(*thumbnail);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

void KZelWriterZel7Impl::WriteSceneInfo(KZelDocumentInfo* info)
{
    if (!info)
        return;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("SceneInfo");
    zel.FieldWriteS("SceneInfo::GlobalInfo");
    zel.FieldWriteS("UserData");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Type", "UserData");
    zel.FieldWriteI("Version", 100);
    WriteThumbnailBlock(info->GetSceneThumbnail());
    zel.FieldWriteBegin("MetaData");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteS("Title", info->mTitle);
    zel.FieldWriteS("Subject", info->mSubject);
    zel.FieldWriteS("Author", info->mAuthor);
    zel.FieldWriteS("Keywords", info->mKeywords);
    zel.FieldWriteS("Revision", info->mRevision);
    zel.FieldWriteS("Comment", info->mComment);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // The properties of the information object go inside "SceneInfo" but after the closed
    // "MetaData" block.
    WriteObjectCommon(*info);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void KZelWriterZel7Impl::WriteGlobalSettings(KZelGlobalSettings* settings)
{
    // The objects section calls this when the minor number of the file version is 0, as the last
    // step before the generic objects.
    if (!settings)
        return;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("GlobalSettings");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 1000);
    WriteObjectCommon(*settings);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

bool KZelWriterZel7Impl::WriteDocumentEntry(KZelDocument* document, bool withInfo)
{
    if (!document)
        return false;
    KZel& zel = *mZel;
    zel.FieldWriteBegin("Document");
    zel.FieldWriteLL(GetObjectId(document));
    zel.FieldWriteS(document->GetName());
    zel.FieldWriteS(document->GetRuntimeClassId().GetZelFileTypeName(true));
    zel.FieldWriteBlockBegin();
    WriteObjectCommon(*document);
    // WriteFamily leaves the root node out of the model records, so this field is where a scene's
    // entry tells the root's id.
    if (KZelScene* scene = KZelCheckedCast<KZelScene>(document))
        zel.FieldWriteLL("RootNode", GetObjectId(scene->GetRootNode()));
    if (withInfo)
        WriteSceneInfo(document->GetDocumentInfo());
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // Success is read from the engine's last error, where a negative id means none.
    return zel.GetLastErrorID() < 0;
}

} // namespace zelsdk_2012_0
