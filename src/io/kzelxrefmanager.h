#ifndef ZEL_IO_KZELXREFMANAGER_H
#define ZEL_IO_KZELXREFMANAGER_H

namespace zelsdk_2012_0 {

/// A manager's external-reference projects; every manager holds one, created empty.
class KZelXRefManager
{
public:
    KZelXRefManager();
    virtual ~KZelXRefManager();

    KZelXRefManager(const KZelXRefManager&) = delete;
    KZelXRefManager& operator=(const KZelXRefManager&) = delete;
};

} // namespace zelsdk_2012_0

#endif
