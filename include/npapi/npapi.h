/* Plug-in interface: basic types, records and constants of the browser
 * plug-in API (X11 flavour). */
#ifndef NPAPI_NPAPI_H
#define NPAPI_NPAPI_H

#include <stdint.h>
#include <stdio.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Packed as major << 8 | minor in the version fields of the function tables: 0 << 8 | 22 gives 22. */
#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 22

/* Minor versions that brought a feature. */
#define NPVERS_HAS_STREAMOUTPUT 8
/* Thresholds for the low byte of the other side's version: a browser reporting 15 has scripting
   (14) and form values (15), but not the popup calls (16). */
#define NPVERS_HAS_NOTIFICATION 9
#define NPVERS_HAS_LIVECONNECT 9
#define NPVERS_HAS_NPRUNTIME_SCRIPTING 14
#define NPVERS_HAS_FORM_VALUES 15
#define NPVERS_HAS_POPUPS_ENABLED_STATE 16
#define NPVERS_HAS_RESPONSE_HEADERS 17
#define NPVERS_HAS_NPOBJECT_ENUM 18
#define NPVERS_HAS_PLUGIN_THREAD_ASYNC_CALL 19
#define NPVERS_HAS_ALL_NETWORK_STREAMS 20
#define NPVERS_HAS_URL_AND_AUTH_INFO 21
#define NPVERS_HAS_PRIVATE_MODE 22

typedef unsigned char NPBool;
typedef int16_t NPError;
typedef int16_t NPReason;
typedef char* NPMIMEType;

/* One plug-in instance. Both sides pass the same pointer around, and each keeps its own state in
   its own field. */
typedef struct _NPP {
  void* pdata; /* the plug-in's */
  void* ndata; /* the browser's */
} NPP_t;
typedef NPP_t* NPP;

typedef struct _NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  /* Total length in bytes, 0 when the browser does not know it in advance. */
  uint32_t end;
  uint32_t lastmodified;
  /* The pointer given to geturlnotify or posturlnotify, which ties the stream to its request. */
  void* notifyData;
  const char* headers;
} NPStream;

/* A linked list of the parts wanted from a seekable stream; a negative offset counts back from the
   stream's end. */
typedef struct _NPByteRange {
  int32_t offset;
  uint32_t length;
  struct _NPByteRange* next;
} NPByteRange;

/* State carried from a destroyed instance to a later one of the same page. buf must come from the
   browser's memalloc, because the browser frees it. */
typedef struct _NPSavedData {
  int32_t len;
  void* buf;
} NPSavedData;

/* Edges, not a size, and top comes before left: x 10, y 20, 100 wide and 50 high is {20, 10, 70,
   110}. */
typedef struct _NPRect {
  uint16_t top;
  uint16_t left;
  uint16_t bottom;
  uint16_t right;
} NPRect;

typedef Region NPRegion;
typedef XEvent NPEvent;

typedef enum {
  NPWindowTypeWindow = 1,
  NPWindowTypeDrawable
} NPWindowType;

typedef struct _NPWindow {
  void* window; /* an X window id for NPWindowTypeWindow */
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  NPRect clipRect;
  void* ws_info; /* NPSetWindowCallbackStruct* */
  NPWindowType type;
} NPWindow;

/* Stored in the type field that opens both callback records below, so a reader can tell which
   record it holds. */
#define NP_SETWINDOW 1
#define NP_PRINT 2

typedef struct {
  int32_t type;
  Display* display;
  Visual* visual;
  Colormap colormap;
  unsigned int depth;
} NPSetWindowCallbackStruct;

typedef struct {
  int32_t type;
  FILE* fp;
} NPPrintCallbackStruct;

typedef struct _NPFullPrint {
  NPBool pluginPrinted;
  NPBool printOne;
  void* platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
  NPWindow window;
  void* platformPrint;
} NPEmbedPrint;

typedef struct _NPPrint {
  uint16_t mode; /* NP_FULL or NP_EMBED */
  /* mode tells which member is valid; reading the other one misinterprets the same bytes. */
  union {
    NPFullPrint fullPrint;
    NPEmbedPrint embedPrint;
  } print;
} NPPrint;

