#ifndef ZEL_FORMATS_MESH_3DS_KRENAMINGSTRATEGY3DS_H
#define ZEL_FORMATS_MESH_3DS_KRENAMINGSTRATEGY3DS_H

#include "core/kstring.h"
#include "io/kzelrenamingstrategy.h"

namespace zelsdk_2012_0 {

/// Shortens names to the few characters a 3DS file holds and keeps them apart with a clash
/// counter: one list of the names handed out, shared by every name given to one strategy.
class KRenamingStrategy3DS : public KNumberRenamingStrategy
{
public:
    /// A name handed out and the number of later names that clashed with it.
    struct NameEntry
    {
        KString mName;
        int mCount = 0;
    };

    KRenamingStrategy3DS();
    ~KRenamingStrategy3DS() override;
    KRenamingStrategy3DS(const KRenamingStrategy3DS&) = delete;
    KRenamingStrategy3DS& operator=(const KRenamingStrategy3DS&) = delete;

    /// Forgets every name handed out.
    void Clear() override;
    /// The current name shortened to 10 characters (MakeShortName); true when a counter was
    /// appended.
    bool Rename(KName& name) override;
    /// A new strategy with an empty list (ZelSdkFreeObject releases it), or null.
    KRenamingStrategy* Clone() override;

    /// Drops everything up to the first "::"; cuts a name longer than the limit to the limit,
    /// and to the limit - 3 when that is already handed out; then appends the clash counter of
    /// a name handed out before (true) or keeps the name (false). The result is handed out in
    /// its turn. A counter that would pass the limit replaces the name's last characters, and
    /// the counter grows past results handed out already: every result is new and within the
    /// limit (as long as the counter itself is).
    bool MakeShortName(KString& name, int limit);

private:
    struct KNames;
    KNames* mNames; ///< null when it could not be allocated: nothing is remembered
};

} // namespace zelsdk_2012_0

#endif
