#ifndef ZEL_PLUGIN_HOST_KSHADING_H
#define ZEL_PLUGIN_HOST_KSHADING_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

#include <memory>

class KCamera;
class KImage;

/// A shader of the host's renderer; system shaders belong to the host.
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

/// The scene's ambient light.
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

/// The host's renderer: the camera the viewer looks through and the scene's global light,
/// both weakly held.
class KRenderer
{
public:
    KCamera* GetCurrentCamera() const;
    void SetCurrentCamera(KCamera* camera);
    KGlobalLight* GetGlobalLight() const;
    void SetGlobalLight(KGlobalLight* light);
    void Reset() { *this = KRenderer(); }

private:
    HdlKPlug mCamera;
    HdlKPlug mGlobalLight;
};

KRenderer* KShaders_GetRenderer();

/// The scene's information: its texts and thumbnail.
class KSceneInfo : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    KString mTitle, mSubject, mAuthor, mKeywords, mRevision, mComment;
    const KString& GetTitle() const { return mTitle; }
    const KString& GetSubject() const { return mSubject; }
    const KString& GetAuthor() const { return mAuthor; }
    const KString& GetKeywords() const { return mKeywords; }
    const KString& GetRevision() const { return mRevision; }
    const KString& GetComment() const { return mComment; }
    /// Null without one.
    KImage* GetThumbnail() const { return mThumbnail.get(); }
    void SetThumbnail(std::shared_ptr<KImage> image) { mThumbnail = std::move(image); }

private:
    std::shared_ptr<KImage> mThumbnail;
};

#endif
