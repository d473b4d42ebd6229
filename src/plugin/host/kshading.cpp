#include "plugin/host/kshading.h"

#include "plugin/host/kimage.h"
#include "plugin/host/kmodel.h"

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
const KClassDefinition KLayeredTexture::ClassDefinition(KLayeredTexture::ClassId, "KLayeredTexture",
                                                        &KTexture::ClassDefinition, nullptr, sizeof(KLayeredTexture));
int KGlobalLight::ClassId = kClassIdGlobalLight;
const KClassDefinition KGlobalLight::ClassDefinition(KGlobalLight::ClassId, "KGlobalLight", &KObject::ClassDefinition,
                                                     nullptr, sizeof(KGlobalLight));
int KSceneInfo::ClassId = kClassIdSceneInfo;
const KClassDefinition KSceneInfo::ClassDefinition(KSceneInfo::ClassId, "KSceneInfo", &KObject::ClassDefinition,
                                                   nullptr, sizeof(KSceneInfo));

void KGlobalLight::GetAmbientColor(double rgba[4]) const
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = mAmbient[i];
}

void KGlobalLight::SetAmbientColor(const double rgba[4])
{
    for (int i = 0; i < 4; ++i)
        mAmbient[i] = rgba[i];
}

KCamera* KRenderer::GetCurrentCamera() const { return static_cast<KCamera*>(mCamera.HKPlug()); }

void KRenderer::SetCurrentCamera(KCamera* camera) { mCamera = camera ? camera->GetPlugHdl() : HdlKPlug(); }

KGlobalLight* KRenderer::GetGlobalLight() const { return static_cast<KGlobalLight*>(mGlobalLight.HKPlug()); }

void KRenderer::SetGlobalLight(KGlobalLight* light) { mGlobalLight = light ? light->GetPlugHdl() : HdlKPlug(); }

KRenderer* KShaders_GetRenderer()
{
    static KRenderer renderer;
    return &renderer;
}
