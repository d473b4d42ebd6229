/*
 * Converts camera and light records to and from the NAMED_OBJECT chunks of a database. A get finds
 * the object by name or index, resets the caller's record to defaults and overwrites them with
 * what the chunks hold, so an absent chunk means its default. A put goes the other way:
 * ObjectToFill clears the old object of that name and supplies the one to fill, and the child
 * chunks are added below it. Omni and spot lights share light3ds, and a non-null spot member is
 * what makes a light a spot. Failures travel through FtkRaiseError and FtkErrorPending rather than
 * return values, so steps that depend on earlier ones test the pending error first.
 */
#include "formats/mesh/3ds/toolkit/light3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zelsdk_2012_0 {

namespace {

// The lens of a field of view, and the field of view of a lens.
constexpr float kLensFactor = 2400.0f;
// The default light colour, exactly as the toolkit has always stored it.
constexpr uint32_t kDefaultLightBits = 0x3F357753;

// The other of a lens and a field of view, for a value that is neither 0 nor infinite (the
// caller refuses those: the other would be infinite or 0). A quotient too large for a float is
// kept at the largest one, so that a value read always puts, and one put always reads.
float LensInverse(float value)
{
    // The same division serves both directions: a field of view of 50 gives a lens of 48, and a
    // lens of 48 gives 50 again. A value of 1e-38 would give 2.4e41, beyond a float, so the
    // largest float is returned with the quotient's sign.
    const float inverse = kLensFactor / value;
    return std::isinf(inverse) ? std::copysign(std::numeric_limits<float>::max(), inverse) : inverse;
}

// Must hold before LensInverse is called; both the reading and the writing of a camera turn a
// failure into ERR_INVALID_DATA.
bool InvertibleLens(float value)
{
    return value != 0.0f && !std::isinf(value);
}

// Rebuilds the default from its bit pattern, about 0.7089, so that no decimal rounding can change
// the stored bits.
float DefaultLightComponent()
{
    float value;
    // Copying the bytes is the defined way to view an integer's bits as a float; a pointer cast
    // would break the aliasing rules.
    std::memcpy(&value, &kDefaultLightBits, sizeof(value));
    return value;
}

// Runs f on the chunk's data as a T and then releases that data. When no data can be had f is not
// called, so whatever f would have set keeps its earlier value. Since the release follows at once,
// f must copy what it wants to keep, never store a pointer into the data.
template <typename T, class F>
void WithData(chunknode3ds* chunk, F&& f)
{
    if (auto* data = FtkChunkDataAs<T>(chunk))
        f(*data);
    FtkReleaseChunkData(chunk);
}

// Callers pass the field's current value as the fallback, so a chunk without readable data leaves
// the default in place.
float FloatOf(chunknode3ds* chunk, float fallback)
{
    float value = fallback;
    WithData<floatdata3ds>(chunk, [&](floatdata3ds& data) { value = data.value; });
    return value;
}

void ReadName(chunknode3ds* object, char* field, size_t size)
{
    WithData<stringdata3ds>(object, [&](stringdata3ds& data) { FtkCopyName(field, size, data.text); });
}

// The object's name as a plain string, or null (an error raised) when it cannot be made.
char* NameOf(const char* field, size_t size)
{
    return FtkNameDup(field, size);
}

// A NAMED_OBJECT of the name in MDATA: the old object of that name cleared and reused when
// there is one (its extra data copied into *xdata when asked for), else a new one.
chunknode3ds* ObjectToFill(chunkdb3ds* database, const char* field, size_t size, bool reuse, chunknode3ds** xdata)
{
    chunknode3ds* mdata = FtkFindOrAddMData(database->root);
    char* name = mdata ? NameOf(field, size) : nullptr;
    chunknode3ds* old = name ? FtkFindObject(database, name) : nullptr;
    if (FtkErrorPending()) {
        ZelSdkFree(name);
        return nullptr;
    }
    // The extra data has to be copied before the old object is cleared below. The copy belongs to
    // the caller from here on, also when this function goes on to return null.
    if (old && xdata) {
        if (chunknode3ds* found = FtkFindBelow(old, XDATA_SECTION)) {
            *xdata = FtkCopyChunk(found);
            if (*xdata)
                FtkLoadChunkTree(*xdata);
        }
    }
    if (old)
        FtkClearChunk(old);
    chunknode3ds* object = nullptr;
    // With reuse the cleared chunk itself becomes the object again, and its tag is set anew.
    // Without it the cleared chunk is left alone and a new object is inserted under MDATA.
    if (old && reuse) {
        object = old;
        object->tag = NAMED_OBJECT;
    } else if (!FtkErrorPending()) {
        object = FtkNewChunkTagged(NAMED_OBJECT);
        if (object)
            FtkInsertChild(mdata, object);
    }
    if (object && !FtkErrorPending())
        FtkAllocChunkData(object);
    if (FtkErrorPending()) {
        ZelSdkFree(name);
        return nullptr;
    }
    // Ownership of the name passes to the object's data here; each earlier failure exit has to
    // free it itself.
    static_cast<stringdata3ds*>(object->data)->text = name;
    FtkMarkObjectsDirty(database);
    return object;
}

// For freshly allocated memory only: the memset wipes projectorname without freeing it. The values
// set here are also what ReadSpot leaves for chunks that are absent.
void ResetSpot(spotdata3ds& spot)
{
    std::memset(&spot, 0, sizeof(spot));
    spot.target = {1, 1, 1};
    spot.hotspot = 44.0f;
    spot.falloff = 45.0f;
    spot.aspect = 1.0f;
    spot.bias = 1.0f;
    spot.filter = 3.0f;
    spot.mapsize = 512;
    spot.raybias = 1.0f;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and the light is left
// without a spot.
void FreeSpot(spotdata3ds*& spot)
{
    if (!spot)
        return;
    ZelSdkFree(spot->projectorname);
    ZelSdkFree(spot);
    spot = nullptr;
}

void ReadExclusions(light3ds& light, chunknode3ds* directLight)
{
    // Counted first: a list grown one name at a time would copy itself over and over.
    uint32_t count = 0;
    for (chunknode3ds* child = directLight->children; child; child = child->next)
        count += child->tag == DL_EXCLUDE ? 1 : 0;
    if (count == 0)
        return;
    FtkNewStrList(&light.exclude, count);
    uint32_t i = 0;
    // The second pass fills the list in child order. With children COLOR_F, DL_EXCLUDE "A",
    // DL_OFF, DL_EXCLUDE "B" the count is 2, and i advances only on the exclusions: items[0] is
    // "A" and items[1] is "B".
    for (chunknode3ds* child = directLight->children; child && !FtkErrorPending(); child = child->next) {
        if (child->tag != DL_EXCLUDE)
            continue;
        const char* text = "";
        auto* data = FtkChunkDataAs<stringdata3ds>(child);
        if (data && data->text)
            text = data->text;
        // A name without text is stored as an empty string, so that the entries still match the
        // count taken above.
        if (!FtkErrorPending())
            light.exclude->items[i++] = FtkStrDup(text);
        FtkReleaseChunkData(child);
    }
}

// Expects a spot already reset by FtkInitSpot. Flag chunks carry no value that is read: their
// presence alone sets the field to 1, and an absent one leaves the 0 from the reset.
void ReadSpot(spotdata3ds& spot, chunknode3ds* chunk)
{
    WithData<dlspotlightdata3ds>(chunk, [&](dlspotlightdata3ds& data) {
        spot.target = data.target;
        spot.hotspot = data.hotspot;
        spot.falloff = data.falloff;
    });
    for (chunknode3ds* child = chunk->children; child && !FtkErrorPending(); child = child->next) {
        switch (child->tag) {
        case DL_RAYSHAD:
            spot.raytraced = 1;
            break;
        case DL_SHADOWED:
        case DL_LOCAL_SHADOW:
            spot.shadowed = 1;
            break;
        // localshadow depends on this tag alone, which also brings the bias, filter and map size.
        // DL_LOCAL_SHADOW, handled above, only sets shadowed.
        case DL_LOCAL_SHADOW2:
            spot.localshadow = 1;
            WithData<localshadowdata3ds>(child, [&](localshadowdata3ds& data) {
                spot.bias = data.bias;
                spot.filter = data.filter;
                spot.mapsize = data.mapsize;
            });
            break;
        case DL_SEE_CONE:
            spot.showcone = 1;
            break;
        case DL_SPOT_RECTANGULAR:
            spot.rectangular = 1;
            break;
        case DL_SPOT_OVERSHOOT:
            spot.overshoot = 1;
            break;
        case DL_SPOT_PROJECTOR:
            spot.projector = 1;
            WithData<stringdata3ds>(child, [&](stringdata3ds& data) {
                // Frees the name of an earlier projector chunk, so with several of them the last
                // one wins and none leaks.
                ZelSdkFree(spot.projectorname);
                spot.projectorname = FtkStrDup(data.text ? data.text : "");
            });
            break;
        case DL_SPOT_ROLL:
            spot.roll = FloatOf(child, spot.roll);
            break;
        case DL_SPOT_ASPECT:
            spot.aspect = FloatOf(child, spot.aspect);
            break;
        case DL_RAY_BIAS:
            spot.raybias = FloatOf(child, spot.raybias);
            break;
        default:
            break;
        }
    }
}

// Mirrors ReadSpot. Flags are written only when exactly 1, and the first error stops the remaining
// chunks.
void AddSpot(chunknode3ds* directLight, const spotdata3ds& spot)
{
    chunknode3ds* chunk = FtkAddChunkWithData(DL_SPOTLIGHT, directLight);
    if (!chunk)
        return;
    *static_cast<dlspotlightdata3ds*>(chunk->data) = {spot.target, spot.hotspot, spot.falloff};
    FtkAddFloatChunk(chunk, DL_SPOT_ROLL, spot.roll);
    // An aspect of 1 needs no chunk, because ResetSpot gives 1 when the spot is read back.
    if (spot.aspect != 1.0f && !FtkErrorPending())
        FtkAddFloatChunk(chunk, DL_SPOT_ASPECT, spot.aspect);
    if (spot.shadowed == 1 && !FtkErrorPending())
        FtkAddFlagChunk(chunk, DL_SHADOWED);
    if (spot.raytraced == 1 && !FtkErrorPending())
        FtkAddFlagChunk(chunk, DL_RAYSHAD);
    if (!FtkErrorPending())
        FtkAddFloatChunk(chunk, DL_RAY_BIAS, spot.raybias);
    // Bias, filter and map size are stored only with localshadow set to 1; otherwise a later read
    // yields the defaults 1, 3 and 512.
    if (spot.localshadow == 1 && !FtkErrorPending()) {
        FtkAddFlagChunk(chunk, DL_LOCAL_SHADOW);
        if (chunknode3ds* settings = FtkErrorPending() ? nullptr : FtkAddChunkWithData(DL_LOCAL_SHADOW2, chunk))
            *static_cast<localshadowdata3ds*>(settings->data) = {spot.bias, spot.filter, spot.mapsize};
    }
    if (spot.rectangular == 1 && !FtkErrorPending())
        FtkAddFlagChunk(chunk, DL_SPOT_RECTANGULAR);
    if (spot.showcone == 1 && !FtkErrorPending())
        FtkAddFlagChunk(chunk, DL_SEE_CONE);
    if (spot.overshoot == 1 && !FtkErrorPending())
        FtkAddFlagChunk(chunk, DL_SPOT_OVERSHOOT);
    if (spot.projector == 1 && !FtkErrorPending())
        FtkAddStringChunk(chunk, DL_SPOT_PROJECTOR, spot.projectorname, kFtkNameLimit);
}

// The shared end of the four light gets. A null object, or one of another kind, leaves the
// caller's record untouched and raises no error here, whereas FtkGetCamera raises ERR_WRONG_OBJECT
// for a wrong kind.
void GetLightOf(chunknode3ds* object, int32_t kind, light3ds** light)
{
    if (object && FtkObjectIsOf(object, kind))
        FtkLightFromChunk(object, light);
}

} // namespace

// Allocates only when the caller's pointer is null, so it must be null or point to a valid record.
// A record passed in is reset in place and can be reused from one get to the next.
void FtkInitCamera(camera3ds** camera)
{
    if (!camera) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*camera) {
        *camera = static_cast<camera3ds*>(ZelSdkMalloc(sizeof(camera3ds)));
        if (!*camera) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    }
    camera3ds& target = **camera;
    std::memset(&target, 0, sizeof(target));
    target.target = {1, 1, 1};
    target.fov = 45.0f;
    target.nearrange = 10.0f;
    target.farrange = 1000.0f;
}

