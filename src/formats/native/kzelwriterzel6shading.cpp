// The version-6 writer's surface materials (with the premultiplied colours the format
// carries), file and layered textures, videos with their embedded media, and the body of a
// stereo camera.

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef zelVectorTemplate3<double> Double3;
typedef ZelPropertyFlags F;

/// One derived value: the name of its property, three doubles or one.
struct Derived
{
    const char* mName;
    bool mVector;
    double mValues[3];
    /// The referred material's source values are the same: the value comes from it.
    bool mInherited;
};

Derived Product(const char* name, const Double3& color, double factor, bool inherited)
{
    return {name, true, {color[0] * factor, color[1] * factor, color[2] * factor}, inherited};
}

Derived Single(const char* name, double value, bool inherited) { return {name, false, {value, 0.0, 0.0}, inherited}; }

bool Same(const Double3& a, const Double3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

/// The derived values of a Lambert or Phong material, in the format's order; none for other
/// materials. A referred material of the same kind with the same source values makes the
/// value inherited.
std::vector<Derived> DerivedValues(const KZelSurfaceMaterial& material, const KZelObject* referred)
{
    std::vector<Derived> values;
    const KZelSurfaceLambert* lambert = KZelCheckedCast<KZelSurfaceLambert>(const_cast<KZelSurfaceMaterial*>(&material));
    if (!lambert)
        return values;
    const KZelSurfacePhong* phong = KZelCheckedCast<KZelSurfacePhong>(const_cast<KZelSurfaceLambert*>(lambert));
    const KZelSurfaceLambert* otherLambert = nullptr;
    const KZelSurfacePhong* otherPhong = nullptr;
    if (referred && phong)
        otherPhong = KZelCheckedCast<KZelSurfacePhong>(const_cast<KZelObject*>(referred));
    else if (referred)
        otherLambert = KZelCheckedCast<KZelSurfaceLambert>(const_cast<KZelObject*>(referred));
    const KZelSurfaceLambert* other = otherPhong ? otherPhong : otherLambert;

    typedef KZelTypedProperty<Double3> (KZelSurfaceLambert::*ColorOf)() const;
    typedef KZelTypedProperty<double> (KZelSurfaceLambert::*FactorOf)() const;
    auto product = [&](const char* name, ColorOf color, FactorOf factor) {
        const Double3 c = (lambert->*color)().Get();
        const double f = (lambert->*factor)().Get();
        const bool same = other && Same((other->*color)().Get(), c) && (other->*factor)().Get() == f;
        values.push_back(Product(name, c, f, same));
    };
    product("Emissive", &KZelSurfaceLambert::GetEmissiveColor, &KZelSurfaceLambert::GetEmissiveFactor);
    product("Ambient", &KZelSurfaceLambert::GetAmbientColor, &KZelSurfaceLambert::GetAmbientFactor);
    product("Diffuse", &KZelSurfaceLambert::GetDiffuseColor, &KZelSurfaceLambert::GetDiffuseFactor);
    if (phong) {
        const Double3 specular = phong->GetSpecularColor().Get();
        const double specularFactor = phong->GetSpecularFactor().Get();
        values.push_back(Product("Specular", specular, specularFactor,
                                 otherPhong && Same(otherPhong->GetSpecularColor().Get(), specular) &&
                                     otherPhong->GetSpecularFactor().Get() == specularFactor));
        const double shininess = phong->GetShininess().Get();
        values.push_back(
            Single("Shininess", shininess, otherPhong && otherPhong->GetShininess().Get() == shininess));
    }
    const Double3 transparent = lambert->GetTransparentColor().Get();
    const double transparency = lambert->GetTransparencyFactor().Get();
    values.push_back(Single("Opacity", 1.0 - (transparent[0] + transparent[1] + transparent[2]) / 3.0 * transparency,
                            other && Same(other->GetTransparentColor().Get(), transparent) &&
                                other->GetTransparencyFactor().Get() == transparency));
    if (phong) {
        const Double3 reflection = phong->GetReflectionColor().Get();
        const double f = phong->GetReflectionFactor().Get();
        // The factor counts twice: on each component and on their mean.
        values.push_back(Single("Reflectivity", (reflection[0] * f + reflection[1] * f + reflection[2] * f) / 3.0 * f,
                                otherPhong && Same(otherPhong->GetReflectionColor().Get(), reflection) &&
                                    otherPhong->GetReflectionFactor().Get() == f));
    }
    return values;
}

/// The derived properties live only while the material's block is written; a property of
/// the caller's own that bears one of their names gets its value (and visibility) back.
class DerivedProperties
{
public:
    DerivedProperties(KZelSdkManager& manager, KZelSurfaceMaterial& material) : mManager(manager), mMaterial(material)
    {
    }
    DerivedProperties(const DerivedProperties&) = delete;
    DerivedProperties& operator=(const DerivedProperties&) = delete;

    ~DerivedProperties()
    {
        for (Kept& kept : mKept) {
            if (kept.mBackup.IsValid())
                kept.mProperty.CopyValue(kept.mBackup);
            if (kept.mHidden)
                kept.mProperty.ModifyFlag(F::eZelNotSavable, false);
        }
        for (KZelProperty& made : mMade) {
            if (made.IsValid())
                made.Destroy();
        }
        if (mScratch)
            mScratch->Destroy();
    }

    void Add(const Derived& value)
    {
        KZelProperty existing = mMaterial.FindProperty(value.mName, true);
        if (value.mInherited) {
            // The referred material carries the value: a property of that name stays out.
            if (existing.IsValid() && !existing.GetFlag(F::eZelNotSavable)) {
                existing.ModifyFlag(F::eZelNotSavable, true);
                mKept.push_back({existing, KZelProperty(), true});
            }
            return;
        }
        if (existing.IsValid()) {
            mKept.push_back({existing, Backup(existing), false});
            Set(existing, value);
            return;
        }
        KZelProperty made =
            KZelProperty::Create(&mMaterial, value.mVector ? DTDouble3 : DTDouble, value.mName, "", false, nullptr);
        if (!made.IsValid())
            return;
        mMade.push_back(made);
        Set(made, value);
    }

private:
    struct Kept
    {
        KZelProperty mProperty;
        KZelProperty mBackup;
        bool mHidden;
    };

    static void Set(KZelProperty& property, const Derived& value)
    {
        if (value.mVector) {
            const Double3 vector(value.mValues[0], value.mValues[1], value.mValues[2]);
            property.Set(&vector, eZelTypeDouble3);
        } else {
            property.Set(&value.mValues[0], eZelTypeDouble);
        }
    }

    /// A copy of the value on an object outside the scene.
    KZelProperty Backup(KZelProperty& property)
    {
        if (!mScratch)
            mScratch = KZelObject::Create(&mManager, "");
        if (!mScratch)
            return KZelProperty();
        KZelProperty backup = KZelProperty::CreateFrom(mScratch, property, false);
        if (backup.IsValid())
            backup.CopyValue(property);
        return backup;
    }

    KZelSdkManager& mManager;
    KZelSurfaceMaterial& mMaterial;
    KZelObject* mScratch = nullptr;
    std::vector<Kept> mKept;
    std::vector<KZelProperty> mMade;
};

/// The referred object when the file names it and it is of the class; else null.
const KZelObject* ReferredOfClass(const KZelWriterZel6Impl& writer, const KZelObject& object, const kZelClassId& id)
{
    const KZelObject* referred = writer.WrittenReference(object);
    return referred && referred->Is(id) ? referred : nullptr;
}

void WriteTwoDoubles(KZel& zel, const char* name, const KZelVector2& value)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteD(value[0]);
    zel.FieldWriteD(value[1]);
    zel.FieldWriteEnd();
}

