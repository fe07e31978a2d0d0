/* Scalar types and constants of the IVI-C interface, for C and C++.
 * Widths are fixed: a session handle is unsigned 32-bit, a status signed
 * 32-bit, a boolean 16-bit. */
#ifndef KVX_IVI_IVITYPES_H
#define KVX_IVI_IVITYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef uint8_t ViUInt8;
typedef int8_t ViInt8;
typedef int64_t ViInt64;
typedef uint64_t ViUInt64;
typedef double ViReal64;
typedef float ViReal32;
typedef char ViChar;
typedef unsigned char ViByte;
typedef ViUInt16 ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViUInt32 ViAttr;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef void* ViAddr;
typedef ViInt32* ViPInt32;
typedef ViInt16* ViPInt16;
typedef ViReal64* ViPReal64;
typedef ViBoolean* ViPBoolean;
typedef ViSession* ViPSession;
typedef ViStatus* ViPStatus;

#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)
#define VI_NULL 0
#define VI_SUCCESS ((ViStatus)0)

#ifdef __cplusplus
}
#endif

#endif
