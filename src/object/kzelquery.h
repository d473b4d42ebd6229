#ifndef ZEL_OBJECT_KZELQUERY_H
#define ZEL_OBJECT_KZELQUERY_H

#include "manager/kzelclassid.h"
#include "object/kzelconnectionpoint.h"

#include <atomic>

namespace zelsdk_2012_0 {

class KZelProperty;

enum eZelQueryOperator
{
    eZelQueryAnd = 0,
    eZelQueryOr = 1
};

enum eZelUnaryQueryOperator
{
    eZelQueryNot = 0
};

/// The class of a class query. Every live one is known, so that a class that goes away can
/// be taken from the queries that still name it.
class KZelQueryClassLink
{
public:
    explicit KZelQueryClassLink(const kZelClassId& classId);
    ~KZelQueryClassLink();
    KZelQueryClassLink(const KZelQueryClassLink&) = delete;
    KZelQueryClassLink& operator=(const KZelQueryClassLink&) = delete;

    const kZelClassId& Get() const { return mClassId; }
    /// Every query on the class names no class from now on, and so accepts nothing.
    static void ForgetClass(const kZelClassId& classId);

private:
    kZelClassId mClassId;
    KZelQueryClassLink* mPrev;
    KZelQueryClassLink* mNext;
};

/// Says which connections a filtered lookup sees. Queries live on the heap, are counted
/// (1 at creation; the release of the last reference destroys and frees them) and are
/// shared, never copied. Each one carries the filter that connection points keep their
/// filtered views for; two filters are the same view when their queries are equal.
class KZelQuery
{
public:
    /// The filter handed to connection points; its references are the query's.
    class KZelInternalFilter : public KZelConnectionPointFilter
    {
    public:
        explicit KZelInternalFilter(KZelQuery* query) : mQuery(query) {}
        KZelConnectionPointFilter* Ref() override;
        void Unref() override;
        int GetUniqueId() const override;
        /// False for a point that belongs to no property.
        bool IsValid(KZelConnectionPoint* point) const override;
        bool IsValidConnection(KZelConnectionPoint* point, kZelConnectionType type) const override;
        bool IsEqual(KZelConnectionPointFilter* filter) const override;
        KZelQuery* GetQuery() const { return mQuery; }

    private:
        KZelQuery* mQuery;
    };

    void Ref() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Unref();
    int GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }
    KZelConnectionPointFilter* GetFilter() { return &mFilter; }

    /// The kind of query; equal queries have equal ids.
    virtual int GetUniqueId() const { return 0x1452E230; }
    /// Asked about a connection of that stored type whose far end is property.
    virtual bool IsValid(const KZelProperty& property, kZelConnectionType type) const;
    virtual bool IsValid(const KZelProperty& property) const;
    /// Same kind and same parameters.
    virtual bool IsEqual(KZelQuery* other) const;

protected:
    KZelQuery() : mFilter(this), mRefCount(1) {}
    virtual ~KZelQuery();
    KZelQuery(const KZelQuery&) = delete;
    KZelQuery& operator=(const KZelQuery&) = delete;

    /// Allocates through the hooks; null when memory runs out.
    template <typename T, typename... Args>
    static T* Allocate(Args... args);

private:
    KZelInternalFilter mFilter;
    // Class queries are shared by every thread through the criteria cache.
    std::atomic<int> mRefCount;
};

/// a && b (b not asked when a fails) or a || b (b not asked when a passes).
class KZelQueryOperator : public KZelQuery
{
public:
    /// Takes a reference on each operand; null for a null operand.
    static KZelQueryOperator* Create(KZelQuery* first, eZelQueryOperator op, KZelQuery* second);
    int GetUniqueId() const override { return 0x945874; }
    bool IsValid(const KZelProperty& property, kZelConnectionType type) const override;
    bool IsValid(const KZelProperty& property) const override;
    bool IsEqual(KZelQuery* other) const override;

protected:
    KZelQueryOperator(KZelQuery* first, eZelQueryOperator op, KZelQuery* second);
    ~KZelQueryOperator() override;

private:
    friend class KZelQuery;
    KZelQuery* mFirst;
    KZelQuery* mSecond;
    eZelQueryOperator mOperator;
};

/// !a; any other operator accepts nothing.
class KZelUnaryQueryOperator : public KZelQuery
{
public:
    /// Takes a reference on the operand; null for a null operand.
    static KZelUnaryQueryOperator* Create(KZelQuery* operand, eZelUnaryQueryOperator op);
    int GetUniqueId() const override { return static_cast<int>(0x945874BBu); }
    bool IsValid(const KZelProperty& property, kZelConnectionType type) const override;
    bool IsValid(const KZelProperty& property) const override;
    bool IsEqual(KZelQuery* other) const override;

protected:
    KZelUnaryQueryOperator(KZelQuery* operand, eZelUnaryQueryOperator op);
    ~KZelUnaryQueryOperator() override;

private:
    friend class KZelQuery;
    KZelQuery* mOperand;
    eZelUnaryQueryOperator mOperator;
};

/// The far end is an object's root and the object's runtime class is the class or derives
/// from it.
class KZelQueryClassId : public KZelQuery
{
public:
    static KZelQueryClassId* Create(const kZelClassId& classId);
    int GetUniqueId() const override { return 0x14572785; }
    bool IsValid(const KZelProperty& property, kZelConnectionType type) const override;
    bool IsValid(const KZelProperty& property) const override;
    bool IsEqual(KZelQuery* other) const override;
    const kZelClassId& GetClassId() const { return mClassId.Get(); }

protected:
    explicit KZelQueryClassId(const kZelClassId& classId) : mClassId(classId) {}

private:
    friend class KZelQuery;
    KZelQueryClassLink mClassId;
};

/// The far end is an object's root and the object's runtime class is exactly the class.
class KZelQueryIsA : public KZelQuery
{
public:
    static KZelQueryIsA* Create(const kZelClassId& classId);
    int GetUniqueId() const override { return 0x1457278F; }
    bool IsValid(const KZelProperty& property, kZelConnectionType type) const override;
    bool IsValid(const KZelProperty& property) const override;
    bool IsEqual(KZelQuery* other) const override;
    const kZelClassId& GetClassId() const { return mClassId.Get(); }

protected:
    explicit KZelQueryIsA(const kZelClassId& classId) : mClassId(classId) {}

private:
    friend class KZelQuery;
    KZelQueryClassLink mClassId;
};

/// The far end is not a root.
class KZelQueryProperty : public KZelQuery
{
public:
    static KZelQueryProperty* Create();
    int GetUniqueId() const override { return 0x09348203; }
    bool IsValid(const KZelProperty& property, kZelConnectionType type) const override;
    bool IsValid(const KZelProperty& property) const override;
    bool IsEqual(KZelQuery* other) const override;

protected:
    KZelQueryProperty() = default;

private:
    friend class KZelQuery;
};

/// The stored type shares a bit with the mask in each group. A group the caller leaves
/// empty accepts every type of that group.
class KZelQueryConnectionType : public KZelQuery
{
public:
    static KZelQueryConnectionType* Create(kZelConnectionType type);
    int GetUniqueId() const override { return 0x14587275; }
    bool IsValid(const KZelProperty& property, kZelConnectionType type) const override;
    /// Without a type there is nothing to refuse.
    bool IsValid(const KZelProperty& property) const override;
    bool IsEqual(KZelQuery* other) const override;
    int GetMask() const { return mMask; }

protected:
    explicit KZelQueryConnectionType(kZelConnectionType type);

private:
    friend class KZelQuery;
    int mMask;
};

} // namespace zelsdk_2012_0

#endif
