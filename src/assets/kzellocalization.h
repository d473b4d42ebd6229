#ifndef ZEL_ASSETS_KZELLOCALIZATION_H
#define ZEL_ASSETS_KZELLOCALIZATION_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// The message table of one locale: message identifier (or, for a message without one, its
/// English source text) to translation. Keys compare byte by byte.
class KZelLocalization
{
public:
    /// A table allocated through the allocation hooks; null when that fails. Its owner runs
    /// the destructor and frees it with ZelSdkFree.
    static KZelLocalization* Create(const char* localeName);
    ~KZelLocalization();
    KZelLocalization(const KZelLocalization&) = delete;
    KZelLocalization& operator=(const KZelLocalization&) = delete;

    const KString& GetLocaleName() const;
    /// Adds or replaces the entry keyed by id, else by source. Nothing for a null target or
    /// when both id and source are empty.
    void AddLocalizedMessage(const char* id, const char* source, const char* target);
    /// The translation of id; otherwise defaultText when given, else id itself (the same
    /// pointer, so that callers can tell that no translation exists).
    const char* GetLocalizedMessage(const char* id, const char* defaultText) const;
    bool HasLocalizedMessage(const char* id) const;
    int GetLocalizedCount() const;
    /// The entry at index in key order; false, the outputs untouched, outside the table.
    bool GetLocalizedMessageByIndex(int index, KString* id, KString* source, KString* target) const;

protected:
    explicit KZelLocalization(const char* localeName);

private:
    struct KImpl;
    KImpl* mImpl;
};

/// Adds the messages of an XLIFF 1.2 file whose "file" languages fit the table's locale.
/// False for a null table or a file that cannot be read or parsed.
bool LoadXLIFF(KZelLocalization* localization, const char* path);
/// A new table for the locale filled from the file (the caller owns it), or null.
KZelLocalization* LoadXLIFF(const char* localeName, const char* path);
/// Writes the whole table as an XLIFF 1.2 document; the old file stays until the new one is
/// complete.
bool SaveXLIFF(const KZelLocalization* localization, const char* path);

} // namespace zelsdk_2012_0

#endif
