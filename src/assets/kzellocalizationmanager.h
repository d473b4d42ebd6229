#ifndef ZEL_ASSETS_KZELLOCALIZATIONMANAGER_H
#define ZEL_ASSETS_KZELLOCALIZATIONMANAGER_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelLocalization;

/// Finds the localization files of one family of texts (prefix "-" locale ".xlf") in a
/// folder, loads a locale's table on first request, keeps every table it loaded and holds
/// the current one. Locale names compare without regard to ASCII case.
class KZelLocalizationManager
{
public:
    /// "en": the locale made current when nothing else is.
    static const char* sEnglishLocale;

    KZelLocalizationManager();
    ~KZelLocalizationManager();
    KZelLocalizationManager(const KZelLocalizationManager&) = delete;
    KZelLocalizationManager& operator=(const KZelLocalizationManager&) = delete;

    KString GetLocalizationRepositoryFolder() const;
    /// A null or empty folder is ignored.
    void SetLocalizationRepositoryFolder(const char* folder);
    KString GetLocalizationBaseNamePrefix() const;
    /// A null or empty prefix is ignored.
    void SetLocalizationBaseNamePrefix(const char* prefix);
    KString GetLocalizationFileName(const char* locale) const;

    /// Scans the folder once for the family's files, then makes "en" current if nothing is.
    void InitializeKnownLocales() const;
    /// Forgets every locale and table; the next query scans again.
    void ResetKnownLocales();
    int GetKnownLocaleCount() const;
    /// Empty outside 0 to count - 1.
    KString GetKnownLocale(int index) const;

    /// The table of a locale, loaded on first request; null when it has no readable file.
    /// A locale the scan did not find forms a file name only when ASCII letters, digits, '_'
    /// and '-' make it up; any other gives null. Tables stay the manager's.
    KZelLocalization* GetLocalization(const char* locale) const;
    KZelLocalization* GetCurrentLocalization() const;
    /// False, keeping the current table, when the locale's table cannot be had.
    bool SetCurrentLocalization(const char* locale);

private:
    struct KImpl;
    KImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
