/*
 * Defines the class records of the shading objects and holds the one renderer its callers share.
 * Each record ties a class id to a name, a parent record and an object size, and the class returns
 * it from GetClassDefinition. The global light's ambient colour goes in and out as four plain
 * doubles, with no clamping.
 */
#include "plugin/host/kshading.h"

int KShader::ClassId = kClassIdShader;
const KClassDefinition KShader::ClassDefinition(KShader::ClassId, "KShader", &KObject::ClassDefinition, nullptr,
                                                sizeof(KShader));
int KMaterial::ClassId = kClassIdMaterial;
const KClassDefinition KMaterial::ClassDefinition(KMaterial::ClassId, "KMaterial", &KObject::ClassDefinition, nullptr,
                                                  sizeof(KMaterial));
int KTexture::ClassId = kClassIdTexture;
const KClassDefinition KTexture::ClassDefinition(KTexture::ClassId, "KTexture", &KObject::ClassDefinition, nullptr,
                                                 sizeof(KTexture));
int KLayeredTexture::ClassId = kClassIdLayeredTexture;
// The parent is KTexture's record, not KObject's, to match the C++ base class.
const KClassDefinition KLayeredTexture::ClassDefinition(KLayeredTexture::ClassId, "KLayeredTexture",
                                                        &KTexture::ClassDefinition, nullptr, sizeof(KLayeredTexture));
int KGlobalLight::ClassId = kClassIdGlobalLight;
const KClassDefinition KGlobalLight::ClassDefinition(KGlobalLight::ClassId, "KGlobalLight", &KObject::ClassDefinition,
                                                     nullptr, sizeof(KGlobalLight));

KMaterial* KMaterialCreate(const char* name) { return new KMaterial(name); }

void KGlobalLight::GetAmbientColor(double rgba[4]) const
{
    // Writes four values, so the caller's array needs room for alpha as well.
    for (int i = 0; i < 4; ++i)
        rgba[i] = mAmbient[i];
}

void KGlobalLight::SetAmbientColor(const double rgba[4])
{
    for (int i = 0; i < 4; ++i)
        mAmbient[i] = rgba[i];
}

KRenderer* KShaders_GetRenderer()
{
    // Built on the first call and shared from then on: a Reset through one pointer clears camera
    // and light for every caller.
    static KRenderer renderer;
    return &renderer;
}
