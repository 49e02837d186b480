#pragma once

// The zip library (libzip) as the workbook layer uses it, loaded when a workbook is first opened
// rather than at program start: only an export reads or writes a package, and the library (with
// the crypto library it brings) would otherwise be loaded and relocated at every start.
//
// ZipLibrary::instance() loads the library once per process (dlopen with RTLD_NOW, so a missing
// function shows at once) and holds its functions, typed by <zip.h> so every call is checked as
// a direct call would be. When the library or one of its functions is missing, loaded() is false
// and error() tells why; nothing is called then.

#include <QString>
#include <zip.h>

static_assert(LIBZIP_VERSION_MAJOR == 1, "the library loaded is libzip.so.4, the soname of libzip 1.x");

// The functions the workbook layer calls.
#define KESTAVO_ZIP_FUNCTIONS(X)                                                                                       \
    X(zip_close)                                                                                                       \
    X(zip_delete)                                                                                                      \
    X(zip_discard)                                                                                                     \
    X(zip_error_code_zip)                                                                                              \
    X(zip_error_fini)                                                                                                  \
    X(zip_error_init)                                                                                                  \
    X(zip_error_init_with_code)                                                                                        \
    X(zip_error_strerror)                                                                                              \
    X(zip_fclose)                                                                                                      \
    X(zip_file_get_error)                                                                                              \
    X(zip_file_replace)                                                                                                \
    X(zip_fopen_index)                                                                                                 \
    X(zip_fread)                                                                                                       \
    X(zip_get_name)                                                                                                    \
    X(zip_get_num_entries)                                                                                             \
    X(zip_name_locate)                                                                                                 \
    X(zip_open)                                                                                                        \
    X(zip_open_from_source)                                                                                            \
    X(zip_source_buffer)                                                                                               \
    X(zip_source_buffer_create)                                                                                        \
    X(zip_source_close)                                                                                                \
    X(zip_source_free)                                                                                                 \
    X(zip_source_keep)                                                                                                 \
    X(zip_source_open)                                                                                                 \
    X(zip_source_read)                                                                                                 \
    X(zip_source_stat)                                                                                                 \
    X(zip_stat_index)                                                                                                  \
    X(zip_stat_init)                                                                                                   \
    X(zip_strerror)

class ZipLibrary {
public:
    // The library the program loads.
    static constexpr const char* kDefaultName = "libzip.so.4";

    // The process's library, loaded on the first call (safe from any thread).
    static const ZipLibrary& instance();
    // Loads another library instead of the default on the first call of instance(); tests use it
    // to see a library that cannot be loaded. False (and nothing changes) once instance() ran.
    static bool useLibrary(const char* name);

    // Loads the library by that name; the program itself uses instance().
    explicit ZipLibrary(const char* name);

    bool loaded() const { return m_loaded; }
    // The library asked for ("libzip.so.4").
    const QString& name() const { return m_name; }
    // Why it did not load: the dynamic loader's text; empty when loaded.
    const QString& error() const { return m_error; }

#define KESTAVO_ZIP_MEMBER(function) decltype(&::function) function = nullptr;
    KESTAVO_ZIP_FUNCTIONS(KESTAVO_ZIP_MEMBER)
#undef KESTAVO_ZIP_MEMBER

    ZipLibrary(const ZipLibrary&) = delete;
    ZipLibrary& operator=(const ZipLibrary&) = delete;

private:
    bool m_loaded = false;
    QString m_name;
    QString m_error;
};
