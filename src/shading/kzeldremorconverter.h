#ifndef ZEL_SHADING_KZELDREMORCONVERTER_H
#define ZEL_SHADING_KZELDREMORCONVERTER_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelBindingTable;
class KZelImageProcess;
class KZelObject;
class KZelScene;
class KZelSdkManager;
class KZelXMatrix;

/// Turns the photometric lights, daylight portals and daylight systems of a scene made by
/// the modelling package Dremor ("Dremor|" properties) into the library lights
/// "GenericPhotometricLight" and "DaylightPortal" and the library environment "SunAndSky" of
/// the asset libraries loaded into the manager, with copies of their implementations.
class KZelDremorLightConverter
{
public:
    explicit KZelDremorLightConverter(KZelSdkManager& manager);
    ~KZelDremorLightConverter();

    /// Walks the scene from its root node; nothing for a null scene or one without root.
    void Convert(KZelScene* scene) const;

    /// A new entry of the table: the semantic fed by another binding table.
    void AddTableEntry(KZelBindingTable& table, const char* tableName, const char* semantic) const;
    /// A new entry of the table: the semantic fed by a property of the bound object.
    void AddPropertyEntry(KZelBindingTable& table, const char* propertyName, const char* semantic) const;

private:
    struct Walk;

    void ConvertSceneElementRecursive(KZelObject* element, KZelScene& scene, Walk& walk) const;
    bool IsdremorPhotometricLight(const KZelObject* object) const;
    bool IsdremorDaylightPortal(const KZelObject& object) const;
    bool IsdremorDaylightSystem(const KZelObject& object) const;
    /// The nodes DeleteDaylightSystem destroys, or none when the shape is not a daylight
    /// system's.
    bool DaylightSystemNodes(KZelObject* object, KZelObject* nodes[4]) const;
    void DeleteDaylightSystem(KZelObject* object) const;
    KString PhotometricGetPropertyBaseName(KZelObject* light) const;
    double PhotometricGetIntensity(KZelObject* light) const;
    void PhotometricGetSpotParams(KZelObject* light, float& hotSpot, float& fallOff) const;
    void PhotometricGetWebParams(KZelObject* light, KString& webFile, KZelXMatrix& rotation) const;
    void PhotometricTransferPropertyValues(KZelObject* source, KZelObject* target) const;
    void CopyDaylightPortalPropertyValues(const KZelObject& source, KZelObject& target) const;
    void CopyCreateAllProperties(const KZelObject& source, KZelObject& target) const;
    void CopyAssetImplementation(const KZelObject& source, KZelObject& target, KZelScene& scene) const;

    KZelSdkManager& mManager;
};

/// Turns the photographic exposure control of a Dremor scene into the values of a tone
/// mapper: an image process of the class registered as "KZelImageProcessSimpleToneMapper".
class KZelDremorExposureControlConverter
{
public:
    explicit KZelDremorExposureControlConverter(KZelSdkManager& manager);
    ~KZelDremorExposureControlConverter();

    /// Fills the process, or (for null) the scene's tone mapper, made when the scene has none
    /// and the class is registered, from the scene's first exposure control.
    void Convert(KZelScene* scene, KZelImageProcess* process) const;

private:
    KZelSdkManager& mManager;
};

/// Converts a Dremor scene's lights, then its exposure control.
class KZelDremorConverter
{
public:
    explicit KZelDremorConverter(KZelSdkManager& manager);
    ~KZelDremorConverter();
    KZelDremorConverter(const KZelDremorConverter&) = delete;
    KZelDremorConverter& operator=(const KZelDremorConverter&) = delete;

    /// The process may be null.
    void Convert(KZelScene* scene, KZelImageProcess* process) const;

private:
    KZelSdkManager& mManager;
    KZelDremorLightConverter* mLightConverter;
    KZelDremorExposureControlConverter* mExposureControlConverter;
};

} // namespace zelsdk_2012_0

#endif
