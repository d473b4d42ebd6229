#ifndef ZEL_FORMATS_COLLADA_KZELREADERCOLLADA_H
#define ZEL_FORMATS_COLLADA_KZELREADERCOLLADA_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "formats/collada/zelcolladautils.h"
#include "io/kzelreader.h"

#include <libxml/tree.h>

#include <map>
#include <set>
#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimLayer;
class KZelDisplayLayer;
class KZelDocumentInfo;
class KZelFile;
class KZelGlobalSettings;
class KZelNode;
class KZelObject;
class KZelScene;
class KZelTakeInfo;

/// Reads a Collada 1.4 document into a scene. FileOpen parses the whole file (through the file
/// it opened, without network, DTDs or entities) and reads the root asset and the animation
/// clips; Read indexes the libraries and builds the scene from the instantiated visual scene,
/// making library objects on first use. Problems inside the document become "ERROR: " and
/// "Warning: " details of the manager's user notification, and the read goes on.
///
/// The element readers are found through tables, one per place an element may appear (node
/// children, extra techniques of nodes and visual scenes, library objects); a kind of element
/// is read by adding its row and its member.
class KZelReaderCollada : public KZelReader
{
public:
    /// Nodes one document may make: past it the rest of its nodes are refused with one error.
    static constexpr int kMaxNodesPerDocument = 1000000;
    /// Nodes made by instancing library nodes, by default: instances of instances multiply
    /// (twenty levels of two instances ask for a million nodes) while the document stays small.
    /// Past it the further instances are refused with one error.
    static constexpr int kDefaultMaxInstancedNodes = 20000;
    /// Nesting of node elements and node instances: a deeper node is refused with an error.
    static constexpr int kMaxNodeDepth = 256;

    /// One library of the document and the element it holds.
    struct LibraryEntry
    {
        const char* mLibraryName;
        const char* mElementName;
    };
    /// An indexed library element and the object made from it (null until made).
    struct IndexedElement
    {
        xmlNode* mElement = nullptr;
        KZelObject* mObject = nullptr;
    };
    /// One animation clip: its id, the ids of the animations it instantiates, its layer.
    struct ClipRecord
    {
        KString mId;
        std::set<KString> mAnimations;
        KZelAnimLayer* mLayer = nullptr;
    };

    KZelReaderCollada(KZelSdkManager& manager, int id);
    ~KZelReaderCollada() override;
    KZelReaderCollada(const KZelReaderCollada&) = delete;
    KZelReaderCollada& operator=(const KZelReaderCollada&) = delete;

    using KZelReader::FileOpen;
    /// Parses the file and reads its asset and clips. A file that is not well-formed XML, or
    /// that declares entities: error 0 "Unable to parse xml/dae file" and a line feed, the same
    /// text as an error notice, false.
    bool FileOpen(char* path) override;
    /// Error 3 and false when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// No options: true.
    bool GetReadOptions(bool parseFile = true) override;
    /// Builds the scene. Error 6 for no document, 7 for a document that is no scene, 3 when
    /// no parsed document is left (a second Read); all false. A document that cannot be read
    /// (a root other than "COLLADA") records error 0 and still answers true.
    bool Read(KZelDocument* document) override;
    /// The root asset's axis system and unit; false without a root asset.
    bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit) override;
    /// One take information per animation clip.
    KArrayTemplate<KZelTakeInfo*>* GetTakeInfo() override;

    void AddNotificationError(const KString& text);
    void AddNotificationWarning(const KString& text);

    /// The most nodes instancing may make (at least 0).
    void SetMaxInstancedNodes(int count) { mMaxInstancedNodes = count < 0 ? 0 : count; }

