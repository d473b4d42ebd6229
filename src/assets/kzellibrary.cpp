#include "assets/kzellibrary.h"

#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocumentinfo.h"

namespace zelsdk_2012_0 {

namespace {

const char* const kSystemLibrary = "SystemLibrary";

} // namespace

void KZelLibrary::SystemLibrary(bool value)
{
    KZelDocumentInfo* info = GetDocumentInfo();
    if (!info)
        return;
    KZelProperty flag = info->FindProperty(kSystemLibrary);
    if (!flag.IsValid())
        flag = KZelProperty::Create(info, DTBool, kSystemLibrary, "", true);
    flag.Set(&value, eZelTypeBool, true);
}

bool KZelLibrary::IsSystemLibrary() const
{
    const KZelDocumentInfo* info = GetDocumentInfo();
    bool value = false;
    if (info)
        info->FindProperty(kSystemLibrary).Get(&value, eZelTypeBool);
    return value;
}

} // namespace zelsdk_2012_0
