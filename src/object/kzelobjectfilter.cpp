/*
 * Decides whether an object passes a name or shading-implementation filter. KZelObject's
 * implementation count and lookup call Match on each connected implementation, so the answer
 * depends only on the object and the texts stored at construction. Two static helpers classify the
 * shaded objects themselves and use none of that state.
 */
#include "object/kzelobjectfilter.h"

#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "object/kzelobject.h"
#include "scene/kzelenvironment.h"
#include "scene/kzellight.h"
#include "shading/kzelimplementation.h"

namespace zelsdk_2012_0 {

// FieldMatches compares with its own literal "*", so changing one of these four values alone would
// end its role as wildcard.
const char* KZelImplementationFilter::sCHR_ANY_SHADING_API = "*";
const char* KZelImplementationFilter::sCHR_ANY_SHADING_API_VERSION = "*";
const char* KZelImplementationFilter::sCHR_ANY_SHADING_LANGUAGE = "*";
const char* KZelImplementationFilter::sCHR_ANY_SHADING_LANGUAGE_VERSION = "*";

bool KZelNameFilter::Match(const KZelObject* object) const { return object && mName == object->GetName(); }

KZelImplementationFilter::KZelImplementationFilter(const char* shadingApi, const char* shadingApiVersion,
                                                   const char* shadingLanguage, const char* shadingLanguageVersion)
    : mShadingApi(shadingApi), mShadingApiVersion(shadingApiVersion), mShadingLanguage(shadingLanguage),
      mShadingLanguageVersion(shadingLanguageVersion)
{
}

namespace {

/// A field of "*" accepts anything; any other must equal the property's text.
bool FieldMatches(const KString& field, const KZelTypedProperty<KString>& property)
{
    // Only the filter's side is a wildcard: field "*" accepts "2.0", but field "2.0" rejects a
    // property holding "*".
    return field == "*" || property.Get() == field;
}

} // namespace

bool KZelImplementationFilter::Match(const KZelObject* object) const
{
    // The class test must precede the cast below, which checks nothing itself.
    if (!object || !object->Is(KZelImplementation::ClassId))
        return false;
    const KZelImplementation* implementation = static_cast<const KZelImplementation*>(object);
    return FieldMatches(mShadingLanguage, implementation->Language) &&
           FieldMatches(mShadingLanguageVersion, implementation->LanguageVersion) &&
           FieldMatches(mShadingApi, implementation->RenderAPI) &&
           FieldMatches(mShadingApiVersion, implementation->RenderAPIVersion);
}

KZelCriteria KZelImplementationFilter::Criteria()
{
    // These || operators combine criteria into one criteria; no object is tested here.
    return ((KZelCriteria::ObjectType(KZelLight::ClassId) || KZelCriteria::ObjectType(KZelSurfaceMaterial::ClassId)) ||
            KZelCriteria::ObjectType(KZelTexture::ClassId)) ||
           KZelCriteria::ObjectType(KZelEnvironment::ClassId);
}

bool KZelImplementationFilter::IsShadingObject(const KZelObject* object)
{
    return object && (object->Is(KZelLight::ClassId) || object->Is(KZelSurfaceMaterial::ClassId) ||
                      object->Is(KZelTexture::ClassId));
}

} // namespace zelsdk_2012_0
