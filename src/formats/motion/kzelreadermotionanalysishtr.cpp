#include "formats/motion/kzelreadermotionanalysishtr.h"

#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilemotionanalysishtr.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderMotionAnalysisHtr(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderMotionAnalysisHtr>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled =
    (KZelBuiltInFormats::sReaderMotionAnalysisHtr = &CreateReaderMotionAnalysisHtr, true);

} // namespace

KZelReaderMotionAnalysisHtr::KZelReaderMotionAnalysisHtr(KZelSdkManager& manager, int id) : KZelReader(manager, id)
{
}

KZelReaderMotionAnalysisHtr::~KZelReaderMotionAnalysisHtr()
{
    if (mFile)
        FileClose();
}

bool KZelReaderMotionAnalysisHtr::FileOpen(char* fileName)
{
    if (mFile)
        FileClose();
    mFile = ZelSdkAllocObject<KZelFileMotionAnalysisHtr>(false);
    if (mFile) {
        mFile->SetIOSettings(GetIOSettings());
        if (mFile->Open(fileName, "r")) {
            mFileName = fileName;
            return true;
        }
    }
    FileClose();
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

bool KZelReaderMotionAnalysisHtr::FileClose()
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    ZelSdkFreeObject(mFile);
    mFile = nullptr;
    mFileName.Empty();
    mOptionsRead = false;
    return true;
}

bool KZelReaderMotionAnalysisHtr::IsFileOpen() { return mFile != nullptr; }

bool KZelReaderMotionAnalysisHtr::GetReadOptions(bool)
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelIOSettings* settings = GetIOSettings();
    mFile->SetIOSettings(settings);
    if (settings) {
        settings->mImportMotionInfo.Reset(0);
        settings->SetBoolProp(motionoption::kHtrBaseTInOffset, true);
        settings->SetBoolProp(motionoption::kHtrBaseRInPrerotation, true);
    }
    mOptionsRead = true;
    if (mFile->ReadOptions())
        return true;
    mError.SetLastErrorID(eFileCorrupted);
    return false;
}

bool KZelReaderMotionAnalysisHtr::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelIOSettings* settings = GetIOSettings();
    mFile->SetIOSettings(settings);
    // The header is read again from the top; what the caller chose after the options step holds.
    const motionscene::ImportChoices choices = motionscene::SaveImportChoices(settings);
    const bool read = mFile->ReadMain();
    if (mOptionsRead)
        motionscene::RestoreImportChoices(settings, choices);
    if (!read) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }

    const KString takeName = KZelExtractFileName(mFileName.Buffer(), false);
    KZelNode* parent = scene->GetRootNode();
    if (!settings || settings->GetBoolProp(motionoption::kHtrCreateReferenceNode, true)) {
        KZelNode* reference = KZelNode::Create(mManager, "HTR:reference");
        if (!reference || !parent->AddChild(reference)) {
            mError.SetLastErrorID(eFileCorrupted);
            return false;
        }
        parent = reference;
    }
    if (!mFile->CreateNodes(mManager, scene, parent, takeName.Buffer())) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    KString duplicates("Duplicate names found in ");
    duplicates += KZelExtractFileName(mFileName.Buffer(), true);
    duplicates += ":";
    if (!CheckDuplicateNodeNames(parent, duplicates)) {
        mError.SetLastError(eFileCorrupted, duplicates.Buffer());
        return false;
    }
    if (!mFile->ReadFrames(parent)) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    motionscene::SetImportTake(scene, settings, takeName.Buffer());
    // A scene without its rest pose is still the file's motion.
    mFile->CreateRestPose(mManager, scene, parent->GetName());
    return true;
}

} // namespace zelsdk_2012_0
