#ifndef ZEL_ZELSDK_H
#define ZEL_ZELSDK_H

// The public interface of libzelam: every public header, in subsystem order.

// Core runtime and utilities
#include "core/kzelmemoryallocator.h"
#include "core/kmemoryallocator.h"
#include "core/kmemorypool.h"
#include "core/kstring.h"
#include "core/karraytemplate.h"
#include "core/kredblacktree.h"
#include "core/kzelstringsymbol.h"
#include "core/kset.h"
#include "core/kstringlist.h"
#include "core/kdynarray.h"
#include "core/kzelweightedmapping.h"
#include "core/kbitset.h"
#include "core/kerror.h"
#include "core/ktime.h"
#include "core/kzelmutex.h"
#include "core/kmpthread.h"
#include "core/kbaselib.h"
#include "core/kzelprogress.h"
#include "core/kintrusivelist.h"
#include "core/kutf.h"
#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kdir.h"
#include "core/kzelstream.h"
#include "core/kzelperipheral.h"
#include "core/xmlhelper.h"
#include "core/kzelbase64encoder.h"
#include "core/kinternetdownload.h"
#include "core/kdatetime.h"
#include "core/kmpscheduler.h"
#include "core/kregistry.h"
#include "core/kdebug.h"

// Math
#include "math/zelvectortemplate.h"
#include "math/kgekernels.h"
#include "math/kgevector.h"
#include "math/kgematrix.h"
#include "math/kmeuler.h"
#include "math/kgexform.h"
#include "math/kamrotationorder.h"
#include "math/kgetransformutils.h"
#include "math/ktrslimits.h"
#include "math/kzelvector4.h"
#include "math/kgvector.h"
#include "math/kzelquaternion.h"
#include "math/kzeldualquaternion.h"
#include "math/kzelmatrix.h"
#include "math/kzelxmatrix.h"
#include "math/kzelcolor.h"
#include "math/kgeometryhelpers.h"
#include "math/kamlimit.h"
#include "math/kamtransform.h"
#include "math/kzellimits.h"
#include "math/kzelconstraintutils.h"

// Property and object core
#include "object/kzelconnectionpoint.h"
#include "object/zeltypes.h"
#include "object/kzelplug.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelpropertypage.h"
#include "object/kzelpropertyhandle.h"
#include "object/kdatatype.h"
#include "object/kzeldatatype.h"
#include "object/kzelevents.h"
#include "object/kzelmessage.h"
#include "object/kzellogmsg.h"
#include "object/kzelquery.h"
#include "object/kzelcriteria.h"
#include "object/kzelproperty.h"
#include "object/kzelobject.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"
#include "object/kzelobjectfilter.h"
#include "object/kzellibraryevents.h"

// SDK manager
#include "manager/kzelclassid.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelbindingfunctionregistry.h"

// Scene, document and node
#include "scene/kzelsystemunit.h"
#include "scene/kname.h"
#include "scene/kzeldocument.h"
#include "scene/kzelscene.h"

// Animation curves and evaluation
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"

// Import/export framework
#include "io/kzeliopluginregistry.h"
#include "io/kzelxrefmanager.h"

// Shading bindings and scene converters
#include "shading/kzelimplementation.h"

// Assets, previews, images, UI definitions and localization
#include "assets/kzellocalization.h"
#include "assets/kzellocalizationmanager.h"
#include "assets/kzelpreviewmanager.h"
#include "assets/kzellibrary.h"

#endif
