// The version-6 writer's surface materials (with the premultiplied colours the format
// carries), file and layered textures, videos with their embedded media, and the body of a
// stereo camera.

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacematerial.h"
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


// Gives the written reference only if it is of the asked class. That check is what makes the
// static casts in the callers valid. Null means there is nothing to compare with, and the callers
// then write their fields in full.
const KZelObject* ReferredOfClass(const KZelWriterZel6Impl& writer, const KZelObject& object, const kZelClassId& id)
{
    const KZelObject* referred = writer.WrittenReference(object);
    return referred && referred->Is(id) ? referred : nullptr;
}

// Both numbers go into one field, where two named fields would be read as separate records.
void WriteTwoDoubles(KZel& zel, const char* name, const KZelVector2& value)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteD(value[0]);
    zel.FieldWriteD(value[1]);
    zel.FieldWriteEnd();
}

// Any value other than the two listed, including one out of range, is written as "None".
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

// Media is embedded only in a binary file and only when the option is on. Without an open file the
// answer is false.
bool KZelWriterZel6Impl::Embedding() const { return BoolOption("EMBEDDED", false) && mZel && mZel->IsBinary(); }

bool KZelWriterZel6Impl::WriteMaterial(KZelObject& object)
{
    // An object of another class is turned away before anything is written, so no half-open record
    // is left behind.
    KZelSurfaceMaterial* material = KZelCheckedCast<KZelSurfaceMaterial>(&object);
    if (!material)
        return false;
    KZel& zel = *mZel;
    // The result of the header becomes the result of the method; the body is written and closed
    // even if the header reports failure.
    const bool header = WriteObjectHeader(*material, "Material");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 102);
    const KZelSurfaceMaterial* referred =
        static_cast<const KZelSurfaceMaterial*>(ReferredOfClass(*this, *material, KZelSurfaceMaterial::ClassId));
    const KZelTypedProperty<KString> shadingModel = material->GetShadingModel();
    // A material that refers to another stores only what differs. The comparison uses the model
    // name as it is, and the lower-case form is for the file only: "Phong" is written as "phong".
    if (!referred || !shadingModel.CompareValue(referred->GetShadingModel()))
        zel.FieldWriteS("ShadingModel", shadingModel.Get().Lower());
    const KZelTypedProperty<bool> multiLayer = material->GetMultiLayer();
    if (!referred || !multiLayer.CompareValue(referred->GetMultiLayer()))
        zel.FieldWriteB("MultiLayer", multiLayer.Get());
    {
        // The derived values have to be added before WriteObjectProperties runs. The inner scope
        // keeps their holder alive through that call and ends it directly afterwards.
        KZelLegacyMaterialProperties derived(mManager, *material);
        for (const KZel7LegacyValue& value :
             KZelLegacyMaterialValuesAgainst(*material, const_cast<KZelSurfaceMaterial*>(referred)))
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
    // Null when there is no reference, so each test below begins with it and a texture without a
    // reference writes all its fields.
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
    // The prefix goes on a real name only: "Wood" becomes "Video::Wood", while an empty name stays
    // empty and does not turn into a bare prefix.
    if (!other || media != other->GetMediaName())
        zel.FieldWriteS("Media", media.IsEmpty() ? KString() : KZelSdkManager::PrefixName("Video::", media.Buffer()));
    // One side is wrapped in a string so that the texts are compared and not the addresses of two
    // character pointers.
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
    // The four values stand or fall together: if one of them differs, all four are written in the
    // order left, right, top, bottom.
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
    // The call fills in the mode and reports whether the index exists, so the loop ends after the
    // last layer. A texture without layers gets a "BlendModes" field with no values.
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
    // Asked once, so the fields written before the content and the content itself follow the same
    // answer.
    const bool embedding = Embedding();
    WriteObjectHeader(*video, "Video");
    zel.FieldWriteBlockBegin();
    // A video known only by its relative name gets a full path from it, because the steps below
    // start from the full one.
    KString fileName = video->GetFileName();
    if (fileName.IsEmpty())
        fileName = zel.GetFullFilePath(video->GetRelativeFileName());

    bool written = true;
    // A referencing video writes its properties alone. Its file names are left unchanged and its
    // media is not embedded again.
    if (video->GetReferenceTo()) {
        written = WriteObjectProperties(*video);
    } else {
        zel.FieldWriteC("Type", video->GetTypeName());
        // Worked out afresh from the full name, so the two names written below belong together
        // even if the video held an outdated relative one.
        const KString relative(zel.GetRelativeFilePath(fileName.Buffer()));
        // The names the file holds become the video's own for the write (the undo of the
        // write gives the old ones back).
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
            // A failed embedding is reported and makes the result false, but the content field and
            // the record are still closed, so the file keeps its nesting.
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

// Opens no block of its own: the fields go into the record that the caller has open. A camera
// without a node is refused before anything is written.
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
        // Unlike a video, a precomp file that cannot be embedded is only reported; the method
        // still returns true.
        if (!zel.FieldWriteEmbeddedFile(file, camera->RelativePrecompFileName.Get()))
            EmbeddingFailed(file.Buffer(), false);
        zel.FieldWriteEnd();
    }
    // Left before right. A missing eye is skipped and leaves no placeholder.
    for (KZelCamera* eye : {camera->GetLeftCamera(), camera->GetRightCamera()}) {
        if (eye)
            WriteCamera(*eye);
    }
    return true;
}

} // namespace zelsdk_2012_0
