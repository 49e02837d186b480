# Precompiled headers, shared: three small precompiled headers (Qt Core; Qt Widgets; Qt Widgets
# with GoogleTest) are each built once and reused by every target of their kind, instead of one
# per target. Parsing the Qt headers is most of the cost of each source file here, while one gcc
# precompiled header with -O2 -g costs about as much as three source files to build.
#
# A reused header is valid only where the compiler sees the same macros as where it was built:
# each builder below links just the Qt modules (and GoogleTest) of its kind, so its definitions
# are a subset of every user's, and the users' further definitions (QT_TESTCASE_*, the test data
# folders) do not occur in these headers. -Winvalid-pch (with -Werror under CI) stops a mismatch.
#
# ccache: the launcher is given the sloppiness that precompiled headers need, so warm rebuilds hit.
option(KESTAVO_PCH "Precompiled headers (gcc, not the fuzzing build)" ON)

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

function(kestavo_precompile_headers)
  if(NOT KESTAVO_PCH OR KESTAVO_FUZZ OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _kestavo_targets_below("${CMAKE_SOURCE_DIR}" targets)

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

  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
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
    _kestavo_needs_moc(${t} moc)
    if(NOT moc)
      # Nothing to moc: no moc step and no empty moc source that would load the header.
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
