#ifndef ZEL_CORE_KINTRUSIVELIST_H
#define ZEL_CORE_KINTRUSIVELIST_H

namespace zelsdk_2012_0 {

/// One link of an element in a circular doubly linked list: next, previous and the element.
/// A node in no list has null links; destroying a node unlinks it.
template <typename T>
class KIntrusiveListNode
{
public:
    explicit KIntrusiveListNode(T* data = nullptr) : mNext(nullptr), mPrev(nullptr), mData(data) {}
    ~KIntrusiveListNode() { Unlink(); }
    KIntrusiveListNode(const KIntrusiveListNode&) = delete;
    KIntrusiveListNode& operator=(const KIntrusiveListNode&) = delete;

    bool IsLinked() const { return mNext != nullptr; }
    KIntrusiveListNode* GetNext() const { return mNext; }
    KIntrusiveListNode* GetPrev() const { return mPrev; }
    T* GetData() const { return mData; }
    void SetData(T* data) { mData = data; }

    void Unlink()
    {
        if (!mNext)
            return;
        mPrev->mNext = mNext;
        mNext->mPrev = mPrev;
        mNext = mPrev = nullptr;
    }
    /// Moves this node in front of a linked node (or a list head).
    void LinkBefore(KIntrusiveListNode* where)
    {
        Unlink();
        mNext = where;
        mPrev = where->mPrev;
        mPrev->mNext = this;
        where->mPrev = this;
    }
    void LinkAfter(KIntrusiveListNode* where) { LinkBefore(where->mNext); }

private:
    template <typename, int>
    friend class KIntrusiveList;

    KIntrusiveListNode* mNext;
    KIntrusiveListNode* mPrev;
    T* mData;
};

/// A circular list of elements linked through their own nodes; T gives the node of list
/// number Index through `KIntrusiveListNode<T>& GetListNode(int index)`. The head links to
/// itself while the list is empty. The list owns nothing: its destructor only unlinks.
template <typename T, int Index>
class KIntrusiveList
{
public:
    typedef KIntrusiveListNode<T> NodeType;

    KIntrusiveList() { mHead.mNext = mHead.mPrev = &mHead; }
    ~KIntrusiveList() { Clear(); }
    KIntrusiveList(const KIntrusiveList&) = delete;
    KIntrusiveList& operator=(const KIntrusiveList&) = delete;

    bool IsEmpty() const { return mHead.mNext == &mHead; }
    /// The first node, or the head itself when the list is empty.
    NodeType* GetFirst() const { return mHead.mNext; }
    /// The end mark of a walk: the head.
    const NodeType* GetHead() const { return &mHead; }
    NodeType* GetHead() { return &mHead; }

    void PushBack(T& element) { element.GetListNode(Index).LinkBefore(&mHead); }
    void PushFront(T& element) { element.GetListNode(Index).LinkAfter(&mHead); }
    /// Unlinks every node; the elements stay as they are.
    void Clear()
    {
        while (!IsEmpty())
            mHead.mNext->Unlink();
    }

private:
    NodeType mHead;
};

} // namespace zelsdk_2012_0

#endif
