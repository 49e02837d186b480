/*
 * Loads the zip library once per process and binds each function named in KESTAVO_ZIP_FUNCTIONS to
 * the member of that name through dlsym. useLibrary() can change the name only until instance()
 * takes it; both use the same mutex, so a late change is refused. If any function is missing,
 * every member is cleared and the library is closed, so loaded() stays false and error() says why.
 */
#include "export/ziplibrary.h"

#include "export/exportlog.h"

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

std::mutex nameMutex;
std::string libraryName = ZipLibrary::kDefaultName;
bool libraryAskedFor = false;

// The name to load, fixed from now on.
std::string takeLibraryName()
{
    const std::lock_guard lock(nameMutex);
    // From here on useLibrary() returns false.
    libraryAskedFor = true;
    return libraryName;
}

QString loaderError(const QString& fallback)
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : fallback;
}

} // namespace

bool ZipLibrary::useLibrary(const char* name)
{
    const std::lock_guard lock(nameMutex);
    if (libraryAskedFor)
        return false;
    libraryName = name;
    return true;
}

const ZipLibrary& ZipLibrary::instance()
{
    // A function-local static is built once even when threads call at once, so the name is taken
    // only once.
    static const ZipLibrary library(takeLibraryName().c_str());
    return library;
}

ZipLibrary::ZipLibrary(const char* name)
    : m_name(QString::fromLocal8Bit(name))
{
    // Clears any earlier loader error so loaderError() reports this dlopen and not an older
    // failure.
    dlerror();
    // The library stays loaded for the rest of the process.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_error = loaderError(QStringLiteral("%1 cannot be loaded").arg(m_name));
        qCWarning(lcExport) << "the zip library" << m_name << "cannot be loaded:" << m_error;
        return;
    }
    const auto bind = [&](auto& function, const char* symbol) {
        // After the first missing function the rest are skipped, so error() names that one.
        if (!m_error.isEmpty())
            return;
        dlerror();
        void* address = dlsym(handle, symbol);
        if (!address) {
            m_error = loaderError(QStringLiteral("%1: no function %2").arg(m_name, QLatin1String(symbol)));
            return;
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
#define KESTAVO_ZIP_BIND(function) bind(function, #function);
    KESTAVO_ZIP_FUNCTIONS(KESTAVO_ZIP_BIND)
#undef KESTAVO_ZIP_BIND
    if (!m_error.isEmpty()) {
        qCWarning(lcExport) << "the zip library" << m_name << "lacks a function:" << m_error;
#define KESTAVO_ZIP_CLEAR(function) function = nullptr;
        // Nulls every member, bound or not, so none points into the library closed below.
        KESTAVO_ZIP_FUNCTIONS(KESTAVO_ZIP_CLEAR)
#undef KESTAVO_ZIP_CLEAR
        dlclose(handle);
        return;
    }
    m_loaded = true;
}
