/*
 * Moves a scene's global settings and its backdrop between plain records and the chunks directly
 * under MDATA, and copies such chunks from one database to another. Reading checks the database
 * first, then resets the record to defaults and overwrites just what the chunks supply. Writing
 * finds or creates MDATA and replaces the chunks one after another. The pending toolkit error is
 * the state these steps share: once it is set the remaining steps do nothing, and what was already
 * written stays. Float colours are written twice, as COLOR_F and LIN_COLOR_F, and the second wins
 * when read.
 */
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"

#include <cstring>
#include <initializer_list>

namespace zelsdk_2012_0 {

namespace {

// The ambient light's 8-bit components are read as parts of 256, unlike other colours.
constexpr float kAmbientByteScale = 1.0f / 256.0f;
// FtkPutBackdrop picks from this by position, so the order bitmap, solid, gradient must match the
// indices it computes.
constexpr int32_t kUseTags[] = {USE_BIT_MAP, USE_SOLID_BGND, USE_V_GRADIENT};

// Hands the chunk's record to f and releases it afterwards, so f must copy out what it wants and
// keep no reference. A null chunk or unreadable data skips f, which is how a record's defaults
// survive missing chunks.
template <typename T, class F>
void WithData(chunknode3ds* chunk, F&& f)
{
    if (!chunk)
        return;
    if (auto* data = FtkChunkDataAs<T>(chunk))
        f(*data);
    FtkReleaseChunkData(chunk);
}

bool IsUseTag(int32_t tag)
{
    return tag == USE_BIT_MAP || tag == USE_SOLID_BGND || tag == USE_V_GRADIENT;
}

fcolor3ds AmbientFromBytes(const color24data3ds& color)
{
    // A byte of 128 gives 0.5 and 255 gives about 0.996, so a full component stays just below 1.
    return {color.red * kAmbientByteScale, color.green * kAmbientByteScale, color.blue * kAmbientByteScale};
}

// The MDATA of a database that may be read, or null (errors raised for a bad database).
chunknode3ds* MDataToRead(chunkdb3ds* database)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (!database->root) {
        FtkRaiseError(ERR_INVALID_DATABASE);
        return nullptr;
    }
    // A root without MDATA gives null with no error raised; the getters then return and leave the
    // caller's record as it was.
    return FtkMDataOf(database->root);
}

// Runs f on the record of the direct child of the tag, emptied or created.
template <typename T, class F>
void Store(chunknode3ds* mdata, int32_t tag, F&& f)
{
    // Testing for a pending error here lets callers write a run of Store calls without checking
    // between them. T must be the record type that belongs to the tag, since the data is cast to
    // it unchecked.
    chunknode3ds* chunk = FtkErrorPending() ? nullptr : FtkReplaceChild(mdata, tag);
    if (chunk)
        FtkAllocChunkData(chunk);
    if (chunk && chunk->data && !FtkErrorPending())
        f(*static_cast<T*>(chunk->data));
}

void AddColors(chunknode3ds* parent, const fcolor3ds& color)
{
    // Both forms carry the same values, so a reader that knows either one finds the colour.
    FtkAddColorChunk(parent, COLOR_F, color);
    if (!FtkErrorPending())
        FtkAddColorChunk(parent, LIN_COLOR_F, color);
}

// Replaces the target's chunks of the tags by copies of the source's, in the source's order.
void CopyChunks(chunkdb3ds* target, chunkdb3ds* source, std::initializer_list<int32_t> tags)
{
    // Copying a database onto itself ends here without an error; going on would clear the very
    // chunks that are about to be copied.
    if (!FtkDatabaseOfKind(target, kKindsMeshOrProject, ERR_WRONG_DATABASE) ||
        !FtkDatabaseOfKind(source, kKindsMeshOrProject, ERR_WRONG_DATABASE) || target == source)
        return;
    // With no MDATA in the source there is nothing to copy, and the target is left without a new
    // one.
    chunknode3ds* from = FtkMDataOf(source->root);
    if (!from)
        return;
    chunknode3ds* to = FtkFindOrAddMData(target->root);
    // Only direct children of MDATA are compared with the tags; chunks of the same tag deeper down
    // are passed over.
    for (chunknode3ds* chunk = from->children; chunk && to && !FtkErrorPending(); chunk = chunk->next) {
        bool wanted = false;
        for (int32_t tag : tags)
            wanted = wanted || chunk->tag == tag;
        if (!wanted)
            continue;
        // The old chunk is cleared before the copy goes in, so that this search, which takes the
        // first match, cannot find the new one instead.
        if (chunknode3ds* old = FtkChildOf(to, chunk->tag))
            FtkClearChunk(old);
        chunknode3ds* copy = FtkCopyChunk(chunk);
        // The copy belongs to the target: it must not need the source's file.
        if (copy)
            FtkLoadChunkTree(copy);
        // A copy whose data failed to load is freed instead of inserted, and the pending error
        // then ends the loop.
        if (copy && !FtkErrorPending())
            FtkInsertChild(to, copy);
        else
            FtkFreeChunkList(copy);
    }
}

} // namespace