const char* AlphaSourceName(int source)
{
    switch (source) {
    case KZelTexture::eRGBIntensity:
        return "RGB_Intensity";
    case KZelTexture::eBlack:
        return "Alpha_Black";
    default:
        return "None";
    }
}

} // namespace

bool KZelWriterZel6Impl::Embedding() const { return BoolOption("EMBEDDED", false) && mZel && mZel->IsBinary(); }

bool KZelWriterZel6Impl::WriteMaterial(KZelObject& object)
{
    KZelSurfaceMaterial* material = KZelCheckedCast<KZelSurfaceMaterial>(&object);
    if (!material)
        return false;
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(*material, "Material");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 102);
    const KZelSurfaceMaterial* referred =
        static_cast<const KZelSurfaceMaterial*>(ReferredOfClass(*this, *material, KZelSurfaceMaterial::ClassId));
    const KZelTypedProperty<KString> shadingModel = material->GetShadingModel();
    if (!referred || !shadingModel.CompareValue(referred->GetShadingModel()))
        zel.FieldWriteS("ShadingModel", shadingModel.Get().Lower());
    const KZelTypedProperty<bool> multiLayer = material->GetMultiLayer();
    if (!referred || !multiLayer.CompareValue(referred->GetMultiLayer()))
        zel.FieldWriteB("MultiLayer", multiLayer.Get());
    {
        DerivedProperties derived(mManager, *material);
        for (const Derived& value : DerivedValues(*material, referred))
            derived.Add(value);
        WriteObjectProperties(*material);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

bool KZelWriterZel6Impl::WriteFileTexture(KZelObject& object)
{
    KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(&object);
    if (!texture)
        return false;
    KZel& zel = *mZel;
    const KZelFileTexture* referred =
        static_cast<const KZelFileTexture*>(ReferredOfClass(*this, *texture, KZelFileTexture::ClassId));
    KZelFileTexture* other = const_cast<KZelFileTexture*>(referred);
    const bool header = WriteObjectHeader(*texture, "Texture");
    zel.FieldWriteBlockBegin();
    if (!other || texture->GetTextureType() != other->GetTextureType())
        zel.FieldWriteS("Type", texture->GetTextureType());
    zel.FieldWriteI("Version", 202);
    const KString name = texture->GetNameWithNameSpacePrefix();
    if (!other || name != other->GetNameWithNameSpacePrefix())
        zel.FieldWriteS("TextureName", name);
    WriteObjectProperties(*texture);
    const KString& media = texture->GetMediaName();
    if (!other || media != other->GetMediaName())
        zel.FieldWriteS("Media", media.IsEmpty() ? KString() : KZelSdkManager::PrefixName("Video::", media.Buffer()));
    if (!other || KString(texture->GetFileName()) != other->GetFileName())
        zel.FieldWriteS("FileName", texture->GetFileName());
    if (!other || KString(texture->GetRelativeFileName()) != other->GetRelativeFileName())
        zel.FieldWriteS("RelativeFilename", texture->GetRelativeFileName());
    const KZelVector2 translation = texture->GetUVTranslation();
    if (!other || translation != other->GetUVTranslation())
        WriteTwoDoubles(zel, "ModelUVTranslation", translation);
    const KZelVector2 scaling = texture->GetUVScaling();
    if (!other || scaling != other->GetUVScaling())
        WriteTwoDoubles(zel, "ModelUVScaling", scaling);
    if (!other || texture->GetAlphaSource() != other->GetAlphaSource())
        zel.FieldWriteC("Texture_Alpha_Source", AlphaSourceName(texture->GetAlphaSource()));
    const int cropping[4] = {texture->GetCroppingLeft(), texture->GetCroppingRight(), texture->GetCroppingTop(),
                             texture->GetCroppingBottom()};
    const bool sameCropping = other && cropping[0] == other->GetCroppingLeft() &&
                              cropping[1] == other->GetCroppingRight() && cropping[2] == other->GetCroppingTop() &&
                              cropping[3] == other->GetCroppingBottom();
    if (!sameCropping) {
        zel.FieldWriteBegin("Cropping");
        for (int value : cropping)
            zel.FieldWriteI(value);
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

bool KZelWriterZel6Impl::WriteLayeredTexture(KZelObject& object)
{
    KZelLayeredTexture* texture = KZelCheckedCast<KZelLayeredTexture>(&object);
    if (!texture)
        return false;
    KZel& zel = *mZel;
    const bool header = WriteObjectHeader(*texture, "LayeredTexture");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("LayeredTexture", 100);
    WriteObjectProperties(*texture);
    zel.FieldWriteBegin("BlendModes");
    KZelLayeredTexture::EBlendMode mode;
    for (int i = 0; texture->GetTextureBlendMode(i, mode); ++i)
        zel.FieldWriteI(mode);
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

bool KZelWriterZel6Impl::WriteVideoRecord(KZelObject& object)
{
    KZelVideo* video = KZelCheckedCast<KZelVideo>(&object);
    if (!video)
        return false;
    KZel& zel = *mZel;
    const bool embedding = Embedding();
    WriteObjectHeader(*video, "Video");
    zel.FieldWriteBlockBegin();
    KString fileName = video->GetFileName();
    if (fileName.IsEmpty())
        fileName = zel.GetFullFilePath(video->GetRelativeFileName());

    bool written = true;
    if (video->GetReferenceTo()) {
        written = WriteObjectProperties(*video);
    } else {
        zel.FieldWriteC("Type", video->GetTypeName());
        const KString relative(zel.GetRelativeFilePath(fileName.Buffer()));
        // The names the file holds become the video's own (kept after the write).
        video->SetFileName(fileName.Buffer());
        video->SetRelativeFileName(relative.Buffer());
        WriteObjectProperties(*video);
        zel.FieldWriteB("UseMipMap", video->ImageTextureGetMipMap());
        if (embedding) {
            zel.FieldWriteI("Version", 101);
            zel.FieldWriteI("OriginalFormat", 1);
            zel.FieldWriteS("OriginalFilename", fileName);
        }
        zel.FieldWriteS("Filename", fileName);
        zel.FieldWriteS("RelativeFilename", relative);
        if (embedding) {
            zel.FieldWriteBegin("Content");
            written = zel.FieldWriteEmbeddedFile(fileName, relative);
            zel.FieldWriteEnd();
            if (!written)
                EmbeddingFailed(fileName.Buffer(), true);
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return written;
}

bool KZelWriterZel6Impl::WriteCameraStereo(KZelNodeAttribute& attribute)
{
    KZelCameraStereo* camera = KZelCheckedCast<KZelCameraStereo>(&attribute);
    const KZelNode* node = camera ? camera->GetNode(0) : nullptr;
    if (!node)
        return false;
    KZel& zel = *mZel;
    WriteNodeTypeFlags(node);
    zel.FieldWriteI("Version", 100);
    if (Embedding()) {
        const KString file = camera->PrecompFileName.Get();
        zel.FieldWriteBegin("PrecompFileContent");
        if (!zel.FieldWriteEmbeddedFile(file, camera->RelativePrecompFileName.Get()))
            EmbeddingFailed(file.Buffer(), false);
        zel.FieldWriteEnd();
    }
    for (KZelCamera* eye : {camera->GetLeftCamera(), camera->GetRightCamera()}) {
        if (eye)
            WriteCamera(*eye);
    }
    return true;
}

} // namespace zelsdk_2012_0
