#ifndef ZEL_PLUGIN_HOST_KSHADING_H
#define ZEL_PLUGIN_HOST_KSHADING_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

// The host's shading objects and its renderer.

/// A shader of the host's renderer; system shaders (the default shader) belong to the host.
class KShader : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A surface material; its shading model names the lighting it uses ("Phong", "Lambert", ...).
class KMaterial : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    const KString& GetShadingModel() const { return mShadingModel; }
    void SetShadingModel(const char* model) { mShadingModel = model; }

private:
    KString mShadingModel{"Lambert"};
};
/// A new material of that name, in no scene yet.
KMaterial* KMaterialCreate(const char* name);

class KTexture : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A texture blended from layers of other textures.
class KLayeredTexture : public KTexture
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KTexture::KTexture;
};

/// The scene's global light: its ambient colour.
class KGlobalLight : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    /// Red, green, blue, alpha.
    void GetAmbientColor(double rgba[4]) const;
    void SetAmbientColor(const double rgba[4]);

private:
    double mAmbient[4] = {0, 0, 0, 1};
};

/// The host's renderer: the camera (or camera switcher) the viewer looks through and the
/// scene's global light, both weakly held.
class KRenderer
{
public:
    /// Null for none.
    KObject* GetCurrentCamera() const { return static_cast<KObject*>(mCamera.HKPlug()); }
    void SetCurrentCamera(KObject* camera) { mCamera = camera ? camera->GetPlugHdl() : HdlKPlug(); }
    KGlobalLight* GetGlobalLight() const { return static_cast<KGlobalLight*>(mGlobalLight.HKPlug()); }
    void SetGlobalLight(KGlobalLight* light) { mGlobalLight = light ? light->GetPlugHdl() : HdlKPlug(); }
    /// No camera, no global light.
    void Reset() { *this = KRenderer(); }

private:
    HdlKPlug mCamera;
    HdlKPlug mGlobalLight;
};

KRenderer* KShaders_GetRenderer();

#endif
