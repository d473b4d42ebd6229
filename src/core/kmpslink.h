#ifndef ZEL_CORE_KMPSLINK_H
#define ZEL_CORE_KMPSLINK_H

namespace zelsdk_2012_0 {

/// One link of a singly linked list: the pointer to the next link. Holders embed it to chain
/// themselves; the link owns nothing.
class KMpSLink
{
public:
    KMpSLink() = default;

    /// Stores the next link and answers it.
    KMpSLink* set(KMpSLink* link)
    {
        mNext = link;
        return link;
    }
    KMpSLink* next() const { return mNext; }

private:
    KMpSLink* mNext = nullptr;
};

} // namespace zelsdk_2012_0

#endif
