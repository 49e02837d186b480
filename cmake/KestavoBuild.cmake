# Build-time settings applied to every target once all folders are added.
#
# moc: a target without moc input (no Q_OBJECT, Q_GADGET, Q_NAMESPACE or moc include in its
# sources or the headers beside them) gets no moc step and no empty moc source to compile.
#
# Precompiled headers (KESTAVO_PCH, off by default): three shared headers (Qt Core; Qt Widgets;
# Qt Widgets with GoogleTest), each built once and reused by every target of its kind. Measured
# with bench/build-time/build-time on the project's machines (gcc 12, -O2 -g), a cold build took
# 26 % less user time but more than twice the system time: each source file maps a 160-230 MB
# header and the page faults cost about what parsing the headers saved, so the CPU total did not
# drop (4563 s without, 4605 s with). They stay as an option for machines where page faults are
# cheap.
# A reused header is valid only where the compiler sees the same macros as where it was built:
# each builder below links just the Qt modules (and GoogleTest) of its kind, so its definitions
# are a subset of every user's, and the users' further definitions (QT_TESTCASE_*, the test data
# folders) do not occur in these headers. -Winvalid-pch (with -Werror under CI) stops a mismatch.
# ccache caches them only with the sloppiness its launcher is given (CMakeLists.txt).
option(KESTAVO_PCH "Shared precompiled headers (gcc, not the fuzzing build)" OFF)

# Unity builds (KESTAVO_UNITY, on by default): each target's sources are compiled as batches of
# KESTAVO_UNITY_BATCH files joined into one translation unit (0: the whole target in one), so the
# Qt, GoogleTest and standard headers are parsed once per batch instead of once per file. File-local
# names (anonymous namespaces, static functions, macros) must therefore differ between the files
# of one target. A file that cannot join its neighbours is marked SKIP_UNITY_BUILD_INCLUSION beside
# its target, with the reason; a target that cannot join yet is listed below.
option(KESTAVO_UNITY "Compile each target's sources in joined batches (unity build)" ON)
# Whole targets took the least CPU in a cold build (bench/build-time/build-time, 6 jobs: 1614 s
# against 1990 s with batches of 8 and 2912 s without unity builds).
set(KESTAVO_UNITY_BATCH 0 CACHE STRING "Source files per unity batch (0: the whole target)")
# Targets compiled file by file (none at present).
set(KESTAVO_NO_UNITY_TARGETS "")

set(KESTAVO_PCH_CORE
  <QString> <QStringList> <QByteArray> <QList> <QMap> <QHash> <QVariant> <QObject> <QPointer>
  <QTimer> <QDateTime> <QFile> <QFileInfo> <QDir> <QLoggingCategory>
  <array> <cstdint> <deque> <functional> <memory> <optional> <vector>)
set(KESTAVO_PCH_WIDGETS ${KESTAVO_PCH_CORE}
  <QWidget> <QLabel> <QPushButton> <QLineEdit> <QCheckBox> <QGroupBox> <QComboBox> <QFrame>
  <QPainter>)
set(KESTAVO_PCH_TESTS ${KESTAVO_PCH_WIDGETS} <QTemporaryDir> <gtest/gtest.h>)

# The project's targets in DIR and below.
function(_kestavo_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kestavo_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets TARGET links, directly or through the project's libraries (imported ones not
# followed further: Qt6::Widgets is listed, Qt6::Core below it is not).
function(_kestavo_link_closure target out)
  set(todo ${target})
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND todo ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND todo ${iface})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Whether any source of TARGET, or the header beside it, needs moc.
function(_kestavo_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(found FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\$<")
      set(found TRUE)  # generated lists: leave moc on
      break()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE s)
    cmake_path(REPLACE_EXTENSION s LAST_ONLY ".h" OUTPUT_VARIABLE header)
    foreach(f IN ITEMS "${s}" "${header}")
      if(EXISTS "${f}" AND NOT IS_DIRECTORY "${f}")
        file(STRINGS "${f}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include [\"<]moc_|\\.moc[\">]")
        if(hits)
          set(found TRUE)
          break()
        endif()
      endif()
    endforeach()
    if(found)
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kestavo_build_settings)
  _kestavo_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(pch FALSE)
  if(KESTAVO_PCH AND NOT KESTAVO_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(pch TRUE)
    set(src "${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp")
    add_library(kestavo_pch_core OBJECT ${src})
    target_link_libraries(kestavo_pch_core PRIVATE Qt6::Core)
    target_precompile_headers(kestavo_pch_core PRIVATE ${KESTAVO_PCH_CORE})
    add_library(kestavo_pch_widgets OBJECT ${src})
    target_link_libraries(kestavo_pch_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(kestavo_pch_widgets PRIVATE ${KESTAVO_PCH_WIDGETS})
    add_library(kestavo_pch_tests OBJECT ${src})
    target_link_libraries(kestavo_pch_tests PRIVATE Qt6::Widgets GTest::gtest)
    target_precompile_headers(kestavo_pch_tests PRIVATE ${KESTAVO_PCH_TESTS})
    set_target_properties(kestavo_pch_core kestavo_pch_widgets kestavo_pch_tests PROPERTIES AUTOMOC OFF)
  endif()

  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    _kestavo_needs_moc(${t} moc)
    if(NOT moc)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
    if(KESTAVO_UNITY AND NOT t IN_LIST KESTAVO_NO_UNITY_TARGETS)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTAVO_UNITY_BATCH})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # gcc takes the joined .cpp files for headers and warns that a test class derives from a
        # fixture in an anonymous namespace, which is right in a source file of its own.
        target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
    if(NOT pch)
      continue()
    endif()
    _kestavo_link_closure(${t} linked)
    if("kestavo_testmain" IN_LIST linked)
      set(kind tests)
    elseif("Qt6::Widgets" IN_LIST linked OR "Qt6::PrintSupport" IN_LIST linked)
      set(kind widgets)
    elseif("Qt6::Core" IN_LIST linked OR "Qt6::Gui" IN_LIST linked OR "Qt6::SerialPort" IN_LIST linked
        OR "Qt6::Test" IN_LIST linked)
      set(kind core)
    else()
      continue()  # no Qt: none of these headers fits
    endif()
    target_precompile_headers(${t} REUSE_FROM kestavo_pch_${kind})
  endforeach()
endfunction()