void FtkInitSceneSettings(scenesettings3ds** settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // A record the caller already has is reused. A new one may start uninitialised because the
    // assignment below sets its fields.
    if (!*settings) {
        *settings = static_cast<scenesettings3ds*>(ZelSdkMalloc(sizeof(scenesettings3ds)));
        if (!*settings) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    }
    // About 0.392 for each component. The values that follow are positional, so they must stay in
    // the order of the struct's fields.
    const float ambient = 100.0f / 255.0f;
    **settings = {1.0f, 1.0f, 1.0f, 512, 3.0f, {ambient, ambient, ambient}, {0, 0, 0}};
}

void FtkFreeSceneSettings(scenesettings3ds** settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The record owns no further memory. Emptying the pointer lets a later FtkInitSceneSettings
    // allocate afresh.
    ZelSdkFree(*settings);
    *settings = nullptr;
}

void FtkInitBackdrop(backdrop3ds** backdrop)
{
    if (!backdrop) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Zeroed memory matters here: the old bitmap name is freed below for new and reused records
    // alike, so a new one must not hold a stray pointer. For the same reason a record passed in
    // must have been initialised before.
    if (!*backdrop) {
        *backdrop = static_cast<backdrop3ds*>(ZelSdkCalloc(1, sizeof(backdrop3ds)));
        if (!*backdrop) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
    }
    // Has to come before the reset, which overwrites the only pointer to the name.
    ZelSdkFree((*backdrop)->bitmap);
    **backdrop = {nullptr, {0, 0, 0}, 0.5f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, kBackdropNone};
}

void FtkFreeBackdrop(backdrop3ds** backdrop)
{
    if (!backdrop) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The bitmap name is reached through the record, so an empty pointer must stop here.
    if (!*backdrop)
        return;
    ZelSdkFree((*backdrop)->bitmap);
    ZelSdkFree(*backdrop);
    *backdrop = nullptr;
}

void FtkGetSceneSettings(chunkdb3ds* database, scenesettings3ds** settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The database is examined before the record is touched, so a bad one neither allocates nor
    // resets anything.
    chunknode3ds* mdata = MDataToRead(database);
    if (!mdata)
        return;
    // Defaults go in first; each chunk found below then replaces its own field.
    FtkInitSceneSettings(settings);
    if (FtkErrorPending())
        return;
    scenesettings3ds& target = **settings;
    WithData<floatdata3ds>(FtkChildOf(mdata, MASTER_SCALE), [&](floatdata3ds& data) { target.masterscale = data.value; });
    WithData<floatdata3ds>(FtkChildOf(mdata, LO_SHADOW_BIAS), [&](floatdata3ds& data) { target.shadowbias = data.value; });
    WithData<floatdata3ds>(FtkChildOf(mdata, RAY_BIAS), [&](floatdata3ds& data) { target.raybias = data.value; });
    // The chunk's value is signed while the field is not: a stored -25536 is read as 40000, the
    // reverse of the cast in FtkPutSceneSettings.
    WithData<shortdata3ds>(FtkChildOf(mdata, SHADOW_MAP_SIZE),
                           [&](shortdata3ds& data) { target.shadowmapsize = static_cast<uint16_t>(data.value); });
    WithData<floatdata3ds>(FtkChildOf(mdata, SHADOW_FILTER), [&](floatdata3ds& data) { target.shadowfilter = data.value; });
    WithData<point3ds>(FtkChildOf(mdata, O_CONSTS), [&](point3ds& data) { target.oconsts = data; });
    chunknode3ds* ambient = FtkChildOf(mdata, AMBIENT_LIGHT);
    if (!ambient || FtkErrorPending())
        return;
    // Floats are preferred to bytes within each pair. The LIN_ pair is read second and so replaces
    // this result when present; with neither pair the default ambient stays.
    if (chunknode3ds* floats = FtkChildOf(ambient, COLOR_F))
        WithData<fcolor3ds>(floats, [&](fcolor3ds& data) { target.ambientlight = data; });
    else
        WithData<color24data3ds>(FtkChildOf(ambient, COLOR_24),
                                 [&](color24data3ds& data) { target.ambientlight = AmbientFromBytes(data); });
    if (chunknode3ds* floats = FtkChildOf(ambient, LIN_COLOR_F))
        WithData<fcolor3ds>(floats, [&](fcolor3ds& data) { target.ambientlight = data; });
    else
        WithData<color24data3ds>(FtkChildOf(ambient, LIN_COLOR_24),
                                 [&](color24data3ds& data) { target.ambientlight = AmbientFromBytes(data); });
}

