/* Plug-in interface: scripting objects, identifiers and variants. */
#ifndef NPAPI_NPRUNTIME_H
#define NPAPI_NPRUNTIME_H

#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "npapi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef char NPUTF8;
/* UTF8Length counts bytes, and a terminating zero is not guaranteed, so readers must go by the
   length and not call strlen on UTF8Characters. */
typedef struct _NPString {
  const NPUTF8* UTF8Characters;
  uint32_t UTF8Length;
} NPString;

typedef enum {
  NPVariantType_Void,
  NPVariantType_Null,
  NPVariantType_Bool,
  NPVariantType_Int32,
  NPVariantType_Double,
  NPVariantType_String,
  NPVariantType_Object
} NPVariantType;

typedef struct NPObject NPObject;
typedef struct NPClass NPClass;

/* A tagged union: type says which member of value may be read. Void and Null carry no payload. */
typedef struct _NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    NPObject* objectValue;
  } value;
} NPVariant;

/* An opaque handle for a method or property name, or an integer index. Equal names yield the same
   handle, so compare handles directly. */
typedef void* NPIdentifier;

#define NPVARIANT_IS_VOID(v) ((v).type == NPVariantType_Void)
#define NPVARIANT_IS_NULL(v) ((v).type == NPVariantType_Null)
#define NPVARIANT_IS_BOOLEAN(v) ((v).type == NPVariantType_Bool)
#define NPVARIANT_IS_INT32(v) ((v).type == NPVariantType_Int32)
#define NPVARIANT_IS_DOUBLE(v) ((v).type == NPVariantType_Double)
#define NPVARIANT_IS_STRING(v) ((v).type == NPVariantType_String)
#define NPVARIANT_IS_OBJECT(v) ((v).type == NPVariantType_Object)

/* These accessors neither check the tag nor convert. Test with the matching NPVARIANT_IS_ macro
   first: an Int32 variant read through NPVARIANT_TO_DOUBLE gives reinterpreted bytes, not the
   number. */
#define NPVARIANT_TO_BOOLEAN(v) ((v).value.boolValue)
#define NPVARIANT_TO_INT32(v) ((v).value.intValue)
#define NPVARIANT_TO_DOUBLE(v) ((v).value.doubleValue)
#define NPVARIANT_TO_STRING(v) ((v).value.stringValue)
#define NPVARIANT_TO_OBJECT(v) ((v).value.objectValue)

/* The do/while (0) wrapper makes the assignments one statement, so the macro works in an unbraced
   if/else. Setting a variant does not release what it held before. */
#define VOID_TO_NPVARIANT(v) \
  do { (v).type = NPVariantType_Void; (v).value.objectValue = NULL; } while (0)
#define NULL_TO_NPVARIANT(v) \
  do { (v).type = NPVariantType_Null; (v).value.objectValue = NULL; } while (0)
#define BOOLEAN_TO_NPVARIANT(val, v) \
  do { (v).type = NPVariantType_Bool; (v).value.boolValue = !!(val); } while (0)
#define INT32_TO_NPVARIANT(val, v) \
  do { (v).type = NPVariantType_Int32; (v).value.intValue = (val); } while (0)
#define DOUBLE_TO_NPVARIANT(val, v) \
  do { (v).type = NPVariantType_Double; (v).value.doubleValue = (val); } while (0)
/* Stores the pointer without copying, so the characters must live as long as the variant uses
   them. val is evaluated twice and must not be null; "abc" gives length 3, without the terminator. */
#define STRINGZ_TO_NPVARIANT(val, v) \
  do { \
    (v).type = NPVariantType_String; \
    (v).value.stringValue.UTF8Characters = (val); \
    (v).value.stringValue.UTF8Length = (uint32_t)strlen(val); \
  } while (0)
/* The caller gives the length, so the text may contain zero bytes or be a slice of a longer
   buffer. */
#define STRINGN_TO_NPVARIANT(val, len, v) \
  do { \
    (v).type = NPVariantType_String; \
    (v).value.stringValue.UTF8Characters = (val); \
    (v).value.stringValue.UTF8Length = (uint32_t)(len); \
  } while (0)
/* Leaves referenceCount alone: the caller must already hold the reference that the variant is to
   carry. */
#define OBJECT_TO_NPVARIANT(val, v) \
  do { (v).type = NPVariantType_Object; (v).value.objectValue = (val); } while (0)

typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
/* The return value reports success; the call's own value travels through result. args points to
   argCount variants that the callee may only read. */
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args,
                                    uint32_t argCount, NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                           NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
/* Hands back an array of identifiers through value and its length through count. */
typedef bool (*NPEnumerationFunctionPtr)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                       NPVariant* result);

#define NP_CLASS_STRUCT_VERSION 3
#define NP_CLASS_STRUCT_VERSION_ENUM 2
#define NP_CLASS_STRUCT_VERSION_CTOR 3

/* The field order is a binary contract between browser and plug-in. structVersion tells how far
   the table reaches: enumerate needs at least 2 and construct at least 3, so check it before
   reading either. */
struct NPClass {
  uint32_t structVersion;
  NPAllocateFunctionPtr allocate;
  NPDeallocateFunctionPtr deallocate;
  NPInvalidateFunctionPtr invalidate;
  NPHasMethodFunctionPtr hasMethod;
  NPInvokeFunctionPtr invoke;
  NPInvokeDefaultFunctionPtr invokeDefault;
  NPHasPropertyFunctionPtr hasProperty;
  NPGetPropertyFunctionPtr getProperty;
  NPSetPropertyFunctionPtr setProperty;
  NPRemovePropertyFunctionPtr removeProperty;
  NPEnumerationFunctionPtr enumerate;
  NPConstructFunctionPtr construct;
};

/* The common head of scriptable objects. An implementation with its own data puts this struct
   first in a larger one, so the same pointer serves for both. */
struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
};

#ifdef __cplusplus
}
#endif

#endif
