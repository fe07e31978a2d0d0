/* The COM/OLE runtime stand-in, all of it: include this one header.
 * Functions have C linkage; interfaces are C++ abstract structs (opaque in
 * C). Differences from the Windows runtime: platform/com/README.md. */
#ifndef KVXCOM_KVXCOM_H
#define KVXCOM_KVXCOM_H

#include <kvxcom/types.h>
#include <kvxcom/errors.h>
#include <kvxcom/unknwn.h>
#include <kvxcom/oleauto.h>
#include <kvxcom/objbase.h>
#include <kvxcom/errorinfo.h>
#include <kvxcom/dispatch.h>
#include <kvxcom/typelib.h>
#include <kvxcom/comcat.h>
#include <kvxcom/registry.h>

#endif
