#ifndef ZEL_ASSETS_KZELCLONEMANAGER_H
#define ZEL_ASSETS_KZELCLONEMANAGER_H

namespace zelsdk_2012_0 {

class KZelObject;

/// Clones objects together with the objects they depend on.
class KZelCloneManager
{
public:
    /// Orders the keys of a clone set by object address; null comes first.
    struct KZelObjectCompare
    {
        /// -1, 0 or 1 as a's address is below, equal to or above b's.
        int operator()(KZelObject* const& a, KZelObject* const& b) const;
    };
};

} // namespace zelsdk_2012_0

#endif