void FtkGetBackdrop(chunkdb3ds* database, backdrop3ds** backdrop)
{
    if (!backdrop) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* mdata = MDataToRead(database);
    if (!mdata)
        return;
    FtkInitBackdrop(backdrop);
    if (FtkErrorPending())
        return;
    backdrop3ds& target = **backdrop;
    if (chunknode3ds* bitmap = FtkChildOf(mdata, BIT_MAP)) {
        const char* text = "";
        auto* data = FtkChunkDataAs<stringdata3ds>(bitmap);
        if (data && data->text)
            text = data->text;
        // The name is copied before the chunk's data is released, so the record has its own
        // string.
        if (!FtkErrorPending())
            target.bitmap = FtkStrDup(text);
        FtkReleaseChunkData(bitmap);
    }
    // Read in this order, LIN_COLOR_F overrides COLOR_F when the chunk holds both.
    if (chunknode3ds* solid = FtkChildOf(mdata, SOLID_BGND); solid && !FtkErrorPending()) {
        WithData<fcolor3ds>(FtkChildOf(solid, COLOR_F), [&](fcolor3ds& data) { target.solid = data; });
        WithData<fcolor3ds>(FtkChildOf(solid, LIN_COLOR_F), [&](fcolor3ds& data) { target.solid = data; });
    }
    if (chunknode3ds* gradient = FtkChildOf(mdata, V_GRADIENT); gradient && !FtkErrorPending()) {
        // The midpoint is the gradient chunk's own data; the colours are its children.
        WithData<floatdata3ds>(gradient, [&](floatdata3ds& data) { target.gradientmidpoint = data.value; });
        fcolor3ds* colors[] = {&target.gradienttop, &target.gradientmiddle, &target.gradientbottom};
        // Colours are told apart by position alone: the first chunk of a tag is the top, the
        // second the middle, the third the bottom. The second pass overwrites the first, but only
        // as far as LIN_COLOR_F chunks exist: with two of them the bottom keeps its COLOR_F value.
        for (int32_t tag : {COLOR_F, LIN_COLOR_F}) {
            chunknode3ds* chunk = FtkChildOf(gradient, tag);
            for (fcolor3ds* color : colors) {
                if (!chunk || FtkErrorPending())
                    break;
                WithData<fcolor3ds>(chunk, [&](fcolor3ds& data) { *color = data; });
                // The search goes on behind the chunk just read and passes over the other tag, so
                // alternating COLOR_F and LIN_COLOR_F chunks are sorted out correctly.
                chunk = FtkFindSibling(chunk->next, tag);
            }
        }
    }
    // When several USE_ chunks are present the order of these tests decides: bitmap, then solid,
    // then gradient. With none, use keeps the kBackdropNone set by FtkInitBackdrop.
    if (FtkChildOf(mdata, USE_BIT_MAP))
        target.use = kBackdropBitmap;
    else if (FtkChildOf(mdata, USE_SOLID_BGND))
        target.use = kBackdropSolid;
    else if (FtkChildOf(mdata, USE_V_GRADIENT))
        target.use = kBackdropGradient;
}

