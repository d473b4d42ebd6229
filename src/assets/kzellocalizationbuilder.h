#ifndef ZEL_ASSETS_KZELLOCALIZATIONBUILDER_H
#define ZEL_ASSETS_KZELLOCALIZATIONBUILDER_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelLocalization;
class KZelObject;
class KZelPlugin;
class KZelProperty;
class KZelSdkManager;

/// Collects the texts a user may see of a graph of objects (names, UI labels, captions,
/// tooltips, range labels, keywords, descriptions, categories) into an English table, the
/// source for translators, and writes it as an XLIFF file. UI texts are keyed by the
/// widget's "id" and a suffix such as ":caption". An object handled once is skipped by every
/// later build of the same builder.
class KZelLocalizationBuilder
{
public:
    explicit KZelLocalizationBuilder(KZelSdkManager& manager);
    ~KZelLocalizationBuilder();
    KZelLocalizationBuilder(const KZelLocalizationBuilder&) = delete;
    KZelLocalizationBuilder& operator=(const KZelLocalizationBuilder&) = delete;

    // Each walks from its start through referenced and connected objects; always true.
    bool buildLocalization(const KZelProperty& property);
    /// Also walks every source object of the object, even those a document shares.
    bool buildLocalization(const KZelObject& object);
    /// The plug-in's settings object.
    bool buildLocalization(const KZelPlugin& plugin);
    /// False for an empty path or a file that cannot be written.
    bool writeLocalization(const char* path);

    /// The table filled so far ("en"); null only when it could not be made.
    const KZelLocalization* GetLocalization() const;

private:
    struct KImpl;
    KImpl* mImpl;
};

/// Translates texts through the localization managers registered with a manager.
class KZelLocalizer
{
public:
    explicit KZelLocalizer(KZelSdkManager& manager) : mManager(&manager) {}
    /// The first current table's translation of the text, else the text itself.
    KString Translate(const KString& text) const;

private:
    KZelSdkManager* mManager;
};

} // namespace zelsdk_2012_0

#endif
