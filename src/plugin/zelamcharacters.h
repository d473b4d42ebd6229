#ifndef ZEL_PLUGIN_ZELAMCHARACTERS_H
#define ZEL_PLUGIN_ZELAMCHARACTERS_H
// Internal: not part of the interface.

#include "math/kzelvector4.h"

class KCharacter;
class KSkeletonNode;
struct KCharacterLink2Zel;
struct KgeAMatrix;
struct KgeRVector;
struct KgeSVector;
struct KgeTVector;
class KString;
namespace zelsdk_2012_0 {
class KZelCharacter;
class KZelCharacterLink;
class KZelNode;
class KZelScene;
} // namespace zelsdk_2012_0

/// Entries of the table of SDK nodes by host skeleton node id.
constexpr int kZelAMSkeletonTableSize = 170;

// The host addresses a character element by (row, element index, sub-index), rows 0 to 15;
// the SDK by its character node id.

/// The SDK node id of the row's record of that index and sub-index; -1 for a row outside 0
/// to 15 or no such record.
int ZelAM_KGetZelIndexFromCharacterIndex(int row, int index, int subIndex);
/// Row, index and sub-index of a host skeleton node from its code; false (row -1) when its
/// kind has no row.
bool ZelAM_KSkeletonNodeGetGroupElementNode(const KSkeletonNode* node, int& row, int& index, int& subIndex);
/// The SDK character node name of the record; null as the index lookup answers -1.
const char* ZelAM_GetZelNodeName(int row, int index, int subIndex);
/// The SDK group version of the record's node; -1 as above.
int ZelAM_GetZelNodeGroupVersion(int row, int index, int subIndex);
/// Index and sub-index of the row's first record whose node has that element name in the
/// row's SDK group; false for a row outside 0 to 15 or a name or node not found.
bool ZelAM_FindCharacterIndexByName(int row, const char* name, int& index, int& subIndex);
/// The SDK character group of a host row; 0 for rows without one.
int ZelAM_CharacterGroupOfRow(int row);

/// Rotation angles in degrees of a rotation's 3x3 part (rows of four doubles). NaN entries
/// give NaN angles, never a fault.
zelsdk_2012_0::KZelVector4 ZelAM_MatrixToEulerDegrees(const KgeAMatrix& matrix);
void ZelAM_MatrixToEulerXYZ(double angles[3], const KgeAMatrix& matrix);
/// Writes only the 3x3 rotation part of the matrix from X-Y-Z angles in degrees.
void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, double x, double y, double z);
/// The same with the angles as one vector (of a four-component one, x, y and z).
void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const zelsdk_2012_0::KZelVector4& angles);
void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const KgeRVector& angles);
void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const KgeTVector& angles);
void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const KgeSVector& angles);

/// One element: host to SDK (direction non-zero) or back. The SDK ignores a node id outside its
/// range; a link it does not have changes nothing on the host.
void ZelAM_ConvertCharacterLink(KCharacterLink2Zel* hostLink, KString* hostName,
                                zelsdk_2012_0::KZelCharacter* sdkCharacter, int nodeId, int direction);
/// The rotation space of one element: flag, pre- and post-rotation (a host rotation that is the
/// shared identity exports as zero), order, axis length and rotation limits.
void ZelAM_ConvertLinkRotationSpace(KCharacterLink2Zel& hostLink, zelsdk_2012_0::KZelCharacterLink& sdkLink,
                                    int direction);
/// Every element in the fixed walk, with the host's name records when it has them.
void ZelAM_ConvertCharacterLinks(KCharacter* hostCharacter, zelsdk_2012_0::KZelCharacter* sdkCharacter,
                                 int direction);
/// The same walk without name records.
void ZelAM_KCharacterImportLinks(KCharacter* hostCharacter, zelsdk_2012_0::KZelCharacter* sdkCharacter,
                                 int direction);
/// On import the flags "Characterize", "LockXForm", "LockPick" first (each host property of
/// that name destroyed), then the links.
void ZelAM_ConvertCharacter(KCharacter* hostCharacter, zelsdk_2012_0::KZelCharacter* sdkCharacter, int direction);
/// Export of one host link the way a character export writes it, onto the SDK node of its
/// skeleton node: rotation space, limits and flags only when the link has a rotation space.
void ZelAM_KCharacterExportLink(const KCharacterLink2Zel& hostLink, zelsdk_2012_0::KZelNode* node,
                                zelsdk_2012_0::KZelCharacter* sdkCharacter, int nodeId);

/// Each host character property into the SDK property of its name, made when missing unless the
/// host property's flag 0x20 is set; then "Active" off.
void ZelAM_KCharacterExportProperties(zelsdk_2012_0::KZelCharacter* sdkCharacter, KCharacter* hostCharacter);
/// The skeleton under the scene's root: for each node whose link is active, the SDK node named
/// after the link's model (found under the root) or after the skeleton node (made), entered in
/// the table at the node's id. Ids outside the table are not entered.
void ZelAM_KCharacterExportSkeleton(zelsdk_2012_0::KZelScene* scene, KCharacter* hostCharacter,
                                    zelsdk_2012_0::KZelNode* table[kZelAMSkeletonTableSize]);
/// Every active link onto the SDK node of its skeleton node; then "Active" from the host
/// character. The result of setting "Active".
bool ZelAM_KCharacterExportLinks(zelsdk_2012_0::KZelCharacter* sdkCharacter, KCharacter* hostCharacter,
                                 zelsdk_2012_0::KZelNode* const table[kZelAMSkeletonTableSize]);
/// A new SDK character named after the host one, with its properties, skeleton and links; null
/// when the scene makes none.
zelsdk_2012_0::KZelCharacter* ZelAM_KCharacterExport(zelsdk_2012_0::KZelScene* scene, KCharacter* hostCharacter);

#endif
