#include "plugin/zelam.h"

#include "core/kstring.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kentity.h"
#include "plugin/host/klib.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace sdk = zelsdk_2012_0;

ZelAM::ZelAM() = default;

ZelAM::~ZelAM() { ClearTables(); }

IObject* ZelAM::IQuery(int interfaceId, int)
{
    return interfaceId == 0 || interfaceId == kInterfaceFilePlugin ? this : nullptr;
}

void ZelAM::ReleaseSdk()
{
    // The manager takes every scene with it: the operation's scene must not outlive it here.
    ClearTables();
    ZelAM_ReleaseSdkManager();
}

bool ZelAM::BeginFileOperation(KEntity* entity, const char* path)
{
    // An operation left open would keep its scene, bridge and transaction forever.
    if (mScene || mStorable || mEntity)
        EndFileOperation();
    mEntity = entity;
    mFilePath = path;
    mCurrentTakeName.Empty();
    mFileClassesRegistered = 0;
    mScene = ZelAM_CreateSdkScene();
    mStorable = KZelObjectCreate(entity);
    mStorable->GetZel().PartialProjectSetFilePath(path);
    if (mEntity)
        mEntity->ObjectTransactionBegin();
    KLib_SetLoadingWithPlugin(true);
    if (mScene)
        return true;
    // The callers stop without ending an operation that did not begin: nothing may stay open.
    EndFileOperation();
    return false;
}

void ZelAM::EndFileOperation()
{
    KLib_SetLoadingWithPlugin(false);
    if (mEntity)
        mEntity->ObjectTransactionEnd();
    ClearTables();
    mEntity = nullptr;
    mFilePath.Empty();
    mCurrentTakeName.Empty();
    mOptions.ClearTakes();
}

void ZelAM::ResetSdkScene()
{
    mScene = ZelAM_CreateSdkScene();
    mStorable = KZelObjectCreate(mEntity);
    mStorable->GetZel().PartialProjectSetFilePath(mFilePath.Buffer());
}

sdk::KZelNode* ZelAM::CreateFileClassNode(const char* name, const char* typeName, const char* subTypeName,
                                          bool connectToScene)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    if (!manager)
        return nullptr;
    sdk::kZelClassId classId = manager->FindZelFileClass(typeName, subTypeName);
    if (!classId.IsValid()) {
        // A file can name any number of types: their classes stay for the process, so one
        // operation may add only so many.
        if (mFileClassesRegistered >= kMaxFileClasses)
            return nullptr;
        sdk::KString className(typeName);
        className += "_";
        className += subTypeName;
        classId = manager->Internal_RegisterZelClass(className.Buffer(), sdk::KZelNode::ClassId,
                                                     &sdk::KZelNode::SdkManagerCreate, typeName, subTypeName);
        if (!classId.IsValid())
            return nullptr;
        ++mFileClassesRegistered;
    }
    sdk::KZelObject* object = manager->CreateNewObjectFromClassId(classId, name, nullptr, nullptr);
    sdk::KZelNode* node = sdk::KZelCheckedCast<sdk::KZelNode>(object);
    if (!node) {
        if (object)
            object->Destroy();
        return nullptr;
    }
    if (connectToScene && mScene)
        mScene->ConnectSrcObject(node);
    return node;
}
