#ifndef ZEL_PLUGIN_HOST_KENTITY_H
#define ZEL_PLUGIN_HOST_KENTITY_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// A host scene entity: the set of objects of one scene, which it owns once they are added.
class KEntity : public KObjectSet
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    using KObjectSet::KObjectSet;
    /// Destroys the objects it owns.
    ~KEntity() override;
    bool IsMergeable() const override { return false; }

    /// Adds the object to the entity, which takes it over; false for null or an object already in.
    bool ObjectAdd(KObject* object);
    /// The first object of that full name; null when none has it.
    KObject* FindObjectByName(const char* fullName) const;
    /// Destroys every object.
    void Clear();
    /// Selects (or deselects) every model of the entity; the other arguments are the host's
    /// filters, unused here (null, 0, null).
    void SelectAll(bool select, KObject* filter, int flags, void* data);
    /// A batch of scene changes: the host holds its updates until the outermost end.
    virtual void ChangeBegin() { ++mChangeDepth, ++mChangeBatches; }
    virtual void ChangeEnd() { mChangeDepth -= mChangeDepth > 0 ? 1 : 0; }
    int GetChangeDepth() const { return mChangeDepth; }
    int GetChangeBatchCount() const { return mChangeBatches; }

    void NotifyLoadBegin() { ++mLoadBegins, mLoading = true; }
    void NotifyLoadEnd() { ++mLoadEnds, mLoading = false; }
    bool IsLoading() const { return mLoading; }
    int GetLoadBeginCount() const { return mLoadBegins; }
    int GetLoadEndCount() const { return mLoadEnds; }
    void SetModified(bool modified) { mModified = modified; }
    bool IsModified() const { return mModified; }

    // What a load asks of its entity.
    /// Every object of that full name and class (-1: any), appended to the list; their number.
    int FindAllObjectByName(const char* fullName, int classId, KGenericObjectList& found) const;
    /// The namespaces the entity's objects use, each once.
    void GetNamespaceList(KStringList& list) const;
    /// Destroys the objects of the class left in the state (1: made by a load and never added
    /// to a scene); none are in the stand-in, where a load's objects are added or owned by their
    /// maker. Counted.
    void CleanupIfInState(int state, int classId) { (void)state, (void)classId, ++mCleanups; }
    int GetCleanupCount() const { return mCleanups; }

private:
    int mCleanups = 0;
    bool mLoading = false;
    bool mModified = false;
    int mLoadBegins = 0;
    int mLoadEnds = 0;
    int mChangeDepth = 0;
    int mChangeBatches = 0;
};

/// The entity of a scene file.
class KEntityScene : public KEntity
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    using KEntity::KEntity;

    const char* GetSceneFileName() const { return mSceneFileName.Buffer(); }
    void SetSceneFileName(const char* path) { mSceneFileName = path; }

private:
    KString mSceneFileName;
};

/// The application's main scene entity.
KEntityScene* KEntity_GetMain();

#endif