/* Values the browser asks of the plug-in. */
typedef enum {
  NPPVpluginNameString = 1,
  NPPVpluginDescriptionString,
  NPPVpluginWindowBool,
  NPPVpluginTransparentBool,
  NPPVjavaClass,
  NPPVpluginWindowSize,
  NPPVpluginTimerInterval,
  /* Numbered explicitly, since counting on from the interval (7) would give 8. The numbers cross a
     binary boundary, so existing ones must not change. */
  NPPVpluginScriptableInstance = 10,
  NPPVpluginScriptableIID = 11,
  NPPVjavascriptPushCallerBool = 12,
  NPPVpluginKeepLibraryInMemory = 13,
  NPPVpluginNeedsXEmbed = 14,
  NPPVpluginScriptableNPObject = 15,
  NPPVformValue = 16,
  NPPVpluginUrlRequestsDisplayedBool = 17,
  NPPVpluginWantsAllNetworkStreams = 18,
  NPPVpluginNativeAccessibleAtkPlugId = 19,
  NPPVpluginCancelSrcStream = 20,
  NPPVsupportsAdvancedKeyHandling = 21,
  NPPVpluginUsesDOMForCursorBool = 22
} NPPVariable;

/* Values the plug-in asks of the browser. */
typedef enum {
  NPNVxDisplay = 1,
  NPNVxtAppContext,
  NPNVnetscapeWindow,
  NPNVjavascriptEnabledBool,
  NPNVasdEnabledBool,
  NPNVisOfflineBool,
  NPNVserviceManager = 10,
  NPNVDOMElement = 11,
  NPNVDOMWindow = 12,
  NPNVToolkit = 13,
  NPNVSupportsXEmbedBool = 14,
  NPNVWindowNPObject = 15,
  NPNVPluginElementNPObject = 16,
  NPNVSupportsWindowless = 17,
  NPNVprivateModeBool = 18,
  NPNVsupportsAdvancedKeyHandling = 21
} NPNVariable;

typedef enum {
  NPNURLVCookie = 501,
  NPNURLVProxy
} NPNURLVariable;

typedef enum {
  NPNVGtk12 = 1,
  NPNVGtk2
} NPNToolkitType;

/* Instance modes. */
#define NP_EMBED 1
#define NP_FULL 2

/* Stream types. */
#define NP_NORMAL 1
#define NP_SEEK 2
/* The data arrives through write as usual and asfile then names a complete local copy;
   NP_ASFILEONLY skips the writes. */
#define NP_ASFILE 3
#define NP_ASFILEONLY 4

/* The largest positive int: the left shift drops the top bit of all ones and the right shift
   brings in a zero, giving 0x7FFFFFFF with 32-bit unsigned. It therefore still fits the int32_t
   that writeready returns. */
#define NP_MAXREADY (((unsigned)(~0) << 1) >> 1)

/* Error codes. */
#define NPERR_BASE 0
#define NPERR_NO_ERROR (NPERR_BASE + 0)
#define NPERR_GENERIC_ERROR (NPERR_BASE + 1)
#define NPERR_INVALID_INSTANCE_ERROR (NPERR_BASE + 2)
#define NPERR_INVALID_FUNCTABLE_ERROR (NPERR_BASE + 3)
#define NPERR_MODULE_LOAD_FAILED_ERROR (NPERR_BASE + 4)
#define NPERR_OUT_OF_MEMORY_ERROR (NPERR_BASE + 5)
#define NPERR_INVALID_PLUGIN_ERROR (NPERR_BASE + 6)
#define NPERR_INVALID_PLUGIN_DIR_ERROR (NPERR_BASE + 7)
#define NPERR_INCOMPATIBLE_VERSION_ERROR (NPERR_BASE + 8)
#define NPERR_INVALID_PARAM (NPERR_BASE + 9)
#define NPERR_INVALID_URL (NPERR_BASE + 10)
#define NPERR_FILE_NOT_FOUND (NPERR_BASE + 11)
#define NPERR_NO_DATA (NPERR_BASE + 12)
#define NPERR_STREAM_NOT_SEEKABLE (NPERR_BASE + 13)

/* Stream end reasons. */
#define NPRES_BASE 0
/* Anything but this in destroystream or urlnotify means the data may be incomplete. */
#define NPRES_DONE (NPRES_BASE + 0)
#define NPRES_NETWORK_ERR (NPRES_BASE + 1)
#define NPRES_USER_BREAK (NPRES_BASE + 2)

#ifdef __cplusplus
}
#endif

#endif
