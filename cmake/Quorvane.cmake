# Helpers shared by every folder's CMakeLists.txt.

function(quorvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# quorvane_pure_library(name SOURCES ... [DEPENDS ...])
# A library of pure code: built in both trees.
function(quorvane_pure_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${QUORVANE_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    quorvane_warnings(${name})
endfunction()

# quorvane_windows_library(name SOURCES ... [DEPENDS ...])
# Code that needs windows.h or d3d9.h: Windows build only.
function(quorvane_windows_library name)
    if(NOT QUORVANE_WINDOWS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${QUORVANE_ROOT})
    target_compile_definitions(${name} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    quorvane_warnings(${name})
endfunction()

# quorvane_test(name SOURCES ... [LIBS ...] [WINDOWS_ONLY])
# A GoogleTest executable beside the code it tests. Pure tests run natively (each case a ctest
# entry) and again in the Windows build under Wine (one ctest entry per executable, since every
# start of a Windows executable costs a Wine process). WINDOWS_ONLY tests run under Wine only.
function(quorvane_test name)
    cmake_parse_arguments(ARG "WINDOWS_ONLY" "" "SOURCES;LIBS" ${ARGN})
    if(ARG_WINDOWS_ONLY AND NOT QUORVANE_WINDOWS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvane_gtest_main)
    target_include_directories(${name} PRIVATE ${QUORVANE_ROOT})
    quorvane_warnings(${name})
    if(QUORVANE_WINDOWS)
        target_compile_definitions(${name} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
