#ifndef ZEL_MANAGER_KZELCLASSID_H
#define ZEL_MANAGER_KZELCLASSID_H

namespace zelsdk_2012_0 {

class KZelPlug;
class KZelPropertyHandle;
class KZelSdkManager;
struct KZelClassIdInfo;

/// Makes one object of a class: the manager, the object name, an object to copy from (may
/// be null), then the class's file type and sub-type names.
typedef KZelPlug* (*kZelPlugConstructor)(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                         const char* fileTypeName, const char* fileSubTypeName);

/// The identity of a class: a handle on one shared class record (name, parent, creator,
/// file type and sub-type, object-name prefix, class default properties, instance count).
/// Copies share the record and compare equal. The default id is the invalid id, which
/// answers "", null, false or 0 to every query. Operations that change the record are const:
/// they change what the handle names, never the handle.
class kZelClassId
{
public:
    constexpr kZelClassId() : mClassInfo(nullptr) {}
    /// A new record, registered nowhere; a null name or file name is stored as "". The
    /// invalid id when memory runs out.
    kZelClassId(const char* name, const kZelClassId& parent, kZelPlugConstructor creator,
                const char* fileTypeName = nullptr, const char* fileSubTypeName = nullptr);

    /// Frees the record and makes this id invalid; every other copy then names freed memory.
    /// Only the owner of the record may call it.
    void Destroy();

    bool IsValid() const { return mClassInfo != nullptr; }
    /// The class record; null for the invalid id.
    KZelClassIdInfo* GetClassIdInfo() const { return mClassInfo; }
    /// Null for the invalid id or a class without creator.
    KZelPlug* Create(KZelSdkManager& manager, const char* name, const KZelPlug* from) const;
    /// This class is other or derives from it; false when either id is invalid.
    bool Is(const kZelClassId& other) const;
    kZelClassId GetParent() const;
    const char* GetName() const;

    /// The nearest prefix up the parent chain, this class's own first.
    const char* GetObjectTypePrefix() const;
    /// A null prefix clears it.
    void SetObjectTypePrefix(const char* prefix) const;
    /// With askParent, the nearest non-empty file type name up the parent chain.
    const char* GetZelFileTypeName(bool askParent = false) const;
    /// Never inherited.
    const char* GetZelFileSubTypeName() const;

    /// The slot of the class's default properties, built by its first instance; null for
    /// the invalid id.
    KZelPropertyHandle* GetRootClassDefaultPropertyHandle() const;
    // Live instances of the class; each answers the new count, 0 for the invalid id.
    int ClassInstanceIncRef() const;
    int ClassInstanceDecRef() const;
    int GetInstanceRef() const;

    /// Replaces the creator; false for the invalid id.
    bool Override(kZelPlugConstructor creator) const;

    bool operator==(const kZelClassId& other) const { return mClassInfo == other.mClassInfo; }
    bool operator!=(const kZelClassId& other) const { return mClassInfo != other.mClassInfo; }

private:
    friend class KZelSdkManager;
    explicit kZelClassId(KZelClassIdInfo* info) : mClassInfo(info) {}

    KZelClassIdInfo* mClassInfo;
};

} // namespace zelsdk_2012_0

#endif
