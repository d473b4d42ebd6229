#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_LIGHT3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_LIGHT3DS_H
// Internal: not part of the interface.

// Cameras and lights: a NAMED_OBJECT holding an N_CAMERA or an N_DIRECT_LIGHT (a spot light has
// a DL_SPOTLIGHT in it), as the records camera3ds and light3ds. A file stores a camera's lens,
// the record its field of view: lens = 2400 / field of view, and back. Neither may be 0 or
// infinite, which would make the other infinite or 0 (ERR_INVALID_DATA); a quotient beyond the
// float range is kept at the largest float.

#include "formats/mesh/3ds/toolkit/values3ds.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct chunkdb3ds;
struct strlist3ds;

constexpr size_t kFtkObjectNameSize = 12;

struct camera3ds
{
    char name[kFtkObjectNameSize];
    point3ds position, target;
    float roll; ///< degrees
    float fov;  ///< degrees
    uint8_t showcone;
    float nearrange, farrange;
};

/// The spot part of a light.
struct spotdata3ds
{
    point3ds target;
    float hotspot, falloff; ///< degrees
    float roll, aspect;
    uint8_t shadowed, raytraced;
    /// Whether the light has shadow settings of its own (bias, filter, map size).
    uint8_t localshadow;
    float bias, filter;
    uint16_t mapsize;
    float raybias;
    uint8_t rectangular, showcone, overshoot, projector;
    char* projectorname; ///< owned, or null
};

struct light3ds
{
    char name[kFtkObjectNameSize];
    point3ds position;
    fcolor3ds color;
    float multiplier;
    uint8_t off, attenuate;
    float innerrange, outerrange;
    strlist3ds* exclude; ///< owned: the names of the objects the light leaves out
    spotdata3ds* spot;   ///< owned; null for an omni light
};

void FtkInitCamera(camera3ds** camera);
void FtkFreeCamera(camera3ds** camera);
/// The named objects holding an N_CAMERA.
uint32_t FtkCountCameras(chunkdb3ds* database);
void FtkCameraNames(chunkdb3ds* database, strlist3ds** list);
void FtkGetCameraAt(chunkdb3ds* database, uint32_t n, camera3ds** camera);
/// The camera of that name; an object of that name that is no camera is ERR_WRONG_OBJECT.
void FtkGetCamera(chunkdb3ds* database, const char* name, camera3ds** camera);
/// Converts a NAMED_OBJECT with an N_CAMERA child (else ERR_WRONG_OBJECT).
void FtkCameraFromChunk(chunknode3ds* object, camera3ds** camera);
/// Writes the record into a mesh file, replacing an object of its name and keeping that
/// object's XDATA_SECTION.
void FtkPutCamera(chunkdb3ds* database, camera3ds* camera);

/// Allocates the record when *light is null (no exclusions, no spot part); resets its fields,
/// keeping a spot part, and gives it a new empty exclusion list.
void FtkInitOmni(light3ds** light);
/// FtkInitOmni, then a new spot part with its defaults.
void FtkInitSpot(light3ds** light);
void FtkFreeLight(light3ds** light);
uint32_t FtkCountOmnis(chunkdb3ds* database);
void FtkOmniNames(chunkdb3ds* database, strlist3ds** list);
uint32_t FtkCountSpots(chunkdb3ds* database);
void FtkSpotNames(chunkdb3ds* database, strlist3ds** list);
/// The n-th omni (or spot) light in index order; mesh files and projects only.
void FtkGetOmniAt(chunkdb3ds* database, uint32_t n, light3ds** light);
void FtkGetSpotAt(chunkdb3ds* database, uint32_t n, light3ds** light);
/// The light of that name when it is of that kind; nothing otherwise.
void FtkGetOmni(chunkdb3ds* database, const char* name, light3ds** light);
void FtkGetSpot(chunkdb3ds* database, const char* name, light3ds** light);
/// Converts a NAMED_OBJECT with an N_DIRECT_LIGHT child (else ERR_WRONG_OBJECT).
void FtkLightFromChunk(chunknode3ds* object, light3ds** light);
/// Writes an omni or spot light (mesh file or project), replacing an object of its name.
void FtkPutLight(chunkdb3ds* database, light3ds* light);

} // namespace zelsdk_2012_0

#endif
