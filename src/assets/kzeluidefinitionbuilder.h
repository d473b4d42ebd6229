#ifndef ZEL_ASSETS_KZELUIDEFINITIONBUILDER_H
#define ZEL_ASSETS_KZELUIDEFINITIONBUILDER_H

#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

class KZelObject;
class KZelSdkManager;
class KZelUIDefinition;
class KZelUIObject;
class KZelUIWidgetDefinition;

/// Makes the UI definition of an object: the document its "UIDefinition" property names
/// (looked for along its reference chain), else a definition generated with one widget per
/// property, the kind chosen by the property's data type. Widget objects are named
/// "UIWidget%d" and choices "UIWidgetChoice%d" from one process-wide counter.
class KZelUIDefinitionBuilder
{
public:
    KZelUIDefinitionBuilder() = default;
    /// Destroys the generated definition object (its widgets stay with the manager).
    virtual ~KZelUIDefinitionBuilder();
    KZelUIDefinitionBuilder(const KZelUIDefinitionBuilder&) = delete;
    KZelUIDefinitionBuilder& operator=(const KZelUIDefinitionBuilder&) = delete;

    /// The definition of the object. A document is always given a generated one. When the
    /// named document cannot be imported, the builder holds no generated definition and
    /// keeps the imported one an earlier Build left.
    void Build(const KZelObject& object);
    /// A generated definition for the property and its descendants.
    void Build(const KZelProperty& property);
    /// The imported definition when there is one, else the generated one; null when the
    /// builder holds neither.
    const KZelUIDefinition* GetUIDefinition() const;

protected:
    /// The widget of a property that the general rules do not cover; the base builder makes
    /// none and answers null.
    virtual KZelUIWidgetDefinition* SpecificCreateWidgetDefinition(KZelProperty property);

private:
    KZelUIWidgetDefinition* CreateWidgetDefinition(KZelProperty property);
    /// Widgets for first, its siblings and all their descendants, nested under parent.
    void ResursiveCreateDefinition(KZelUIObject& parent, KZelProperty first);
    void CreateDefinition(KZelUIObject& parent, KZelProperty property);
    /// A fresh generated definition in place of the one held; false when none can be made.
    bool NewGeneratedDefinition();
    void DestroyGeneratedDefinition();
    void AddChoices(KZelUIWidgetDefinition& list, const KZelProperty& property);

    KZelSdkManager* mManager = nullptr;
    KZelUIDefinition* mGenerated = nullptr;
    KZelUIDefinition* mImported = nullptr;
};

} // namespace zelsdk_2012_0

#endif