void FtkPutSceneSettings(chunkdb3ds* database, scenesettings3ds* settings)
{
    if (!settings) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // The kind is checked before MDATA is looked up or created, so a refused database is not
    // changed.
    if (!FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        return;
    chunknode3ds* mdata = FtkFindOrAddMData(database->root);
    if (!mdata)
        return;
    // Its value comes with the release when the database is written.
    FtkReplaceChild(mdata, MESH_VERSION);
    Store<floatdata3ds>(mdata, MASTER_SCALE, [&](floatdata3ds& data) { data.value = settings->masterscale; });
    Store<floatdata3ds>(mdata, LO_SHADOW_BIAS, [&](floatdata3ds& data) { data.value = settings->shadowbias; });
    // Sizes above 32767 are kept by their bit pattern: 40000 is stored as -25536 and
    // FtkGetSceneSettings turns it back.
    Store<shortdata3ds>(mdata, SHADOW_MAP_SIZE,
                        [&](shortdata3ds& data) { data.value = static_cast<int16_t>(settings->shadowmapsize); });
    Store<floatdata3ds>(mdata, SHADOW_FILTER, [&](floatdata3ds& data) { data.value = settings->shadowfilter; });
    Store<floatdata3ds>(mdata, RAY_BIAS, [&](floatdata3ds& data) { data.value = settings->raybias; });
    // Not done through Store because this chunk carries its value in child chunks, not in a record
    // of its own.
    chunknode3ds* ambient = FtkErrorPending() ? nullptr : FtkReplaceChild(mdata, AMBIENT_LIGHT);
    if (ambient)
        AddColors(ambient, settings->ambientlight);
    Store<point3ds>(mdata, O_CONSTS, [&](point3ds& data) { data = settings->oconsts; });
}

void FtkPutBackdrop(chunkdb3ds* database, backdrop3ds* backdrop)
{
    if (!backdrop) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!FtkDatabaseOfKind(database, kKindsMeshOrProject, ERR_WRONG_DATABASE))
        return;
    chunknode3ds* mdata = FtkFindOrAddMData(database->root);
    if (!mdata)
        return;
    // The + 1 makes room for the terminator, so the name is cut to kFtkNameLimit characters.
    char* bitmap = FtkNameDup(backdrop->bitmap ? backdrop->bitmap : "", kFtkNameLimit + 1);
    // The copy changes owner inside the lambda: the chunk takes it and the local pointer is
    // emptied.
    Store<stringdata3ds>(mdata, BIT_MAP, [&](stringdata3ds& data) {
        data.text = bitmap;
        bitmap = nullptr;
    });
    // Still set only when Store did not run the lambda; the copy would leak otherwise.
    ZelSdkFree(bitmap);
    chunknode3ds* solid = FtkErrorPending() ? nullptr : FtkReplaceChild(mdata, SOLID_BGND);
    if (solid)
        AddColors(solid, backdrop->solid);
    Store<floatdata3ds>(mdata, V_GRADIENT, [&](floatdata3ds& data) { data.value = backdrop->gradientmidpoint; });
    // Store does not return its chunk, so the gradient is looked up again to receive its colours.
    chunknode3ds* gradient = FtkErrorPending() ? nullptr : FtkChildOf(mdata, V_GRADIENT);
    // The order top, middle, bottom must stay, since FtkGetBackdrop knows the colours by position
    // only.
    for (const fcolor3ds* color : {&backdrop->gradienttop, &backdrop->gradientmiddle, &backdrop->gradientbottom}) {
        if (!gradient || FtkErrorPending())
            break;
        AddColors(gradient, *color);
    }
    // After a failure the USE_ chunks are left alone, so the earlier choice of backdrop stands.
    if (FtkErrorPending())
        return;
    // Every USE_ chunk goes: with two of them, the one left would decide what the file uses.
    chunknode3ds* use = nullptr;
    for (chunknode3ds* child = mdata->children; child; child = child->next) {
        if (!IsUseTag(child->tag))
            continue;
        // Clearing leaves the node linked: the loop still steps on from it, and the first one is
        // given a new tag below.
        FtkClearChunk(child);
        if (!use)
            use = child;
    }
    // kBackdropNone or a value out of range ends here, with the old choice removed and no new one
    // written.
    if (backdrop->use < kBackdropSolid || backdrop->use > kBackdropBitmap)
        return;
    const int32_t tag = kUseTags[backdrop->use == kBackdropBitmap ? 0 : backdrop->use == kBackdropSolid ? 1 : 2];
    // Reusing the first cleared chunk puts the new choice in its place in the list; one is added
    // only if there was none.
    if (use)
        use->tag = tag;
    else
        FtkAddFlagChunk(mdata, tag);
}

void FtkCopySceneSettings(chunkdb3ds* target, chunkdb3ds* source)
{
    // The list only selects tags; its order has no effect on the result.
    CopyChunks(target, source, {MASTER_SCALE, LO_SHADOW_BIAS, SHADOW_MAP_SIZE, SHADOW_FILTER, RAY_BIAS, O_CONSTS,
                                MESH_VERSION});
}

void FtkCopyBackdrop(chunkdb3ds* target, chunkdb3ds* source)
{
    // The colours inside SOLID_BGND and V_GRADIENT need no entry here, as the tags are matched
    // against direct children of MDATA.
    CopyChunks(target, source, {BIT_MAP, USE_BIT_MAP, SOLID_BGND, USE_SOLID_BGND, V_GRADIENT, USE_V_GRADIENT});
}

} // namespace zelsdk_2012_0
