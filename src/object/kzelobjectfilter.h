#ifndef ZEL_OBJECT_KZELOBJECTFILTER_H
#define ZEL_OBJECT_KZELOBJECTFILTER_H

#include "core/kstring.h"
#include "object/kzelcriteria.h"

namespace zelsdk_2012_0 {

class KZelObject;

/// Answers whether an object matches.
class KZelObjectFilter
{
public:
    KZelObjectFilter() = default;
    KZelObjectFilter(const KZelObjectFilter&) = default;
    KZelObjectFilter& operator=(const KZelObjectFilter&) { return *this; }
    virtual ~KZelObjectFilter() = default;

    virtual bool Match(const KZelObject* object) const = 0;
    virtual bool NotMatch(const KZelObject* object) const { return !Match(object); }
};

/// Objects whose current name is exactly the name.
class KZelNameFilter : public KZelObjectFilter
{
public:
    explicit KZelNameFilter(const char* name) : mName(name) {}

    /// False for a null object.
    bool Match(const KZelObject* object) const override;

private:
    KString mName;
};

/// Shading implementations for an API and a language; "*" in a field accepts any value.
class KZelImplementationFilter : public KZelObjectFilter
{
public:
    static const char* sCHR_ANY_SHADING_API;
    static const char* sCHR_ANY_SHADING_API_VERSION;
    static const char* sCHR_ANY_SHADING_LANGUAGE;
    static const char* sCHR_ANY_SHADING_LANGUAGE_VERSION;

    KZelImplementationFilter(const char* shadingApi = sCHR_ANY_SHADING_API,
                             const char* shadingApiVersion = sCHR_ANY_SHADING_API_VERSION,
                             const char* shadingLanguage = sCHR_ANY_SHADING_LANGUAGE,
                             const char* shadingLanguageVersion = sCHR_ANY_SHADING_LANGUAGE_VERSION);

    /// An implementation whose four texts equal the fields that are not "*", letter case
    /// included; false for a null object and any other object.
    bool Match(const KZelObject* object) const override;

    /// The objects that implementations realise: lights, surface materials, textures and
    /// environments, by runtime class or a class derived from one.
    static KZelCriteria Criteria();
    /// A light, a surface material or a texture; false for null. An environment, which
    /// Criteria accepts, is not one.
    static bool IsShadingObject(const KZelObject* object);

private:
    KString mShadingApi;
    KString mShadingApiVersion;
    KString mShadingLanguage;
    KString mShadingLanguageVersion;
};

} // namespace zelsdk_2012_0

#endif