protected:
    /// What ReadNode keeps while it walks one node element's children.
    struct NodeReadState
    {
        xmlNode* mElement = nullptr;
        KZelNode* mNode = nullptr;    ///< the node of the element
        KZelNode* mCurrent = nullptr; ///< the node the next instance goes to
        KZelDisplayLayer* mLayer = nullptr;
    };
    typedef bool (KZelReaderCollada::*NodeChildReader)(xmlNode* child, NodeReadState& state);
    typedef bool (KZelReaderCollada::*SceneTechniqueReader)(xmlNode* technique, KZelScene* scene);
    typedef bool (KZelReaderCollada::*NodeTechniqueReader)(xmlNode* technique, KZelNode* node);
    typedef KZelObject* (KZelReaderCollada::*LibraryObjectReader)(xmlNode* element);

    // The read pass.
    bool ReadCollada(KZelScene* scene, xmlNode* root);
    void IndexLibraries();
    void IndexLibraryElements(xmlNode* parent, const KString& elementName);
    /// The object of an indexed element, made on first request (node trees at every request).
    KZelObject* GetLibraryObject(const LibraryEntry& library, const KString& id);
    /// The object of a library element, by library; a library nothing reads yet warns that the
    /// element is not imported and gives null.
    virtual KZelObject* CreateLibraryObject(const KString& libraryName, xmlNode* element);
    /// A row of the library table by its library name; null for an unknown one.
    static const LibraryEntry* FindLibrary(const char* libraryName);

    // Asset, version and extension techniques.
    bool CheckColladaVersion(const KString& version);
    bool ReadAsset(xmlNode* asset, KZelGlobalSettings* globalSettings, KZelDocumentInfo* documentInfo);
    bool ReadDremorSceneTechnique(xmlNode* technique, KZelScene* scene);
    bool ReadFColladaSceneTechnique(xmlNode* technique, KZelScene* scene);
    bool ReadFColladaNodeTechnique(xmlNode* technique, KZelNode* node);
    bool ReadJovNodeTechnique(xmlNode* technique, KZelNode* node);

    // Visual scene and nodes.
    bool ReadScene(xmlNode* root);
    bool ReadVisualScene(xmlNode* visualScene, KZelScene* scene);
    bool ReadDisplayLayers(xmlNode* technique, KZelScene* scene);
    /// One node element and its subtree; null when it is skipped or refused.
    KZelNode* ReadNode(xmlNode* node);
    bool ReadNodeTarget(xmlNode* technique, KZelNode* node);
    /// False (with a warning) for the ids of the default views, whose nodes are not read.
    bool FilterDefaultViewCamera(const KString& id);

    // Rows of the node child table.
    bool ReadChildNode(xmlNode* child, NodeReadState& state);
    bool ReadInstanceNode(xmlNode* child, NodeReadState& state);
    bool ReadInstanceLight(xmlNode* child, NodeReadState& state);
    bool ReadNodeExtra(xmlNode* child, NodeReadState& state);
    /// Instances whose objects this reader does not make yet: a warning, nothing made.
    bool ReadInstanceNotImported(xmlNode* child, NodeReadState& state);
    /// A library node element as a new node tree; a node that instantiates itself is an error.
    KZelObject* ReadLibraryNode(xmlNode* element);

    /// The scene's display layer of that name, made when missing.
    KZelDisplayLayer* GetDisplayLayer(const KString& name);
    /// A new empty node in the scene, in the layer when given; null past the node limit.
    KZelNode* NewNode(KZelDisplayLayer* layer);
    /// Names the object after the element's decoded name (or id) and keeps the id.
    void NameAfterElement(KZelObject* object, const KString& name, const KString& id);

    KZelFile* mFile;
    KString mFileName;
    xmlDoc* mXmlDocument;
    KZelAnimLayer* mDefaultAnimLayer;
    KZelScene* mScene;
    KZelGlobalSettings* mGlobalSettings;
    KZelDocumentInfo* mDocumentInfo; ///< owned until the read pass gives it to the scene
    KArrayTemplate<KZelTakeInfo*> mTakeInfo;
    xmlNode* mRootElement;
    std::map<KString, IndexedElement> mElementIndex;
    std::map<KString, std::vector<xmlNode*>> mChannelIndex;
    std::map<KString, xmlNode*> mSourceIndex;
    std::vector<ClipRecord> mClips;
    std::map<KString, xmlNode*> mPendingSkins;
    std::map<KString, KZelNode*> mNodesById;
    std::map<KString, KZelNode*> mNodesBySid;
    std::map<KZelNode*, KString> mNodeTargets;
    ZEL_COLLADA::ParamScopeStack mParamScopes;

private:
    /// Empties what one read pass builds, so that a reader opened again starts clean.
    void ClearPass();
    void DestroyAssetObjects();
    void RefuseDocument();

    int mNodesMade;
    int mInstancedNodesMade;
    int mMaxInstancedNodes;
    int mNodeDepth;
    bool mNodeLimitReported;
    std::set<xmlNode*> mNodesInProgress; ///< library nodes being instanced
};

} // namespace zelsdk_2012_0

#endif
