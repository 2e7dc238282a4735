#ifndef ZARNOFFICE_H
#define ZARNOFFICE_H

/*
 * The one interface between the program and libzarnoffice.so, the office
 * control library. Plain C, so that nothing of either side's C++ crosses:
 * only automation values (missing, Boolean, Byte, Integer, Long and UTF-8
 * String) pass, and each side frees what it allocated.
 *
 * A host creates a control and calls one of its members by name:
 *
 *     const char* id = ZarnOfficeClassId("ZarnOffice50.ZarnWord");
 *     ZarnClassFactory* factory = NULL;
 *     if (id && DllGetClassObject(id, &factory) == ZARN_S_OK) {
 *         ZarnDispatch* word = NULL;
 *         factory->vtbl->CreateInstance(factory, &word);
 *         factory->vtbl->Release(factory);
 *
 *         int32_t dispId = 0;
 *         word->vtbl->GetIdOfName(word, "Replace", &dispId);      // any letter case
 *         ZarnValue args[5] = { zarnString("<i:Name>"), zarnString("Ann"),
 *                               zarnMissing(), zarnMissing(), zarnBoolean(1) };
 *         ZarnValue result, error;
 *         if (word->vtbl->Invoke(word, dispId, args, 5, &result, &error) == ZARN_S_OK)
 *             ... result.type == ZARN_BYTE, result.number 1 when replaced ...
 *         word->vtbl->Clear(word, &result);                      // the library's text
 *         word->vtbl->Clear(word, &error);
 *         word->vtbl->Release(word);
 *     }
 *
 * platform/automation/Automation.h wraps all this for the program.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZARN_EXPORT __attribute__((visibility("default")))

/* Results of the exports and of the interface functions. */
typedef int32_t ZarnResult;
#define ZARN_S_OK 0
#define ZARN_S_FALSE 1
#define ZARN_E_FAIL (-1)
#define ZARN_E_POINTER (-2)
#define ZARN_E_CLASSNOTAVAILABLE (-3) /* DllGetClassObject: no such class id */
#define ZARN_E_UNKNOWNNAME (-4)       /* no member of that name */
#define ZARN_E_MEMBERNOTFOUND (-5)    /* no member with that dispatch id */
#define ZARN_E_BADPARAMCOUNT (-6)     /* more arguments than parameters */
#define ZARN_E_PARAMNOTOPTIONAL (-7)  /* a required argument was left out */
#define ZARN_E_TYPEMISMATCH (-8)      /* an argument cannot become the declared type */
#define ZARN_E_OVERFLOW (-9)          /* an argument is out of the declared type's range */
#define ZARN_E_EXCEPTION (-10)        /* the member failed; error holds number and text */
#define ZARN_E_CANTWRITE (-11)        /* DllRegisterServer: the registration file */

/* An automation value. number carries Boolean (-1 true, 0 false), Byte,
 * Integer and Long; text carries a String (UTF-8, NUL-terminated) and is owned
 * by whichever side made the value. ZARN_MISSING is a left-out argument;
 * ZARN_EMPTY the result of a member declared with a Variant result. */
typedef enum ZarnValueType {
    ZARN_MISSING = 0,
    ZARN_EMPTY = 1,
    ZARN_BOOLEAN = 2,
    ZARN_BYTE = 3,
    ZARN_INTEGER = 4,
    ZARN_LONG = 5,
    ZARN_STRING = 6
} ZarnValueType;

typedef struct ZarnValue {
    int32_t type; /* ZarnValueType */
    int32_t number;
    char* text;
} ZarnValue;

static inline ZarnValue zarnMissing(void)
{
    ZarnValue v = {ZARN_MISSING, 0, 0};
    return v;
}
static inline ZarnValue zarnBoolean(int on)
{
    ZarnValue v = {ZARN_BOOLEAN, on ? -1 : 0, 0};
    return v;
}
static inline ZarnValue zarnByte(int32_t n)
{
    ZarnValue v = {ZARN_BYTE, n, 0};
    return v;
}
static inline ZarnValue zarnInteger(int32_t n)
{
    ZarnValue v = {ZARN_INTEGER, n, 0};
    return v;
}
static inline ZarnValue zarnLong(int32_t n)
{
    ZarnValue v = {ZARN_LONG, n, 0};
    return v;
}
/* The text stays the caller's: the library copies what it keeps. */
static inline ZarnValue zarnString(const char* s)
{
    ZarnValue v = {ZARN_STRING, 0, (char*)s};
    return v;
}

typedef struct ZarnDispatch ZarnDispatch;
typedef struct ZarnClassFactory ZarnClassFactory;

