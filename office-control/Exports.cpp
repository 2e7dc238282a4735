// The library's exports: class factories by class id, the unload check, and
// the registration file that stands in for self-registration.
#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include "office-control/ClassTable.h"
#include "office-control/Control.h"
#include "office-control/HostFiles.h"
#include "office-control/word/Office.h"
#include "zarnoffice.h"

using namespace zarn::office;

namespace {

// Counts LockServer locks. DllCanUnloadNow refuses while this is positive, and an unlock at zero
// is ignored, so the count never goes negative.
std::atomic<int> g_serverLocks{0};

// base must stay the first member: the ZarnClassFactory* handed out is &base, and factoryCreate
// casts it back to Factory* to reach entry.
struct Factory {
    ZarnClassFactory base;
    const ClassEntry* entry;
};

// Factories live until the library unloads, so AddRef and Release count nothing and answer fixed
// values. A host's Release frees nothing.
uint32_t factoryAddRef(ZarnClassFactory*)
{
    return 2;
}
uint32_t factoryRelease(ZarnClassFactory*)
{
    return 1;
}

// The class entry builds its own control from itself. A null from make is written to *control and
// answered as ZARN_E_FAIL.
ZarnResult factoryCreate(ZarnClassFactory* self, ZarnDispatch** control)
{
    if (!control)
        return ZARN_E_POINTER;
    const ClassEntry* entry = reinterpret_cast<Factory*>(self)->entry;
    *control = entry->make(*entry);
    return *control ? ZARN_S_OK : ZARN_E_FAIL;
}

// Any non-zero lock counts as locking. An unlock without a matching lock is dropped instead of
// being counted.
ZarnResult factoryLock(ZarnClassFactory*, int32_t lock)
{
    if (lock)
        ++g_serverLocks;
    else if (g_serverLocks > 0)
        --g_serverLocks;
    return ZARN_S_OK;
}

// The order must match ZarnClassFactoryVtbl: AddRef, Release, CreateInstance, LockServer.
const ZarnClassFactoryVtbl kFactoryVtbl = {&factoryAddRef, &factoryRelease, &factoryCreate, &factoryLock};

// One factory per class, made once; a factory is never freed while the library is loaded.
Factory* factoryFor(const ClassEntry* entry)
{
    // Holding unique_ptrs keeps each factory's address fixed when the vector grows. Callers must
    // serialise, which DllGetClassObject does.
    static std::vector<std::unique_ptr<Factory>> factories;
    for (const auto& f : factories)
        if (f->entry == entry)
            return f.get();
    factories.push_back(std::make_unique<Factory>(Factory{{&kFactoryVtbl}, entry}));
    return factories.back().get();
}

// With XDG_CONFIG_HOME unset or empty, the file goes under the home folder's .config, for example
// <home>/.config/Zarn/ZarnOffice.ini.
QString registrationFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Zarn/ZarnOffice.ini");
}

// dladdr on the address of one of this library's own exports gives the file the library was loaded
// from. If it fails, the empty result makes every Path= line empty.
QString ownPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
    return QString();
}

} // namespace

extern "C" {

ZarnResult DllCanUnloadNow(void)
{
    if (Control::liveCount() > 0 || g_serverLocks > 0)
        return ZARN_S_FALSE;
    // Free to go: the office the controls shared ends with the library.
    Office::endShared();
    return ZARN_S_OK;
}

ZarnResult DllGetClassObject(const char* classId, ZarnClassFactory** factory)
{
    if (!factory)
        return ZARN_E_POINTER;
    *factory = nullptr;
    const ClassEntry* entry = findClassId(classId);
    if (!entry)
        return ZARN_E_CLASSNOTAVAILABLE;
    // A spin lock around factoryFor, so two first calls for the same class cannot both append a
    // factory to its static vector.
    static std::atomic_flag guard = ATOMIC_FLAG_INIT;
    while (guard.test_and_set()) {
    }
    *factory = &factoryFor(entry)->base;
    guard.clear();
    return ZARN_S_OK;
}

ZarnResult DllRegisterServer(void)
{
    const QString file = registrationFile();
    // The folder is made first, because QSaveFile cannot create the file in a folder that does not
    // exist.
    if (!QDir().mkpath(QFileInfo(file).path()))
        return ZARN_E_CANTWRITE;
    QByteArray text;
    const QByteArray path = ownPath().toUtf8();
    // One INI section per class, in class-table order, each section named by the class's ProgID.
    for (const ClassEntry& e : classTable()) {
        text += "[" + QByteArray(e.progId) + "]\n";
        text += "ClassId=" + QByteArray(e.classId) + "\n";
        text += "Path=" + path + "\n\n";
    }
    // QSaveFile replaces the old file only on commit, so a failed or short write leaves the
    // previous registration as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return ZARN_E_CANTWRITE;
    // The file is limited to its owner. A failure to change permissions is not reported.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ZARN_S_OK;
}

ZarnResult DllUnregisterServer(void)
{
    const QString file = registrationFile();
    // A file that is already absent counts as unregistered.
    if (QFile::exists(file) && !QFile::remove(file))
        return ZARN_E_CANTWRITE;
    return ZARN_S_OK;
}

// The answer points into the class table, so it stays valid while the library is loaded. An
// unknown ProgID gives null.
const char* ZarnOfficeClassId(const char* progId)
{
    const ClassEntry* entry = findProgId(progId);
    return entry ? entry->classId : nullptr;
}

// These exports only pass the host's callbacks to the sinks and the file check, which keep them
// for later calls.
void ZarnOfficeSetSinks(ZarnMessageSink message, ZarnOpenSink open, void* context)
{
    setSinks(message, open, context);
}

void ZarnOfficeSetTitledSink(ZarnTitledMessageSink sink, void* context)
{
    setTitledSink(sink, context);
}

void ZarnOfficeSetFileCheck(ZarnFileCheck check, void* context)
{
    setFileCheck(check, context);
}

void ZarnOfficeSetWaitSink(ZarnWaitSink sink, void* context)
{
    setWaitSink(sink, context);
}

} // extern "C"