void FtkFreeCamera(camera3ds** camera)
{
    if (!camera) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    ZelSdkFree(*camera);
    *camera = nullptr;
}

uint32_t FtkCountCameras(chunkdb3ds* database)
{
    return FtkCountObjectsOf(database, kObjCamera);
}

void FtkCameraNames(chunkdb3ds* database, strlist3ds** list)
{
    FtkObjectNamesOf(database, kObjCamera, list);
}

void FtkGetCameraAt(chunkdb3ds* database, uint32_t n, camera3ds** camera)
{
    if (!camera) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (chunknode3ds* object = FtkObjectOfAt(database, kObjCamera, n))
        FtkCameraFromChunk(object, camera);
}

// A name that is not found returns with the record as it was; a name that belongs to something
// other than a camera is an error.
void FtkGetCamera(chunkdb3ds* database, const char* name, camera3ds** camera)
{
    if (!camera) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* object = FtkFindObject(database, name);
    if (!object)
        return;
    if (!FtkObjectIsOf(object, kObjCamera)) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    FtkCameraFromChunk(object, camera);
}

// The N_CAMERA child is looked up before the record is reset, so an object of the wrong sort costs
// the caller neither an allocation nor the old contents.
void FtkCameraFromChunk(chunknode3ds* object, camera3ds** camera)
{
    if (!object || !camera) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* node = object->tag == NAMED_OBJECT ? FtkChildOf(object, N_CAMERA) : nullptr;
    if (!node) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    FtkInitCamera(camera);
    if (FtkErrorPending())
        return;
    camera3ds& target = **camera;
    ReadName(object, target.name, sizeof(target.name));
    WithData<cameradata3ds>(node, [&](cameradata3ds& data) {
        target.position = data.position;
        target.target = data.target;
        target.roll = data.bank;
        // The file stores a lens, the record a field of view. A lens of 0 or infinity raises the
        // error after name, position, target and roll have been set; fov then stays at 45, and the
        // child loop below does not run.
        if (InvertibleLens(data.focal))
            target.fov = LensInverse(data.focal);
        else
            FtkRaiseError(ERR_INVALID_DATA);
    });
    for (chunknode3ds* child = node->children; child && !FtkErrorPending(); child = child->next) {
        if (child->tag == CAM_SEE_CONE)
            target.showcone = 1;
        else if (child->tag == CAM_RANGES)
            WithData<camrangesdata3ds>(child, [&](camrangesdata3ds& data) {
                target.nearrange = data.nearplane;
                target.farrange = data.farplane;
            });
    }
}

