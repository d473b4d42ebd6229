#ifndef ZEL_ASSETS_BUILDER_KZELASSETBUILDERIMPL_H
#define ZEL_ASSETS_BUILDER_KZELASSETBUILDERIMPL_H
// Internal: not part of the interface.

#include "assets/builder/kzelassetbuilder.h"
#include "core/kstring.h"

#include <libxml/parser.h>

#include <map>
#include <set>
#include <string>

namespace zelsdk_2012_0 {

class KZelBindingOperator;
class KZelBindingTable;
class KZelBindingTableEntry;
class KZelCollection;
class KZelDataType;
class KZelImplementation;
class KZelObject;
class kZelClassId;

/// The 16 numbers of a "matrix44" value; false when fewer stand in the text.
bool KZelReadMatrix44Text(const char* text, double (&values)[16]);

struct KZelAssetBuilder::Impl
{
    /// Asset type -> UID -> element, or asset type -> referenced UID -> referring name.
    using ElementMap = std::map<std::string, std::map<std::string, xmlNode*>>;
    using ReferenceMap = std::map<std::string, std::map<std::string, std::string>>;

    struct ErrorState
    {
        KZelSdkManager* mManager = nullptr;
        bool mFailed = false;
    };

    explicit Impl(KZelSdkManager& manager);
    ~Impl();

    /// Destroys what the build made in the library, and the UI widgets of its definitions.
    void DestroyContents();

    // Documents and reports (asset builder).
    void reportError(const char* format, const char* first = nullptr, const char* second = nullptr) const;
    static void ReportParserError(void* state, const xmlError* error);
    /// The root of the document, stamped, or null. The file is relative to the tracked folder.
    xmlNode* openDocument(const char* file);
    void closeDocument(xmlDoc* document);
    bool internal_createMaterials(const KString& folder, const char* file);
    static bool readMaterialDescCB(xmlNode* node, void* builder);
    void readPathDesc(xmlNode* element, KZelCollection* parent);
    void readUIDescription(xmlNode* element);
    KZelCollection* RootCollection();
    /// The file as the tracked folder sees it.
    KString InFolder(const char* file) const;
    /// Whether the path, links followed, lies inside the folder given to createMaterials.
    bool InLibraryFolder(const KString& path) const;

    // Validation.
    void accumulateAsset(xmlNode* element);
    void accumulatePreset(xmlNode* element);
    bool validateAsset(xmlNode* element, KString& outUID, KString& outType);
    bool validatePreset(xmlNode* element, KString& outUID, KString& outType);
    bool validateAssetUI(xmlNode* node, const char* assetUID);
    bool validateAssetPreset(xmlNode* element, const char* uid, const char* type);
    bool validateValues(xmlNode* node, const char* ownerUID, const char* ownerType);
    bool hasMissingReferences();

    // Creation.
    bool createAssets();
    bool createPresets();
    bool createAsset(xmlNode* element, KZelObject*& out);
    bool createPreset(xmlNode* element, KZelObject*& out);
    bool getDependentAssetPreset(const kZelClassId& id, const char* uid, KZelObject*& out);
    bool setAssetPreset(KZelObject* object, xmlNode* element);
    bool setAssetPresetValues(KZelObject* object, xmlNode* node);
    bool GetClassIDFromAssetType(const char* type, kZelClassId& out) const;
    bool GetAssetTypeFromClassID(const kZelClassId& id, KString& out) const;
    bool GetObjectFromAssetType(const char* type, KZelObject*& out) const;
    /// Each "|" path of the element's "val" resolved against the document's folder, else the
    /// base folder, and made relative to the base folder.
    KString ResolveFileList(const xmlNode* element, const KString& value) const;

    // Implementations.
    KZelImplementation* readImpl(const xmlNode* element, const char* assetUID) const;

    // Writing.
    bool loadPlugIns();
    bool writeLibrary(const char* path);

    KZelSdkManager* mManager;
    KZelLibrary* mLibrary = nullptr;
    ElementMap mAssets;
    ElementMap mPresets;
    KString mBasePath;
    ReferenceMap mReferences;
    xmlParserCtxt* mParserContext = nullptr;
    ErrorState mErrorState;
    bool mSystemLibrary = false;
    bool mASCIILibrary = false;
    bool mWarnMissingFiles = true;
    bool mZel6Format = false;
    std::set<xmlDoc*> mDocuments;

    /// The folder relative paths resolve against: the one of the document being read.
    KString mFolder;
    /// Canonical paths of the description documents read: an include met again is skipped.
    std::set<std::string> mDescriptions;
    int mIncludeDepth = 0;
    /// Presets being created, by type and UID: a base met again is a cycle.
    std::set<std::pair<std::string, std::string>> mCreating;
    int mCreationDepth = 0;
    mutable KString mApplicationText;
};

} // namespace zelsdk_2012_0

#endif
