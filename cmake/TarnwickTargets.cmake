# Shared compile settings and the helpers every folder uses to declare its targets.

add_library(tarnwick_options INTERFACE)
target_compile_options(tarnwick_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wno-unused-parameter>
  $<$<AND:$<BOOL:${TARNWICK_STRICT_WARNINGS}>,$<CXX_COMPILER_ID:GNU,Clang>>:-Wshadow -Wconversion -Wold-style-cast -Wnon-virtual-dtor -Werror>)
target_compile_definitions(tarnwick_options INTERFACE
  QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# One static library per folder. SOURCES make the core, which links no widget toolkit;
# UI_SOURCES (windows, dialogs, widgets, message boxes) make a second target, <name>_ui, on
# top of the core. Headers are listed too, so that AUTOMOC sees every Q_OBJECT class.
function(tarnwick_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;UI_SOURCES;DEPS;UI_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC tarnwick_options ${ARG_DEPS})
  if(ARG_UI_SOURCES)
    add_library(${name}_ui STATIC ${ARG_UI_SOURCES})
    target_link_libraries(${name}_ui PUBLIC ${name} Qt6::Widgets ${ARG_UI_DEPS})
  endif()
endfunction()

# One GoogleTest executable per folder under tests/, discovered by CTest.
# MAIN is "plain" (GoogleTest's own main), "core" (a QCoreApplication) or "gui" (a QApplication).
function(tarnwick_add_tests folder)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  set(name tests_${folder})
  if(ARG_MAIN STREQUAL "core")
    list(APPEND ARG_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main/coremain.cpp)
    set(main_lib Qt6::Core)
  elseif(ARG_MAIN STREQUAL "gui")
    list(APPEND ARG_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main/guimain.cpp)
    set(main_lib Qt6::Widgets)
  else()
    set(main_lib GTest::gtest_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tarnwick_options ${ARG_DEPS} ${main_lib} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# A large crawl makes millions of small allocations that live for the whole scan between as many
# that live for one request; the C library's allocator spends half the crawl's CPU time sorting
# the free pieces this leaves, mimalloc a small fraction of it. Programs only: the sanitizers
# bring allocators of their own, and the tests exercise the code, not the allocator.
function(tarnwick_link_allocator target)
  if(TARNWICK_MIMALLOC)
    # Nothing calls mimalloc by name: a linker that drops unreferenced libraries would keep the
    # C library's malloc.
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    target_link_libraries(${target} PRIVATE mimalloc)
  endif()
endfunction()