/* A control. Calls come one at a time from the thread that created it. */
typedef struct ZarnDispatchVtbl {
    uint32_t (*AddRef)(ZarnDispatch* self);
    uint32_t (*Release)(ZarnDispatch* self);
    /* The member's dispatch id; names are matched without regard to case. */
    ZarnResult (*GetIdOfName)(ZarnDispatch* self, const char* name, int32_t* dispId);
    /* Calls the member with positional arguments (ZARN_MISSING for a left-out
     * one). result receives the member's answer; on ZARN_E_EXCEPTION error
     * receives the error's number and description. Both are always written and
     * are released with Clear. */
    ZarnResult (*Invoke)(ZarnDispatch* self, int32_t dispId, const ZarnValue* args, int32_t argCount, ZarnValue* result,
                         ZarnValue* error);
    /* Frees a value the library wrote and leaves it ZARN_EMPTY. */
    void (*Clear)(ZarnDispatch* self, ZarnValue* value);
} ZarnDispatchVtbl;

struct ZarnDispatch {
    const ZarnDispatchVtbl* vtbl;
};

typedef struct ZarnClassFactoryVtbl {
    uint32_t (*AddRef)(ZarnClassFactory* self);
    uint32_t (*Release)(ZarnClassFactory* self);
    /* A new control that holds no office objects yet. */
    ZarnResult (*CreateInstance)(ZarnClassFactory* self, ZarnDispatch** control);
    /* lock != 0 keeps the library loaded (DllCanUnloadNow) until unlocked. */
    ZarnResult (*LockServer)(ZarnClassFactory* self, int32_t lock);
} ZarnClassFactoryVtbl;

struct ZarnClassFactory {
    const ZarnClassFactoryVtbl* vtbl;
};

/* ZARN_S_OK when no control and no factory lock is alive, else ZARN_S_FALSE.
 * On ZARN_S_OK the library ends the office its controls shared, as the host
 * is about to unload it. */
ZARN_EXPORT ZarnResult DllCanUnloadNow(void);
/* The class factory of a class id; ZARN_E_CLASSNOTAVAILABLE for any other id. */
ZARN_EXPORT ZarnResult DllGetClassObject(const char* classId, ZarnClassFactory** factory);
/* Records each control's ProgID, class id and this library's path in the
 * per-user file $XDG_CONFIG_HOME/Zarn/ZarnOffice.ini. Nothing needs the file:
 * the program loads the library from its own folder. */
ZARN_EXPORT ZarnResult DllRegisterServer(void);
/* Removes what DllRegisterServer wrote. */
ZARN_EXPORT ZarnResult DllUnregisterServer(void);

/* The class id of a ProgID, or NULL; the text is the library's. */
ZARN_EXPORT const char* ZarnOfficeClassId(const char* progId);

/* Where the controls' messages go: the library opens no window. text is UTF-8
 * with "|" for a line break, valid during the call. A host without a sink
 * gets the messages on standard error. */
typedef void (*ZarnMessageSink)(void* context, const char* text);
/* Hands a file to the desktop's word processor (a document made visible);
 * answers non-zero when it was handed over. Without one nothing is opened. */
typedef int32_t (*ZarnOpenSink)(void* context, const char* path);
ZARN_EXPORT void ZarnOfficeSetSinks(ZarnMessageSink message, ZarnOpenSink open, void* context);
/* Where messages with a caption of their own go ("Init Items"); title is
 * empty for a message with the library's default caption. A host that sets
 * it gets every message here instead of through the plain message sink. */
typedef void (*ZarnTitledMessageSink)(void* context, const char* title, const char* text);
ZARN_EXPORT void ZarnOfficeSetTitledSink(ZarnTitledMessageSink sink, void* context);
/* Asked before the library opens a file the host named (an attachment to
 * read, a file to write an item or an attachment to). Answers non-zero when
 * the library must not open it, with the reason (UTF-8, NUL-terminated, at
 * most reasonSize bytes) written to reason; the call then fails with that
 * reason. A host that keeps files of its own locked (a descriptor the library
 * closed on one would drop the host's locks) sets it; without one every file
 * may be opened. */
typedef int32_t (*ZarnFileCheck)(void* context, const char* path, char* reason, int32_t reasonSize);
ZARN_EXPORT void ZarnOfficeSetFileCheck(ZarnFileCheck check, void* context);
/* Told, on the calling thread, while a member waits for the office for a
 * bounded time (a save, which a full disk can keep going for minutes):
 * ZARN_WAIT_BEGIN as the wait starts, with its bound in seconds and the file
 * written (UTF-8); ZARN_WAIT_TURN about twenty times a second while it goes
 * on, so that the host can keep its windows painted; ZARN_WAIT_END once it
 * is over, whatever its outcome (seconds 0, path NULL at a turn and at the
 * end). The member has not returned meanwhile: the host calls no member of
 * that control from inside the sink. Without a sink the wait blocks the
 * calling thread. */
#define ZARN_WAIT_BEGIN 1
#define ZARN_WAIT_TURN 2
#define ZARN_WAIT_END 3
typedef void (*ZarnWaitSink)(void* context, int32_t phase, int32_t seconds, const char* path);
ZARN_EXPORT void ZarnOfficeSetWaitSink(ZarnWaitSink sink, void* context);

#ifdef __cplusplus
}
#endif

#endif
