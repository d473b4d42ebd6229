#ifndef ZEL_SCENE_KZELGENERICNODE_H
#define ZEL_SCENE_KZELGENERICNODE_H

#include "core/kerror.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// A node outside the hierarchy that only carries properties; a scene keeps a list of them.
class KZelGenericNode : public KZelObjectClass<KZelGenericNode, KZelObject>
{
public:
    enum EError : int
    {
        /// "Error".
        eGenericNodeError = 0
    };

    /// Nothing in the class records an error: the holder is for its users. -1 while none.
    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    /// "GenericNode".
    KStringList GetTypeFlags() const override;

protected:
    friend class KZelObjectClass<KZelGenericNode, KZelObject>;
    KZelGenericNode(KZelSdkManager& manager, const char* name);

private:
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