// Accepts mesh file databases only, while FtkPutLight also takes projects. An existing camera of
// the name is cleared and a new object added, with the old extra data carried over.
void FtkPutCamera(chunkdb3ds* database, camera3ds* camera)
{
    if (!camera) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsMeshFile, ERR_WRONG_DATABASE))
        return;
    // Checked before ObjectToFill, so a field of view that has no lens is refused while the old
    // camera is still intact.
    if (!InvertibleLens(camera->fov)) {
        FtkRaiseError(ERR_INVALID_DATA);
        return;
    }
    const float lens = LensInverse(camera->fov);
    chunknode3ds* xdata = nullptr;
    chunknode3ds* object = ObjectToFill(database, camera->name, sizeof(camera->name), false, &xdata);
    chunknode3ds* chunk = object ? FtkAddChunkWithData(N_CAMERA, object) : nullptr;
    if (chunk) {
        *static_cast<cameradata3ds*>(chunk->data) = {camera->position, camera->target, camera->roll, lens};
        if (camera->showcone)
            FtkAddFlagChunk(chunk, CAM_SEE_CONE);
        chunknode3ds* ranges = FtkErrorPending() ? nullptr : FtkAddChunkWithData(CAM_RANGES, chunk);
        if (ranges)
            *static_cast<camrangesdata3ds*>(ranges->data) = {camera->nearrange, camera->farrange};
    }
    // The copied extra data has one owner at the end: the new N_CAMERA chunk takes it, or it is
    // freed here when any step failed.
    if (chunk && xdata && !FtkErrorPending())
        FtkAppendChild(chunk, xdata);
    else
        FtkFreeChunkList(xdata);
}

