#ifndef ZEL_PLUGIN_HOST_KSHADING_H
#define ZEL_PLUGIN_HOST_KSHADING_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

class KCamera;

// The host's shading objects and its renderer.

/// A shader; the host's default shader is one.
class KShader : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

class KMaterial : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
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
    void GetAmbientColor(double rgb[3]) const { rgb[0] = mAmbient[0], rgb[1] = mAmbient[1], rgb[2] = mAmbient[2]; }
    void SetAmbientColor(const double rgb[3]) { mAmbient[0] = rgb[0], mAmbient[1] = rgb[1], mAmbient[2] = rgb[2]; }

private:
    double mAmbient[3] = {0, 0, 0};
};

/// The renderer: the camera it shows through and the global light it owns.
class KRenderer
{
public:
    /// The camera interface of a camera or camera switcher; null for none.
    void SetCamera(IObject* camera) { mCamera = camera; }
    IObject* GetCamera() const { return mCamera; }
    KGlobalLight* GetGlobalLight() { return &mGlobalLight; }
    /// No camera, a black ambient light.
    void Reset();

private:
    IObject* mCamera = nullptr;
    KGlobalLight mGlobalLight{"Global Light"};
};
KRenderer* KShaders_GetRenderer();

#endif
