#ifndef ZEL_FORMATS_MOTION_KZELSKELETONFILEIO_H
#define ZEL_FORMATS_MOTION_KZELSKELETONFILEIO_H

// The reader and writer bases of the skeleton motion formats (BVH, HTR, ASF, AMC): each
// holds one text file object of its format, made anew for every open or create.

#include "core/kpath.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "io/kzelwriter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

/// Frees the file object and forgets it; false when there is none.
template <class File>
bool ReleaseFile(File*& file)
{
    if (!file)
        return false;
    ZelSdkFreeObject(file);
    file = nullptr;
    return true;
}

template <class File>
class KZelSkeletonFileReader : public KZelReader
{
public:
    ~KZelSkeletonFileReader() override
    {
        if (mFile)
            FileClose();
    }
    KZelSkeletonFileReader(const KZelSkeletonFileReader&) = delete;
    KZelSkeletonFileReader& operator=(const KZelSkeletonFileReader&) = delete;

    using KZelReader::FileOpen;
    /// Opens a regular file for reading; error 3 when it cannot.
    bool FileOpen(char* fileName) override
    {
        if (mFile)
            FileClose();
        mFile = ZelSdkAllocObject<File>(false);
        if (mFile) {
            mFile->SetIOSettings(GetIOSettings());
            if (mFile->Open(fileName, "r")) {
                mFileName = fileName;
                return true;
            }
        }
        FileClose();
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }

    bool FileClose() override
    {
        if (!ReleaseFile(mFile)) {
            mError.SetLastErrorID(eFileNotOpened);
            return false;
        }
        mFileName.Empty();
        mOptionsRead = false;
        return true;
    }

    bool IsFileOpen() override { return mFile != nullptr; }

protected:
    KZelSkeletonFileReader(KZelSdkManager& manager, int id) : KZelReader(manager, id) {}

    /// The scene to read into; null, with error 6, 7 or 3, for no document, a document that
    /// is not a scene, or no open file.
    KZelScene* ReadTarget(KZelDocument* document)
    {
        if (!document) {
            mError.SetLastErrorID(eStreamOptionsNotSet);
            return nullptr;
        }
        KZelScene* scene = dynamic_cast<KZelScene*>(document);
        if (!scene) {
            mError.SetLastErrorID(eInvalidDocumentHandle);
            return nullptr;
        }
        if (!mFile) {
            mError.SetLastErrorID(eFileNotOpened);
            return nullptr;
        }
        return scene;
    }

    /// The options pre-scan of the file, with the import motion record reset first.
    bool ReadFileOptions()
    {
        if (!mFile) {
            mError.SetLastErrorID(eFileNotOpened);
            return false;
        }
        KZelIOSettings* settings = GetIOSettings();
        mFile->SetIOSettings(settings);
        if (settings)
            settings->mImportMotionInfo.Reset(0);
        mOptionsRead = true;
        if (mFile->ReadOptions())
            return true;
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }

    /// Reads the file's header again, makes the reference node (when the option asks for it)
    /// below the scene's root and the file's nodes below that, and checks their names. The
    /// parent of the nodes; null with error 0.
    KZelNode* ReadSkeleton(KZelScene& scene, const char* referenceOption, const char* referenceName)
    {
        KZelIOSettings* settings = GetIOSettings();
        mFile->SetIOSettings(settings);
        // The header is read again from the top; what the caller chose after the options step holds.
        const motionscene::ImportChoices choices = motionscene::SaveImportChoices(settings);
        const bool read = mFile->ReadMain();
        if (mOptionsRead)
            motionscene::RestoreImportChoices(settings, choices);
        if (!read) {
            mError.SetLastErrorID(eFileCorrupted);
            return nullptr;
        }
        KZelNode* parent = scene.GetRootNode();
        if (!settings || settings->GetBoolProp(referenceOption, true)) {
            KZelNode* reference = KZelNode::Create(mManager, referenceName);
            if (!reference || !parent->AddChild(reference)) {
                mError.SetLastErrorID(eFileCorrupted);
                return nullptr;
            }
            parent = reference;
        }
        if (!mFile->CreateNodes(mManager, &scene, parent, TakeName().Buffer())) {
            mError.SetLastErrorID(eFileCorrupted);
            return nullptr;
        }
        KString duplicates = motionscene::DuplicateNamesText(mFileName.Buffer());
        if (!CheckDuplicateNodeNames(parent, duplicates)) {
            mError.SetLastError(eFileCorrupted, duplicates.Buffer());
            return nullptr;
        }
        return parent;
    }

    /// The file's name without folder and extension.
    KString TakeName() const { return KZelExtractFileName(mFileName.Buffer(), false); }

    File* mFile = nullptr;
    KString mFileName;
    /// Whether the options step ran on the open file.
    bool mOptionsRead = false;
};

template <class File>
class KZelSkeletonFileWriter : public KZelWriter
{
public:
    ~KZelSkeletonFileWriter() override { ZelSdkFreeObject(mFile); }
    KZelSkeletonFileWriter(const KZelSkeletonFileWriter&) = delete;
    KZelSkeletonFileWriter& operator=(const KZelSkeletonFileWriter&) = delete;

    /// Error 1, "Cannot open file "..." for writing.", when no file can be made beside the
    /// target.
    bool FileCreate(char* fileName) override
    {
        ZelSdkFreeObject(mFile);
        mFile = ZelSdkAllocObject<File>(false);
        if (mFile) {
            mFile->SetIOSettings(GetIOSettings());
            if (mFile->Open(fileName, "w"))
                return true;
        }
        mError.SetLastError(eFileNotOpened, motionscene::CannotOpenText(fileName).Buffer());
        return false;
    }

    bool FileClose() override
    {
        if (ReleaseFile(mFile))
            return true;
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }

    bool IsFileOpen() override { return mFile != nullptr; }

protected:
    KZelSkeletonFileWriter(KZelSdkManager& manager, int id) : KZelWriter(manager, id) {}

    /// The scene to write; null, with error 4, 5 or 1, for no document, a document that is
    /// not a scene, or no file open for writing.
    KZelScene* WriteTarget(KZelDocument* document)
    {
        if (!document) {
            mError.SetLastErrorID(eEmbeddedOutOfSpace);
            return nullptr;
        }
        KZelScene* scene = dynamic_cast<KZelScene*>(document);
        if (!scene) {
            mError.SetLastErrorID(eInvalidDocumentHandle);
            return nullptr;
        }
        return scene;
    }

    /// Whether a file is open for writing; error 1 when not.
    bool CanPrint()
    {
        if (mFile && !mFile->Eof())
            return true;
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }

    /// The skeleton to write (FindRootNode); null with error 2 and the reason, the format's own
    /// text when the scene simply has no root to offer.
    KZelNode* WriteRoot(KZelScene& scene, const char* noRootText)
    {
        KZelNode* root = FindRootNode(scene);
        if (!root)
            mError.SetLastError(eFileNotCreated, NeedsRootSelection(scene) ? motionscene::kSeveralRootsText : noRootText);
        return root;
    }

    /// The frames to write; false with error 6 when the range holds none.
    bool WriteRange(KZelScene& scene, motionscene::ExportRange& range)
    {
        if (motionscene::GetExportRange(scene, GetIOSettings(), range))
            return true;
        mError.SetLastError(eDocumentNotSupported, motionscene::kNoFrameText);
        return false;
    }

    File* mFile = nullptr;
};

} // namespace zelsdk_2012_0

#endif