// Resets a light to omni defaults, allocating it when the pointer is null. An existing spot member
// survives, so a caller that wants a plain omni from a reused record has to drop it, as
// FtkLightFromChunk does.
void FtkInitOmni(light3ds** light)
{
    if (!light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The memory must come zeroed, because exclude and spot are read from the record before
    // anything has set them.
    if (!*light) {
        *light = static_cast<light3ds*>(ZelSdkCalloc(1, sizeof(light3ds)));
        if (!*light) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    }
    light3ds& target = **light;
    // Both pointers are owned by the record; they are put aside so that the memset does not lose
    // them.
    strlist3ds* exclude = target.exclude;
    spotdata3ds* spot = target.spot;
    std::memset(&target, 0, sizeof(target));
    target.exclude = exclude;
    target.spot = spot;
    const float component = DefaultLightComponent();
    target.color = {component, component, component};
    target.multiplier = 1.0f;
    target.innerrange = 10.0f;
    target.outerrange = 100.0f;
    FtkNewStrList(&target.exclude, 0);
}

// Builds on the omni reset and then replaces any old spot by a fresh one with its defaults.
void FtkInitSpot(light3ds** light)
{
    FtkInitOmni(light);
    if (FtkErrorPending())
        return;
    light3ds& target = **light;
    // Freeing also nulls the member, so a failed allocation leaves a light without a spot rather
    // than a dangling pointer.
    FreeSpot(target.spot);
    target.spot = static_cast<spotdata3ds*>(ZelSdkMalloc(sizeof(spotdata3ds)));
    if (!target.spot) {
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    ResetSpot(*target.spot);
}

// The exclusion list and the spot, with its projector name, are owned by the light and go before
// the record that points to them.
void FtkFreeLight(light3ds** light)
{
    if (!light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!*light)
        return;
    FtkFreeStrList(&(*light)->exclude);
    FreeSpot((*light)->spot);
    ZelSdkFree(*light);
    *light = nullptr;
}

uint32_t FtkCountOmnis(chunkdb3ds* database)
{
    return FtkCountObjectsOf(database, kObjOmni);
}

void FtkOmniNames(chunkdb3ds* database, strlist3ds** list)
{
    FtkObjectNamesOf(database, kObjOmni, list);
}

uint32_t FtkCountSpots(chunkdb3ds* database)
{
    return FtkCountObjectsOf(database, kObjSpot);
}

void FtkSpotNames(chunkdb3ds* database, strlist3ds** list)
{
    FtkObjectNamesOf(database, kObjSpot, list);
}

// The kind of database is checked before the lookup. When no omni is found for n the record stays
// as it was.
void FtkGetOmniAt(chunkdb3ds* database, uint32_t n, light3ds** light)
{
    if (!light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        GetLightOf(FtkObjectOfAt(database, kObjOmni, n), kObjOmni, light);
}

void FtkGetSpotAt(chunkdb3ds* database, uint32_t n, light3ds** light)
{
    if (!light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        GetLightOf(FtkObjectOfAt(database, kObjSpot, n), kObjSpot, light);
}

// Names are looked up among all objects, so the name may belong to a spot light, a camera or
// something else; the kind test in GetLightOf then leaves the record alone.
void FtkGetOmni(chunkdb3ds* database, const char* name, light3ds** light)
{
    if (!name || !light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        GetLightOf(FtkFindObject(database, name), kObjOmni, light);
}

void FtkGetSpot(chunkdb3ds* database, const char* name, light3ds** light)
{
    if (!name || !light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        GetLightOf(FtkFindObject(database, name), kObjSpot, light);
}

// Whether N_DIRECT_LIGHT has a DL_SPOTLIGHT child decides between omni and spot, and with it which
// defaults the record starts from. The light's own chunks are read first, then the exclusions,
// then the spot's chunks.
void FtkLightFromChunk(chunknode3ds* object, light3ds** light)
{
    if (!object || !light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* directLight = object->tag == NAMED_OBJECT ? FtkChildOf(object, N_DIRECT_LIGHT) : nullptr;
    if (!directLight) {
        FtkRaiseError(ERR_WRONG_OBJECT);
        return;
    }
    chunknode3ds* spot = FtkChildOf(directLight, DL_SPOTLIGHT);
    if (spot)
        FtkInitSpot(light);
    else
        FtkInitOmni(light);
    if (FtkErrorPending())
        return;
    light3ds& target = **light;
    // FtkInitOmni keeps a spot from an earlier use of the record; left there, this omni would be
    // written back as a spot light by FtkPutLight.
    if (!spot)
        FreeSpot(target.spot);
    ReadName(object, target.name, sizeof(target.name));
    WithData<directlightdata3ds>(directLight, [&](directlightdata3ds& data) { target.position = data.position; });
    // Both colour tags set the same field, so the later child wins if a light has the two. Bytes
    // are scaled to the range 0 to 1: 255 gives 1 and 51 gives 0.2.
    for (chunknode3ds* child = directLight->children; child && !FtkErrorPending(); child = child->next) {
        switch (child->tag) {
        case COLOR_F:
            WithData<fcolor3ds>(child, [&](fcolor3ds& data) { target.color = data; });
            break;
        case COLOR_24:
            WithData<color24data3ds>(child, [&](color24data3ds& data) {
                target.color = {data.red / 255.0f, data.green / 255.0f, data.blue / 255.0f};
            });
            break;
        case DL_OFF:
            target.off = 1;
            break;
        case DL_ATTENUATE:
            target.attenuate = 1;
            break;
        case DL_INNER_RANGE:
            target.innerrange = FloatOf(child, target.innerrange);
            break;
        case DL_OUTER_RANGE:
            target.outerrange = FloatOf(child, target.outerrange);
            break;
        case DL_MULTIPLIER:
            target.multiplier = FloatOf(child, target.multiplier);
            break;
        default:
            break;
        }
    }
    // DL_EXCLUDE and DL_SPOTLIGHT fall through the switch above as unhandled tags; they are dealt
    // with here and just below.
    if (!FtkErrorPending())
        ReadExclusions(target, directLight);
    if (spot && !FtkErrorPending())
        ReadSpot(*target.spot, spot);
}

// Reuses the cleared object of the same name where there is one, unlike FtkPutCamera, and asks for
// no copy of its extra data. Colour, both ranges and multiplier are written even at their
// defaults; flags appear only when exactly 1.
void FtkPutLight(chunkdb3ds* database, light3ds* light)
{
    if (!light) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        return;
    chunknode3ds* object = ObjectToFill(database, light->name, sizeof(light->name), true, nullptr);
    chunknode3ds* directLight = object ? FtkAddChunkWithData(N_DIRECT_LIGHT, object) : nullptr;
    if (!directLight)
        return;
    static_cast<directlightdata3ds*>(directLight->data)->position = light->position;
    FtkAddColorChunk(directLight, COLOR_F, light->color);
    if (!FtkErrorPending())
        FtkAddFloatChunk(directLight, DL_OUTER_RANGE, light->outerrange);
    if (!FtkErrorPending())
        FtkAddFloatChunk(directLight, DL_INNER_RANGE, light->innerrange);
    if (!FtkErrorPending())
        FtkAddFloatChunk(directLight, DL_MULTIPLIER, light->multiplier);
    if (light->off == 1 && !FtkErrorPending())
        FtkAddFlagChunk(directLight, DL_OFF);
    if (light->attenuate == 1 && !FtkErrorPending())
        FtkAddFlagChunk(directLight, DL_ATTENUATE);
    // The list may be null, which writes no exclusions. The pending error is tested on each round,
    // so the first failed chunk ends the loop.
    for (uint32_t i = 0; light->exclude && i < light->exclude->count && !FtkErrorPending(); ++i)
        FtkAddStringChunk(directLight, DL_EXCLUDE, light->exclude->items[i], kFtkNameLimit);
    // The pointer alone decides: a light with a spot record gets a DL_SPOTLIGHT chunk, and is read
    // back as a spot for that reason.
    if (light->spot && !FtkErrorPending())
        AddSpot(directLight, *light->spot);
}

} // namespace zelsdk_2012_0
